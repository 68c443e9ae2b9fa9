/*
 * Turns homework, lessons and courses into the short texts of a student's record. The line
 * builders collect their parts in a vector and join them at the end, so a missing fact leaves no
 * stray separator. homework_status settles the wording of a homework's state, and
 * lesson_homework_text reuses it. Nothing here keeps state or reads a clock.
 */
#include "desktop/product/student/record.hpp"

#include <algorithm>

#include "core/base/utf8.hpp"
#include "desktop/product/students/week.hpp"

namespace product::student {

namespace {

using model::study::HomeworkKind;
using model::study::HomeworkStatus;

// Decides between the two wordings for both review_verb and homework_status, so the button and the
// status agree.
bool commented(HomeworkKind kind) {
  return kind == HomeworkKind::speak || kind == HomeworkKind::free;
}

bool has_text(const std::optional<std::string>& text) {
  return text && !base::utf8::trim_white_space(*text).empty();
}

// No stars give an empty string, which add then drops.
std::string stars_text(std::uint8_t stars) {
  std::string out;
  for (std::uint8_t i = 0; i < stars; ++i) out += "★";
  return out;
}

void add(std::vector<std::string>& parts, std::string part) {
  if (!part.empty()) parts.push_back(std::move(part));
}

std::string joined(const std::vector<std::string>& parts, const char* separator) {
  std::string out;
  for (const std::string& p : parts) {
    // The separator depends on the text so far, not on the index, so an empty first part, such as
    // the label of an unknown kind, leaves no leading separator.
    if (!out.empty()) out += separator;
    out += p;
  }
  return out;
}

}  // namespace

const char* kind_label(HomeworkKind kind) {
  switch (kind) {
    case HomeworkKind::read:
      return "读字";
    case HomeworkKind::write:
      return "写字";
    case HomeworkKind::speak:
      return "口语";
    case HomeworkKind::free:
      return "视频";
    case HomeworkKind::interactive:
      return "互动";
  }
  return "";
}

const char* review_verb(HomeworkKind kind) {
  return commented(kind) ? "点评" : "批改";
}

StatusText homework_status(const Homework& h, std::int64_t now_ms) {
  switch (h.status) {
    case HomeworkStatus::submitted:
      return {commented(h.kind) ? "待点评" : "待批改", 0};
    case HomeworkStatus::reviewed:
      return {commented(h.kind) ? "已点评" : "已批改", 1};
    case HomeworkStatus::returned:
      return {"要重交", 3};
    // Only open homework goes on to the due date; work handed in late keeps its submitted or
    // reviewed status.
    case HomeworkStatus::open:
      break;
  }
  if (h.due_at && *h.due_at < now_ms) return {"逾期", 2};
  return {"没交", 3};
}

std::string duration_text(std::int64_t ms) {
  // Part seconds are cut off, not rounded, and minutes are not split into hours: 65999 ms reads
  // "1:05" and 3600000 ms reads "60:00".
  const std::int64_t seconds = std::max<std::int64_t>(ms, 0) / 1000;
  const std::int64_t rest = seconds % 60;
  return std::to_string(seconds / 60) + ":" + (rest < 10 ? "0" : "") + std::to_string(rest);
}

std::string homework_meta_line(const Homework& h) {
  const bool reviewed = h.status == HomeworkStatus::reviewed;
  std::vector<std::string> parts{kind_label(h.kind)};
  // The due date is dropped once the homework is reviewed.
  if (!reviewed && h.due_at) add(parts, "截止 " + students::local_text(*h.due_at, "%m-%d"));
  if (h.work) {
    // Reviewed work shows its stars and submitted work its hand-in time and steps. The last branch
    // takes the rest, including reviewed work that has no review, and stays silent at 0 steps.
    if (reviewed && h.work->review) {
      add(parts, stars_text(h.work->review->stars));
      if (has_text(h.work->review->comment)) add(parts, "有评语");
    } else if (h.status == HomeworkStatus::submitted) {
      if (h.work->finished_at)
        add(parts, students::local_text(*h.work->finished_at, "%m-%d %H:%M") + " 交");
      add(parts, std::to_string(h.work->answered) + " 步");
    } else if (h.work->answered != 0) {
      add(parts, "做了 " + std::to_string(h.work->answered) + " 步");
    }
  }
  // Independent of the block above: a homework carrying both work and latest gets the parts of
  // both.
  if (h.latest) {
    if (h.latest->submitted_at)
      add(parts, students::local_text(*h.latest->submitted_at, "%m-%d %H:%M") + " 交");
    if (reviewed && h.latest->review) {
      const auto& review = *h.latest->review;
      // Without marks the score is left out rather than shown as "0 / 0"; three correct marks of
      // four read "认对 3 / 4".
      if (!review.marks.empty())
        add(parts, "认对 " +
                       std::to_string(std::ranges::count_if(review.marks,
                                                            &model::service::ReviewMark::correct)) +
                       " / " + std::to_string(review.marks.size()));
      add(parts, stars_text(review.stars));
      if (review.notes != 0) add(parts, "留言 " + std::to_string(review.notes) + " 条");
      if (has_text(review.comment)) add(parts, "有评语");
    } else {
      // Until there is a review to show, the line describes the recording itself. Any source other
      // than the two named reads as "现场录".
      add(parts, "视频 " + duration_text(h.latest->duration_ms));
      add(parts, h.latest->source == "cards"   ? "跟着字卡录"
                 : h.latest->source == "album" ? "从相册上传"
                                               : "现场录");
    }
  }
  if ((h.kind == HomeworkKind::read || h.kind == HomeworkKind::write) && !h.chars.empty() &&
      !reviewed)
    add(parts, std::to_string(h.chars.size()) + " 个字");
  return joined(parts, " · ");
}

std::string lesson_homework_text(const HeldClass& held, std::span<const Homework> homework,
                                 std::int64_t now_ms) {
  std::vector<std::string> items;
  for (const Homework& h : homework)
    if (h.lesson_id && *h.lesson_id == held.lesson_id)
      items.push_back(h.title + " · " + homework_status(h, now_ms).text);
  return items.empty() ? std::string("没有布置") : joined(items, "；");
}

std::vector<const Homework*> awaiting_review(std::span<const Homework> homework) {
  std::vector<const Homework*> waiting;
  // The pointers lead into the caller's span, so the result must not outlive that storage or a
  // reallocation of it.
  for (const Homework& h : homework)
    if (h.status == HomeworkStatus::submitted) waiting.push_back(&h);
  return waiting;
}

std::string course_line(std::span<const model::service::StudyCourse> courses,
                        std::optional<std::int64_t> next_lesson, std::int64_t now_ms) {
  std::vector<std::string> items;
  for (const auto& c : courses) {
    std::vector<std::string> names;
    for (const auto& t : c.teachers) names.push_back(t.display_name);
    if (names.empty()) {
      items.push_back(c.title);
      continue;
    }
    // A name the service already sends as "王老师" takes no second title.
    const std::string teachers = joined(names, "、");
    // The check looks at the end of the joined names, so the last teacher decides: "王、李老师" gets
    // nothing added, "王、李" becomes "王、李 老师".
    items.push_back(c.title + " · " + teachers + (teachers.ends_with("老师") ? "" : " 老师"));
  }
  // Runs before the next lesson is added, so the placeholder still appears when a next lesson is
  // known.
  if (items.empty()) items.emplace_back("还没有加入课程");
  if (next_lesson) {
    const std::string when = students::relative_lesson_time(*next_lesson, now_ms);
    // An empty relative time adds no item, not a bare "下次上课".
    if (!when.empty()) items.push_back("下次上课 " + when);
  }
  return joined(items, "；");
}

std::string attendance_text(std::span<const HeldClass> lessons) {
  const auto attended = std::ranges::count_if(lessons, &HeldClass::attended);
  // The size is cast to a signed type so that the subtraction is signed. Five lessons with four
  // attended read "上了 4 节课 · 缺 1 节"; an empty list reads "上了 0 节课".
  const auto missed = static_cast<std::ptrdiff_t>(lessons.size()) - attended;
  std::string text = "上了 " + std::to_string(attended) + " 节课";
  if (missed > 0) text += " · 缺 " + std::to_string(missed) + " 节";
  return text;
}

}  // namespace product::student
