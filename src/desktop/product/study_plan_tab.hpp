#pragma once
// The study plan tab of a student's record: the current focus with the stage goal and the
// family's needs, beside the record of talks with the family.
#include <cstddef>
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

}  // namespace product::family_study
