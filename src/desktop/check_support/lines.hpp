#pragma once
// The one way every desktop self-check writes its lines: result lines ("NAME_OK key=value …"),
// step lines and screenshot lines, each one write of the whole line and its line feed, flushed,
// so lines of a check that ends abruptly are never torn. Most checks write to standard error;
// the product and two-process media checks write to standard output.
#include <string_view>

namespace check_support {

enum class Stream { standard_error, standard_output };

void write_line(std::string_view line);  // standard error
void write_line(std::string_view line, Stream stream);

}  // namespace check_support
