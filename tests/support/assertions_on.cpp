// Linked into every test program: the tests rely on assert() in the code they run, so a build
// type that defines NDEBUG (CMake's release types do) fails to build its tests.
#ifdef NDEBUG
#error "the test build must not define NDEBUG"
#endif
