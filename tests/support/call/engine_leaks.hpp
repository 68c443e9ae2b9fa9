#pragma once
// LeakSanitizer's view of a program that runs the call engine: the libraries' own process-wide
// state (the loader's, OpenSSL's random generators and error queue) is not a leak. Include in
// one source file of the program.
extern "C" const char* __lsan_default_suppressions() {
  return "leak:_dl_init\n"
         "leak:RAND_get0_primary\n"
         "leak:RAND_get0_public\n"
         "leak:RAND_get0_private\n"
         "leak:ERR_clear_error\n";
}
