// Under the address sanitizer: what the uninstrumented browser engine needs (web_asan.md).
#if defined(__SANITIZE_ADDRESS__)
extern "C" {
// The engine frees some of its own objects through a base of another size (sized delete inside
// libQt6WebEngineCore, on page teardown). Only this program, which hosts the engine, turns that
// one check off.
const char* __asan_default_options() {
  return "new_delete_type_mismatch=0";
}
// The engine keeps process-wide objects until exit on purpose, among them the font
// configuration it loads for its renderer (its stacks end in fontconfig, which has no frame
// pointers to walk back to the engine). Only these two libraries are named: a leak in our code
// or the rest of Qt still fails the run.
const char* __lsan_default_suppressions() {
  return "leak:libQt6WebEngineCore.so\nleak:libfontconfig.so\n";
}
}
#endif
