#pragma once
// The short homework line of a student's record: a lesson's homework titles with their state.
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace product::homework {

enum class HandIn : std::uint8_t { waiting_for_marking, marked, hand_in_again, not_submitted };

struct HomeworkEntry {
  std::optional<std::string> lesson_id;
  std::string title;
  HandIn state = HandIn::not_submitted;
  bool review_kind = false;  // a review is judged by remarks, not by marks
  std::optional<std::int64_t> deadline_ms;
};

// "待批改", "已批改" ("待点评", "已点评" for a review), "要重交", "逾期" past the deadline, else
// "没交".
std::string_view status_word(const HomeworkEntry& entry, std::int64_t now_ms);
// "{title} · {word}" of every entry of the lesson, in order; entries without a lesson are skipped.
std::vector<std::string> status_label_for(std::span<const HomeworkEntry> entries,
                                          std::string_view lesson_id, std::int64_t now_ms);

}  // namespace product::homework
