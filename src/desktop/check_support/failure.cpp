#include "desktop/check_support/failure.hpp"

#include <cstdio>
#include <cstdlib>

#include "core/media_diagnostics/recorder.hpp"
#include "desktop/check_support/lines.hpp"

namespace check_support {

void fail(std::string sentence) {
  throw CheckFailure{std::move(sentence)};
}

Ending end_process() {
  return [](std::string_view line, int code) {
    if (!line.empty()) write_line(line);
    // No quit observers run, but the diagnostics log is completed like at every other end.
    media_diagnostics::flush_and_close();
    std::fflush(stdout);
    std::fflush(stderr);
    std::_Exit(code);
  };
}

}  // namespace check_support
