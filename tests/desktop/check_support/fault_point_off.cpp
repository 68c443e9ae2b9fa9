// A program with one fault point, built without PELU_FAULT_POINTS: the fault's name must not be
// in it.
#undef PELU_FAULT_POINTS
#include "desktop/check_support/fault_points.hpp"

#include <cstdio>

int main() {
  if (PELU_FAULT("zq_fault_name_that_must_vanish")) std::puts("fault");
  return 0;
}
