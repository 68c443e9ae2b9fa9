#pragma once
#include <string_view>

namespace base {

// The product's name and version as the window title and the diagnostics records show them.
inline constexpr std::string_view kProductName = "PeluClass · 佩露中文";
std::string_view version();

}  // namespace base
