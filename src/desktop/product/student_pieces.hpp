#pragma once
// The student lists' small pieces: the avatar, the literacy bar and its swatch, a student's
// homework tags in their tones.
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/model/service/roster.hpp"
#include "desktop/gui/gui.hpp"
#include "desktop/product/tone_pill.hpp"

namespace product::students {

// The first character of the name that is not white space ("学" when none), on one of six
// colours picked by the user id's bytes (h = h × 31 + b, wrapping; h mod 6).
std::string avatar_mark(std::string_view display_name);
std::uint32_t avatar_color(std::string_view user_id);
gui::Div avatar(std::string_view user_id, std::string_view display_name, float size);

// Stable, new, due, failed with lost, untested, each as wide as its count; the track only when
// every count is 0. The caller gives the width.
gui::Div literacy_bar(const model::study::Counts& counts, float height);
gui::Div legend_swatch(std::uint32_t rgb);

// At least one (text, tone): to review, overdue and the rest not handed in, else "都交了" or
// "本周未布置".
std::vector<std::pair<std::string, Tone>> homework_tags(const model::service::RosterStudent& s);

// A tone pill holding its text.
gui::Div tag_pill(std::string text, Tone tone);

}  // namespace product::students
