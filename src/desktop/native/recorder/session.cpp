/*
 * Runs one recording from start to finished file and keeps it in a process-wide slot. A capture
 * thread opens the encoder, reports through a promise whether the start worked, then writes the
 * due pictures until it is told to stop, while a second thread mixes application and microphone
 * sound into the same encoder. The capture thread also closes the file, after the sound thread has
 * ended. Locks nest in the order recording lock, inbox lock, sound lock. The C entries at the end
 * work on the slot and hold the recording lock only briefly, not while a recording starts or
 * stops.
 */
#include "desktop/native/recorder/session.hpp"

#include <pthread.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <nlohmann/json.hpp>
#include <vector>

#include "desktop/native/media_file/av.hpp"
#include "desktop/native/recorder/audio_processor.hpp"
#include "desktop/native/recorder/encoder.hpp"
#include "desktop/native/recorder/frame_tap.hpp"
#include "desktop/native/wexa.h"

namespace native::recorder {
namespace {

constexpr int kBlock = 960;  // 20 ms of sound

// Call only from inside a catch block: the bare throw needs a current exception and ends the
// process without one.
std::string exception_text() {
  try {
    throw;
  } catch (const std::exception& e) {
    return e.what();
  } catch (...) {
    return "recording failed";
  }
}

std::string status_text(bool active, std::uint64_t app_ms, const std::string& error,
                        std::int64_t frames, unsigned lines, std::uint64_t mic_ms,
                        std::int64_t restarts, const std::string& path = {}) {
  nlohmann::json status = {{"active", active},    {"appAudioMs", app_ms}, {"error", error},
                           {"frames", frames},    {"lines", lines},       {"micAudioMs", mic_ms},
                           {"restarts", restarts}};
  // The file of a started recording, so that the uploads can leave it alone while it grows.
  if (!path.empty()) status["path"] = path;
  // Error texts and paths may hold bytes that are not valid UTF-8; the replace handler substitutes
  // them where the default would throw.
  return status.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

// The slot, guarded by the call's recording lock, and what is shown when no recording is
// current.
struct Slot {
  std::shared_ptr<Recording> current;
  std::string last_status = status_text(false, 0, "", 0, 0, 0, 0);
};
Slot& slot() {
  static auto* s = new Slot;  // outlives every thread that may still ask at exit
  return *s;
}
std::mutex& recording_lock() {
  return call::recording_lock();
}

// Makes `recording` current (or none) and lends the call its microphone and its shared-picture
// inbox; under recording_lock.
void set_current_locked(std::shared_ptr<Recording> recording) {
  // Both hand-overs are built from `recording` before the last line moves it away. A null
  // recording gives empty ones, which takes the loan back.
  call::set_recording_microphone_locked(Recording::microphone(recording));
  call::set_recording_shared_screen_locked(Recording::shared_screen(recording));
  slot().current = std::move(recording);
}

// A capture thread whose start was given up. The flag is shared, so it can be read even when the
// recording itself is already gone.
struct Abandoned {
  std::thread thread;
  std::shared_ptr<std::atomic<bool>> ended;
};
struct AbandonedList {
  std::mutex lock;
  std::vector<Abandoned> threads;
};
AbandonedList& abandoned() {
  static auto* list = new AbandonedList;
  return *list;
}

// Joins only threads that have set their flag, so a start does not wait for one that is still
// stuck. The joins happen after the list's lock is released.
void reap_abandoned() {
  std::vector<Abandoned> done;
  {
    auto& list = abandoned();
    std::lock_guard hold(list.lock);
    for (auto it = list.threads.begin(); it != list.threads.end();) {
      if (it->ended->load()) {
        done.push_back(std::move(*it));
        it = list.threads.erase(it);
      } else {
        ++it;
      }
    }
  }
  for (auto& a : done) a.thread.join();
}

}  // namespace

Recording::Recording(std::intptr_t window, std::string path, Crop crop, int max_lines,
                     const StartOptions& options)
    : processor_(audio_processor_create()),
      window_(window),
      path_(std::move(path)),
      max_lines_(max_lines),
      options_(options) {
  inbox_.crop = crop;
}

// The threads must have ended before the processor is freed, because the sound thread uses it. The
// capture thread holds a reference to the recording and may drop the last one, so this can run on
// that very thread, which cannot join itself.
Recording::~Recording() {
  stop_and_join();
  if (capture_thread_.joinable()) capture_thread_.detach();  // only when run on that thread
  if (sound_write_thread_.joinable()) sound_write_thread_.join();
  app_sound_.stop();
  audio_processor_free(processor_);
}

// Time since the start in 100-ns units: 1500 ms become 15,000,000. It has a meaning only once
// start_ms_ is set, which happens before the sound thread and the capture loop begin.
std::int64_t Recording::now() const {
  return (options_.clock->steady_ms() - start_ms_) * 10'000;
}

// Takes the inbox lock, which is not recursive, so the caller must not hold it.
void Recording::set_error(const std::string& text) {
  std::lock_guard hold(inbox_.lock);
  if (error_.empty()) error_ = text;
}

void Recording::set_crop(Crop crop) {
  std::lock_guard hold(inbox_.lock);
  // The crop and its flag change under one lock, so a reader holding it sees both or neither.
  inbox_.crop = crop;
  inbox_.crop_changed = true;
}

void Recording::hand_shared_frame(const std::uint8_t* i420, std::uint32_t width,
                                  std::uint32_t height) {
  if (!i420 || width == 0 || height == 0) return;  // a frame of no size is skipped
  // A full-size brightness plane and two colour planes of half the width and height: 1280 x 720
  // needs 921,600 + 2 x 230,400 = 1,382,400 bytes. The caller's buffer must hold that many.
  const std::size_t size = std::size_t{width} * height + 2 * std::size_t(width / 2) * (height / 2);
  std::lock_guard hold(inbox_.lock);
  // There is room for one picture only; a newer one overwrites it, whether it was used or not.
  inbox_.shared_frame.assign(i420, i420 + size);
  inbox_.shared_width = width;
  inbox_.shared_height = height;
}

call::MicrophoneInput Recording::microphone(const std::shared_ptr<Recording>& recording) {
  if (!recording) return {};
  return {recording, &recording->sound_lock_, &recording->mic_sound_};
}

call::SharedScreenInput Recording::shared_screen(const std::shared_ptr<Recording>& recording) {
  if (!recording) return {};
  // The function captures a bare pointer and so keeps nothing alive itself; it may be called only
  // while the recording passed beside it exists.
  Recording* taker = recording.get();
  return {recording, [taker](const std::uint8_t* i420, std::uint32_t width, std::uint32_t height) {
            taker->hand_shared_frame(i420, width, height);
          }};
}

std::string Recording::status_json() {
  // The inbox lock is held while the sound lock is taken; code that needs both must keep this
  // order or risk a deadlock.
  std::lock_guard hold(inbox_.lock);
  std::uint64_t mic_ms = 0;
  {
    std::lock_guard sound(sound_lock_);
    mic_ms = static_cast<std::uint64_t>(mic_sound_.ms());
  }
  return status_text(active_.load(), static_cast<std::uint64_t>(app_sound_.ms()), error_,
                     frames_.load(), lines_.load(), mic_ms, restarts_.load(), path_);
}

// May be called again, as a thread already joined is no longer joinable. Called on the capture
// thread itself it only sets the flag, since a thread cannot join itself.
void Recording::stop_and_join() {
  stopping_.store(true);
  {
    // Passing through the lock after setting the flag means the waiting loop either sees the flag
    // or is already asleep when the wake-up comes; without it the notification could fall in
    // between and be lost.
    std::lock_guard hold(inbox_.lock);  // the capture loop waits under it
  }
  inbox_.wake.notify_all();
  if (capture_thread_.joinable() && capture_thread_.get_id() != std::this_thread::get_id())
    capture_thread_.join();
}

std::shared_ptr<Recording> Recording::start(std::intptr_t window, const std::string& path,
                                            Crop crop, int max_lines, std::string& error,
                                            const StartOptions& options) {
  reap_abandoned();
  if (window == 0 || !frame_tap::exists(window) || path.empty()) {
    error = "no window or path";
    return nullptr;
  }
  auto recording = std::make_shared<Recording>(window, path, crop, max_lines, options);
  std::promise<std::string> promise;
  auto future = promise.get_future();
  // The thread owns a reference to the recording, so the object lives at least until run_capture
  // has returned, even if the caller gives up. The flag is set last, once the file has been dealt
  // with.
  recording->capture_thread_ = std::thread([self = recording, p = std::move(promise)]() mutable {
    self->run_capture(std::move(p));
    self->ended_->store(true);
  });
  if (future.wait_for(options.start_limit) != std::future_status::ready) {
    int expected = 0;
    // Caller and capture thread both try to change the state from 0, and only one succeeds. If
    // this exchange wins, the thread will find 2 and abandon its work; if it fails, the thread has
    // just started and its answer is awaited below.
    if (recording->start_state_.compare_exchange_strong(expected, 2)) {
      // The thread gives up by itself once it is ready and removes its file; it is joined
      // later rather than left detached.
      auto& list = abandoned();
      std::lock_guard hold(list.lock);
      list.threads.push_back({std::move(recording->capture_thread_), recording->ended_});
      error = "the capture did not start within 5 s";
      return nullptr;
    }
  }
  std::string text = future.get();
  // A text means the capture thread is already leaving, so this join is short.
  if (!text.empty()) {
    recording->capture_thread_.join();
    error = std::move(text);
    return nullptr;
  }
  return recording;
}

// Runs on the capture thread and throws when no size can be opened. Finally it tries for a first
// picture up to 50 times with 5 ms pauses, which adds about 250 ms to a start when none comes.
void Recording::prepare() {
  frame_tap::install();
  capture_ = std::make_unique<Capture>(window_, inbox_);
  const SizeChoice choice = choose_size(max_lines_, [&](const OutputSize& size, bool) {
    try {
      auto encoder = std::make_unique<Encoder>(path_, size.lines, size.bit_rate);
      // Sizes above 1080 lines need a hardware encoder.
      if (size.lines > 1080 && !encoder->hardware()) {
        encoder->discard();
        return "no hardware encoder for " + std::to_string(size.lines) + " lines";
      }
      encoder_ = std::move(encoder);
      return std::string();
    } catch (...) {
      return exception_text();
    }
  });
  if (choice.lines == 0) throw std::runtime_error(choice.error);
  lines_.store(static_cast<unsigned>(choice.lines));
  capture_->set_output(encoder_->width(), encoder_->height());
  // A first picture, if one comes soon; else the recording starts black.
  for (int i = 0; i < 50 && !capture_->try_first_picture(); ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
}

// Fulfils the promise once on either path, since start waits for it. On failure everything built
// so far is discarded first.
void Recording::run_capture(std::promise<std::string> ready) {
  pthread_setname_np(pthread_self(), "rec-capture");  // the encoders' threads inherit it
  try {
    prepare();
    int expected = 0;
    // Claimed only after the slow preparation. If start has given up meanwhile, throwing leads to
    // the cleanup below, which discards the file.
    if (!start_state_.compare_exchange_strong(expected, 1)) throw std::runtime_error("abandoned");
    app_sound_.start(&restarts_);
    // The clock starts here, so the time spent opening encoders is not part of the recording. It
    // must be set, and the encoder open, before the sound thread runs, which uses both.
    start_ms_ = options_.clock->steady_ms();
    sound_write_thread_ = std::thread([this] { sound_loop(); });
    active_.store(true);
  } catch (...) {
    const std::string text = exception_text();
    if (encoder_) encoder_->discard();
    encoder_.reset();
    capture_.reset();
    ready.set_value(text);
    return;
  }
  ready.set_value("");
  while (!stopping_.load()) {
    {
      std::unique_lock hold(inbox_.lock);
      // Wakes every 5 ms, well within the 66.7 ms between two frames, or at once when stopped.
      inbox_.wake.wait_for(hold, std::chrono::milliseconds(5), [&] { return stopping_.load(); });
    }
    if (stopping_.load()) break;
    try {
      capture_->write_due(now(), *encoder_, frames_);
    } catch (...) {
      set_error(exception_text());
      break;  // as if stop had been asked
    }
  }
  finish();
}

// The order matters: the sound thread must be gone before this thread writes sound, so that one
// thread at a time moves the sound position. Sound is then filled up to the end of the last frame,
// and only after that is the file finished. Each step catches its own errors, so failing sound
// does not keep the file from being closed.
void Recording::finish() {
  stopping_.store(true);
  if (sound_write_thread_.joinable()) sound_write_thread_.join();
  try {
    write_sound(capture_->end_time());
  } catch (...) {
    set_error(exception_text());
  }
  try {
    encoder_->finish();
  } catch (...) {
    set_error("finishing the recording failed");
  }
  // Cleared after the file is finished, so the status stays active while it is still being
  // written.
  active_.store(false);
  app_sound_.stop();
  encoder_.reset();
  capture_.reset();
}

void Recording::sound_loop() {
  pthread_setname_np(pthread_self(), "rec-sound");
  while (!stopping_.load()) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
    try {
      write_sound(now());
    } catch (...) {
      set_error(exception_text());  // the video goes on without further sound
      return;
    }
  }
}

void Recording::write_sound(std::int64_t until) {
  float app[kBlock * 2], mic[kBlock * 2];
  std::int16_t pcm[kBlock * 2];
  // A block is written only when its end has been reached. Up to the end of one video frame,
  // 666,666, three blocks fit, ending at 200,000, 400,000 and 600,000; the rest waits for a later
  // call.
  while ((sound_position_ + kBlock) * 10'000'000 / kSoundRate <= until) {
    {
      std::lock_guard hold(sound_lock_);
      for (int i = 0; i < kBlock * 2; ++i) {
        app[i] = 0;
        // The track gives silence when it has too little queued, so each block is full and the
        // sound keeps pace with the clock.
        mic[i] = mic_sound_.pull();
      }
    }
    app_sound_.mix_into(app, kBlock * 2);
    // Nothing played, nothing to cancel: the microphone is kept as it came.
    if (std::any_of(app, app + kBlock * 2, [](float v) { return v != 0; }))
      audio_processor_process(processor_, app, mic, kBlock);
    for (int i = 0; i < kBlock * 2; ++i) {
      // The sum may pass full scale: 0.8 + 0.5 is cut to 1.0 and becomes 32767, where converting
      // 1.3 would not fit 16 bits.
      const float v = std::clamp(app[i] + mic[i], -1.0f, 1.0f);
      pcm[i] = static_cast<std::int16_t>(std::lroundf(v * 32767));
    }
    encoder_->write_sound(pcm, kBlock);
    sound_position_ += kBlock;
  }
}

// ---------------------------------------------------------------- slot

std::shared_ptr<Recording> current_recording() {
  // The returned reference keeps the recording alive after the lock is released, even if it is
  // stopped meanwhile.
  std::lock_guard hold(recording_lock());
  return slot().current;
}

// Waits for every given-up thread, finished or not. The list is swapped out first so that its lock
// is not held during the wait.
void join_abandoned() {
  std::vector<Abandoned> all;
  {
    auto& list = abandoned();
    std::lock_guard hold(list.lock);
    all.swap(list.threads);
  }
  for (auto& a : all) a.thread.join();
}

int start_recording(std::intptr_t window, const char* path, Crop crop, int max_lines,
                    const StartOptions& options) {
  {
    // The lock is released again before the start, which may take seconds, so that status calls
    // are not held up.
    std::lock_guard hold(recording_lock());
    if (slot().current) return 0;  // nothing changes, not even the status
  }
  // While a whole screen is shared and a recording runs, our windows stay out of every capture.
  const bool excluded_before = call::own_windows_excluded();
  call::set_own_window_exclusion(call::share_source().monitor != 0);
  std::string error;
  auto recording = Recording::start(window, path ? std::string(path) : std::string(), crop,
                                    max_lines, error, options);
  {
    std::lock_guard hold(recording_lock());
    // After a failed start this sets an empty slot, and the status below then carries the reason.
    set_current_locked(recording);
    slot().last_status = status_text(false, 0, error, 0, 0, 0, 0);
  }
  // A failed start puts the earlier window exclusion back.
  if (!recording) call::set_own_window_exclusion(excluded_before);
  return recording ? 1 : 0;
}

}  // namespace native::recorder

using native::recorder::slot;

extern "C" {

// Returns 1 when a recording was started and 0 otherwise; exceptions must not leave a C function.
int wexa_recording_start(std::intptr_t window, const char* path, double x, double y, double width,
                         double height, int lines) {
  try {
    return native::recorder::start_recording(window, path, {x, y, width, height}, lines);
  } catch (...) {
    return 0;
  }
}

const char* wexa_recording_status() {
  // The returned pointer belongs to the calling thread and holds until that thread asks again, so
  // other threads cannot change the text under it.
  thread_local std::string text;
  try {
    std::lock_guard hold(native::recorder::recording_lock());
    text = slot().current ? slot().current->status_json() : slot().last_status;
  } catch (...) {
    text = "{}";
  }
  return text.c_str();
}

void wexa_recording_set_crop(double x, double y, double width, double height) {
  if (auto current = native::recorder::current_recording())
    current->set_crop({x, y, width, height});
}

void wexa_recording_stop() {
  try {
    std::shared_ptr<native::recorder::Recording> recording;
    {
      std::lock_guard hold(native::recorder::recording_lock());
      // The slot is emptied first, so the call host loses the microphone and picture inbox before
      // the recording is stopped. The join happens outside the lock, because finishing the file
      // may take a while.
      recording = slot().current;
      native::recorder::set_current_locked(nullptr);
    }
    if (recording) recording->stop_and_join();
    native::call::set_own_window_exclusion(native::call::share_source().monitor != 0 &&
                                           native::call::own_windows_excluded());
    if (recording) {
      // Read after the join, so it includes the final counts and any error from finishing the
      // file.
      std::string final_status = recording->status_json();
      std::lock_guard hold(native::recorder::recording_lock());
      slot().last_status = std::move(final_status);
    }
  } catch (...) {
  }
}
}
