#include "core/base/sodium.hpp"

#include <sodium.h>

#include <stdexcept>

namespace base {

void ensure_sodium() {
  // A function-local static is initialised exactly once, even when threads race here.
  static const bool ready = sodium_init() >= 0;
  if (!ready) throw std::runtime_error("libsodium could not be initialised");
}

}  // namespace base
