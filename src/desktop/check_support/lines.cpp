#include "desktop/check_support/lines.hpp"

#include <cstdio>
#include <string>

namespace check_support {

void write_line(std::string_view line) {
  std::string whole(line);
  whole.push_back('\n');
  std::fwrite(whole.data(), 1, whole.size(), stderr);
  std::fflush(stderr);
}

}  // namespace check_support
