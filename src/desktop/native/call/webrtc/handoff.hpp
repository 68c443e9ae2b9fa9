#pragma once
// GLib and GStreamer hand our objects to their own threads (the engine's loop, streaming
// threads, signal emissions) through futex locks and queues of their own, which ThreadSanitizer
// cannot see: those libraries are not built with it. The engine states each such hand-off
// itself: `handed_over` where the giving thread is done preparing an object, `taken_over` where
// another thread starts on it. Outside a ThreadSanitizer build both are nothing.
#if defined(__SANITIZE_THREAD__)
#include <sanitizer/tsan_interface.h>
#endif

namespace native::call::webrtc {

inline void handed_over([[maybe_unused]] const void* object) {
#if defined(__SANITIZE_THREAD__)
  __tsan_release(const_cast<void*>(object));
#endif
}

inline void taken_over([[maybe_unused]] const void* object) {
#if defined(__SANITIZE_THREAD__)
  __tsan_acquire(const_cast<void*>(object));
#endif
}

}  // namespace native::call::webrtc
