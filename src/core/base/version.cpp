/*
 * Returns the text of PELU_VERSION, which is fixed at compile time.
 */
#include "core/base/version.hpp"

namespace base {

std::string_view version() {
  return PELU_VERSION;
}

}  // namespace base
