#include "desktop/check_support/lines.hpp"

#include <cstdio>
#include <string>

namespace check_support {

void write_line(std::string_view line) {
  write_line(line, Stream::standard_error);
}

void write_line(std::string_view line, Stream stream) {
  std::string whole(line);
  whole.push_back('\n');
  FILE* out = stream == Stream::standard_output ? stdout : stderr;
  // Held across the write and the flush: another thread's line never lands inside this one.
  flockfile(out);
  std::fwrite(whole.data(), 1, whole.size(), out);
  std::fflush(out);
  funlockfile(out);
}

}  // namespace check_support
