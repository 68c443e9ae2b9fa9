// Under the address sanitizer: what the uninstrumented browser engine that the client hosts
// needs; only the client program, which hosts it, asks for it.
#if defined(__SANITIZE_ADDRESS__)
extern "C" {
// The engine frees some of its own objects through a base of another size (sized delete inside
// libQt6WebEngineCore, on page teardown).
const char* __asan_default_options() {
  return "new_delete_type_mismatch=0";
}
// The engine keeps process-wide objects until exit on purpose, among them the font
// configuration it loads for its renderer. Only these two libraries are named: a leak in our
// code or the rest of Qt still fails the run.
const char* __lsan_default_suppressions() {
  return "leak:libQt6WebEngineCore.so\nleak:libfontconfig.so\n";
}
}
#endif
