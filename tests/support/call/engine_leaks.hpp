#pragma once
// LeakSanitizer, for the call engine's library-internal state in a test program that runs a
// participant of its own: GLib's constructor buffer and interned type names, and OpenSSL's
// per-thread random generators and error queues of the DTLS threads. Include it in one source
// file of the program.
extern "C" const char* __lsan_default_suppressions() {
  return "leak:_dl_init\n"
         "leak:g_intern_static_string\n"
         "leak:RAND_get0_primary\n"
         "leak:RAND_get0_public\n"
         "leak:RAND_get0_private\n"
         "leak:ERR_clear_error\n";
}
