#pragma once
// The study plan and textbook tabs of a student's record: the current focus with the stage goal
// and the family's needs beside the record of talks; the books studied, next and finished.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

#include "core/model/service/profile.hpp"
#include "desktop/gui/gui.hpp"

namespace product::family_study {

// One talk: "{when} · {开课沟通|阶段跟进}", the title, the detail unless blank; a top rule on
// every entry but the first.
gui::Div communication_row(const model::service::TimelineEntry& entry, std::size_t index);
// "{}月{}日确认" of a "%Y-%m-%d" date; none when it does not read.
std::optional<std::string> confirmed_caption(const std::optional<std::string>& confirmed_on);
// The main card and the side card "沟通记录"; `placeholder` where nothing was written.
gui::Div render_profile_notes(const model::service::StudentFile* file, const char* placeholder,
                              bool wide);

// 8 px, the accent part growing by min(done, total), the rest by what is left.
gui::Div progress_bar(std::uint64_t done, std::uint64_t total);
// "正在学习": the title, detail and "d / {} 课", the lesson cells below 25 lessons, else the bar.
gui::Div current_book_card(const model::service::Book& book);
// A book coming next: the book tile, "{title} · {detail}" and the note.
gui::Div book_row(const model::service::Book& book);
// The current books beside "接下来" and "已完成"; other states are not shown.
gui::Div render_textbook_progress(const model::service::StudentFile* file, const char* placeholder,
                                  bool wide);

}  // namespace product::family_study
