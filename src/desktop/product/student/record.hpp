#pragma once
// What a student's record shows as text: the homework's status, its one-line summary, a
// lesson's homework, durations, the header's course line and attendance. Pure functions;
// instants are signed milliseconds since the Unix epoch and "now" is passed in.
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "core/model/service/homework.hpp"
#include "core/model/service/profile.hpp"

namespace product::student {

using model::service::HeldClass;
using model::service::Homework;

const char* kind_label(model::study::HomeworkKind kind);
// "点评" for the spoken and free kinds, which are commented on; "批改" for the graded ones.
const char* review_verb(model::study::HomeworkKind kind);

struct StatusText {
  const char* text;
  std::uint8_t tone;  // the status pill's tone: 0 info, 1 good, 2 alert, 3 muted
};
// "待批改"/"待点评", "已批改"/"已点评", "要重交", "逾期" (due strictly before now) or "没交".
StatusText homework_status(const Homework& homework, std::int64_t now_ms);

// "m:ss" of a duration; a negative one reads "0:00".
std::string duration_text(std::int64_t ms);
// The kind, due date, work or hand-in facts and character count, joined by " · ".
std::string homework_meta_line(const Homework& homework);
// "{title} · {status}" of the lesson's homework joined by "；", or "没有布置".
std::string lesson_homework_text(const HeldClass& held, std::span<const Homework> homework,
                                 std::int64_t now_ms);

// The homework waiting for review, in list order.
std::vector<const Homework*> awaiting_review(std::span<const Homework> homework);

// One item per course ("{} · {} 老师", the teachers joined by "、", no second " 老师" after a
// name ending in it; the title alone without teachers), or "还没有加入课程"; then "下次上课 {}"
// when a next lesson is known; joined by "；".
std::string course_line(std::span<const model::service::StudyCourse> courses,
                        std::optional<std::int64_t> next_lesson, std::int64_t now_ms);
// "上了 {} 节课 · 缺 {} 节", or "上了 {} 节课" when none was missed.
std::string attendance_text(std::span<const HeldClass> lessons);

}  // namespace product::student
