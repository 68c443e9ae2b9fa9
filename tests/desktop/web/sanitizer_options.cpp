// Under the address sanitizer: what the uninstrumented browser engine needs (web_asan.md).
#if defined(__SANITIZE_ADDRESS__)
extern "C" {
// The engine keeps process-wide objects until exit on purpose. Only its library is named: a leak
// in our code or the rest of Qt still fails the run.
const char* __lsan_default_suppressions() {
  return "leak:libQt6WebEngineCore.so\n";
}
}
#endif
