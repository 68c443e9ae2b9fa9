#pragma once
// Fault points: places where a test build can be told, through "PELU_FAULT_POINT", to go wrong
// on purpose, so that tests see a check's failure sentence. Built only with the CMake option
// PELU_FAULT_POINTS; without it the macro is false and no fault name is in the program.
#include <string_view>

namespace check_support {

// True when "PELU_FAULT_POINT" names the fault.
bool fault_requested(std::string_view name);

}  // namespace check_support

#ifdef PELU_FAULT_POINTS
#define PELU_FAULT(name) (::check_support::fault_requested(name))
#else
#define PELU_FAULT(name) false
#endif
