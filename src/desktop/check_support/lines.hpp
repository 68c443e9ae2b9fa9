#pragma once
// The one way every desktop self-check writes its lines: result lines ("NAME_OK key=value …"),
// step lines and screenshot lines, each one write of the whole line and its line feed to
// standard error, flushed, so lines of a check that ends abruptly are never torn.
#include <string_view>

namespace check_support {

void write_line(std::string_view line);

}  // namespace check_support
