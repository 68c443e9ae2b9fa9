#pragma once

namespace base {

// Initialises libsodium once per process; safe to call from any thread, cheap after the first
// call. Every core function that uses libsodium calls it first. Throws std::runtime_error when
// the library cannot start (no system random source).
void ensure_sodium();

}  // namespace base
