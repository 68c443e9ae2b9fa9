/*
 * Builds the short homework lines of one lesson, each a title followed by a state word. The clock
 * is passed in as now_ms, so equal input gives equal text.
 */
#include "desktop/product/homework_label.hpp"

namespace product::homework {

std::string_view status_word(const HomeworkEntry& entry, std::int64_t now_ms) {
  switch (entry.state) {
    case HandIn::waiting_for_marking:
      return entry.review_kind ? "待点评" : "待批改";
    case HandIn::marked:
      return entry.review_kind ? "已点评" : "已批改";
    case HandIn::hand_in_again:
      return "要重交";
    case HandIn::not_submitted:
      break;
  }
  // Reached only when nothing is handed in. The comparison is strict: a deadline equal to now_ms
  // still gives "没交", as does a missing one.
  return entry.deadline_ms && *entry.deadline_ms < now_ms ? "逾期" : "没交";
}

std::vector<std::string> status_label_for(std::span<const HomeworkEntry> entries,
                                          std::string_view lesson_id, std::int64_t now_ms) {
  std::vector<std::string> out;
  for (const HomeworkEntry& entry : entries) {
    if (!entry.lesson_id || *entry.lesson_id != lesson_id) continue;
    out.push_back(entry.title + " · " + std::string(status_word(entry, now_ms)));
  }
  return out;
}

}  // namespace product::homework
