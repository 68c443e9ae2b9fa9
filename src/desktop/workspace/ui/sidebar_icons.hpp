#pragma once
// The icon asset of a sidebar entry's icon word.
#include <string_view>

namespace workspace::ui::sidebar {

// Exact, case-sensitive; unknown words give "file".
std::string_view icon_asset(std::string_view icon_word);

}  // namespace workspace::ui::sidebar
