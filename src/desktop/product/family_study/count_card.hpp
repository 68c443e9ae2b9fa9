#pragma once
// The family literacy page's count card: a caption over a large count of characters.
#include <cstdint>
#include <string>

#include "desktop/gui/gui.hpp"

namespace product::family_study {

gui::Div character_count_card(std::string caption, std::int64_t count);

}  // namespace product::family_study
