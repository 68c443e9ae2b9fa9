#pragma once
// Where the call host and the class recorder meet: the running recording's microphone track, the
// screen-share source the recorder follows, the pictures of a share that makes its own, and the
// switch that hides our own windows from screen capture. One instance each per process.
//
// Lock order: recording_lock(), then a recording's own lock, then its sound lock. recording_lock()
// is held only to copy or swap what it guards, never while working on the copy.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <utility>

#include "desktop/native/call/sound_track.hpp"

namespace native::call {

// What a running recording lends the call host: its microphone track and the lock guarding it.
// `owner` keeps the recording alive while sound is appended, even when it is stopped meanwhile.
struct MicrophoneInput {
  std::shared_ptr<void> owner;
  std::mutex* sound_lock = nullptr;
  SoundTrack* track = nullptr;

  explicit operator bool() const { return owner && sound_lock != nullptr && track != nullptr; }
};

// Guards the current recording. The recorder holds it while it swaps its current recording and
// publishes that recording's microphone with set_recording_microphone_locked().
inline std::mutex& recording_lock() {
  static std::mutex lock;
  return lock;
}

// What a running recording takes from a share that makes its own pictures: one I420 picture of
// width x height at a time. `owner` keeps the recording alive while it copies one.
struct SharedScreenInput {
  std::shared_ptr<void> owner;
  std::function<void(const std::uint8_t* i420, std::uint32_t width, std::uint32_t height)> take;

  explicit operator bool() const { return owner && take; }
};

namespace detail {
inline MicrophoneInput& microphone_slot() {
  static MicrophoneInput slot;
  return slot;
}
inline SharedScreenInput& shared_screen_slot() {
  static SharedScreenInput slot;
  return slot;
}
}  // namespace detail

// Caller holds recording_lock(). An empty input means: no recording runs.
inline void set_recording_microphone_locked(MicrophoneInput input) {
  detail::microphone_slot() = std::move(input);
}

// Caller holds recording_lock(). An empty input means: no recording runs.
inline void set_recording_shared_screen_locked(SharedScreenInput input) {
  detail::shared_screen_slot() = std::move(input);
}

// A copy of the current recording's microphone (empty when none), taken under recording_lock().
inline MicrophoneInput current_recording_microphone() {
  const std::lock_guard guard(recording_lock());
  return detail::microphone_slot();
}

// True while a recording is current; takes recording_lock() only to look.
inline bool recording_active() {
  const std::lock_guard guard(recording_lock());
  return static_cast<bool>(detail::microphone_slot());
}

// Hands microphone sound to the running recording, if any; without one the sound is not kept.
inline void feed_recording_microphone(const std::int16_t* samples, std::size_t frames, int rate,
                                      int channels) {
  const MicrophoneInput input = current_recording_microphone();
  if (!input) return;
  input.track->append(*input.sound_lock, samples, frames, rate, channels, 1.0F / 32768.0F);
}

// One block of sound as the call engine hands it over.
struct AudioFrame {
  static constexpr int pcm16 = 1;
  int format = pcm16;
  const std::int16_t* data = nullptr;
  std::size_t length = 0;  // bytes
  std::uint32_t sample_rate = 0;
  std::uint32_t channels = 0;
};

// The format in which the call asks for the locally processed microphone sound: 20 ms blocks of
// 48 kHz mono, read-only.
struct AudioRouteFormat {
  static constexpr std::uint32_t sample_rate = 48000;
  static constexpr std::uint32_t channels = 1;
  static constexpr std::uint32_t samples_per_block = 960;
};

// The locally processed microphone sound of the call, on the engine's audio thread; never takes
// the call host's lock.
inline void feed_local_audio_frame(const AudioFrame* frame) {
  if (frame == nullptr || frame->format != AudioFrame::pcm16 || frame->data == nullptr ||
      frame->channels == 0 || frame->sample_rate == 0) {
    return;
  }
  const std::size_t frames = (frame->length / 2) / frame->channels;
  feed_recording_microphone(frame->data, frames, static_cast<int>(frame->sample_rate),
                            static_cast<int>(frame->channels));
}

// The capture source the screen share last announced. All zero: nothing is shared; a screen has
// a monitor only, a window a window only, a synthetic share `shared_frames` only.
struct ShareSource {
  std::uint64_t monitor = 0;
  std::uint64_t window = 0;
  bool shared_frames = false;

  bool operator==(const ShareSource&) const = default;
  bool empty() const { return *this == ShareSource{}; }
};

namespace detail {
struct ShareState {
  std::mutex lock;
  ShareSource source;
  bool own_windows_excluded = false;
  // Hides (true) or shows (false) every top-level window of this process to screen capture.
  std::function<void(bool)> apply_exclusion;
};
inline ShareState& share_state() {
  static ShareState state;
  return state;
}
}  // namespace detail

inline ShareSource share_source() {
  auto& s = detail::share_state();
  const std::lock_guard guard(s.lock);
  return s.source;
}

inline void set_share_source(const ShareSource& source) {
  auto& s = detail::share_state();
  const std::lock_guard guard(s.lock);
  s.source = source;
}

inline bool own_windows_excluded() {
  auto& s = detail::share_state();
  const std::lock_guard guard(s.lock);
  return s.own_windows_excluded;
}

// Hands a picture of the share that makes its own to the running recording, if any, and only
// while that share is what is shared: the recorder then shows it instead of our window. Pictures
// of a side of one pixel or less are not taken.
inline void feed_recording_shared_screen(const std::uint8_t* i420, std::uint32_t width,
                                         std::uint32_t height) {
  if (i420 == nullptr || width < 2 || height < 2 || !share_source().shared_frames) return;
  SharedScreenInput input;
  {
    const std::lock_guard guard(recording_lock());
    input = detail::shared_screen_slot();
  }
  if (input) input.take(i420, width, height);
}

// The platform's way to hide our windows from capture; without one only the flag changes.
inline void set_window_exclusion_hook(std::function<void(bool)> apply) {
  auto& s = detail::share_state();
  const std::lock_guard guard(s.lock);
  s.apply_exclusion = std::move(apply);
}

// Stores the switch and applies it to our windows, only when it changes.
inline void set_own_window_exclusion(bool excluded) {
  auto& s = detail::share_state();
  std::function<void(bool)> apply;
  {
    const std::lock_guard guard(s.lock);
    if (s.own_windows_excluded == excluded) return;
    s.own_windows_excluded = excluded;
    apply = s.apply_exclusion;
  }
  if (apply) apply(excluded);
}

}  // namespace native::call
