/*
 * Compares a fault's whole name with the environment; an unset variable requests none.
 */
#include "desktop/check_support/fault_points.hpp"

#include <cstdlib>

namespace check_support {

bool fault_requested(std::string_view name) {
  const char* asked = std::getenv("PELU_FAULT_POINT");
  return asked && name == asked;
}

}  // namespace check_support
