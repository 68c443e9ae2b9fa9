/*
 * Stands in for the call engine and its device list, so that a host can be tested without either.
 * Logged engine operations pass through one private step: it notes the name and any state change
 * under the fake's own lock, then takes and frees the host's lock, then runs the test's hook.
 * Answers to entry and exit follow after that, on the caller's thread, with neither lock held by
 * the fake. Tests script the outcome through public fields before acting and read the logged names
 * or captured arguments afterwards. The device fake shares the idea of probing the host's lock but
 * keeps no log.
 */
#pragma once
// An engine for tests: records every operation, answers room entry and exit through the
// callbacks, and calls back synchronously from inside every operation, which deadlocks any
// caller that still holds the host's lock.
#include <algorithm>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "desktop/native/call/sdk.hpp"

namespace native::call {

// A scripted device monitor: tests plug and unplug devices between status polls.
class FakeDevices : public DeviceManager {
 public:
  // Order matters: following the system default takes the first entry that has an id.
  std::map<DeviceType, std::vector<DeviceInfo>> attached;
  // An empty string, which is also what a type not yet used yields, means that no device is
  // chosen.
  std::map<DeviceType, std::string> current;
  std::map<DeviceType, bool> following;
  std::set<std::string> refused;    // ids the engine will not take
  std::mutex* host_lock = nullptr;  // as FakeCallSdk's: a caller holding it hangs

  // Leaves the current device alone, even while following the default, and does not look for
  // duplicates: the same id plugged twice is listed twice.
  void plug(DeviceType type, std::string id, std::string name = "") {
    attached[type].push_back({std::move(id), std::move(name)});
  }
  // Removes every entry with this id. If it was the current device the choice becomes empty; no
  // other device moves up in its place.
  void unplug(DeviceType type, const std::string& id) {
    std::erase_if(attached[type], [&](const DeviceInfo& d) { return d.id == id; });
    if (current[type] == id) current[type].clear();
  }
  std::vector<DeviceInfo> devices(DeviceType type) override {
    probe();
    return attached[type];
  }
  std::string current_device(DeviceType type) override {
    probe();
    return current[type];
  }
  // Gives -1 for an id that is not attached or is refused, and then the earlier choice stands; 0
  // means the switch was made.
  int set_current_device(DeviceType type, std::string_view id) override {
    probe();
    const auto& list = attached[type];
    const bool there =
        std::any_of(list.begin(), list.end(), [&](const DeviceInfo& d) { return d.id == id; });
    if (!there || refused.contains(std::string(id))) return -1;
    current[type] = std::string(id);
    return 0;
  }
  void follow_system_default(DeviceType type, bool follow) override {
    probe();
    following[type] = follow;
    if (!follow) return;
    const auto& list = attached[type];
    // Entries with an empty id are skipped: a list of "" and "usb" selects "usb". With no usable
    // entry the choice is emptied.
    const auto it =
        std::find_if(list.begin(), list.end(), [](const DeviceInfo& d) { return !d.id.empty(); });
    current[type] = it != list.end() ? it->id : std::string();
  }

 private:
  // Locks and at once frees the host's mutex, before the maps are touched. plug and unplug do not
  // come here, so a test may call them whether or not it holds that mutex.
  void probe() {
    if (host_lock != nullptr) {
      const std::lock_guard guard(*host_lock);
    }
  }
};

class FakeCallSdk : public CallSdk {
 public:
  // Holds its own copy of the payload, so the sender's buffer may go away after the call.
  struct Sent {
    std::uint32_t command;
    std::vector<std::uint8_t> data;
    bool reliable;
    bool ordered;
  };

  // Runs inside every operation, after it is recorded.
  std::function<void(const std::string& op)> during;
  // Answers entry and exit at once with these (none when unset).
  std::optional<std::int32_t> enter_result = 0;
  // Zero is a real answer and is delivered as on_exit_room(0). An empty value leaves the host
  // waiting until the test calls the callback itself.
  std::optional<std::int32_t> exit_reason = 0;
  // Merely the return value of a send: a refused message still appears in sent().
  bool accept_messages = true;
  int speaker_test_result = 0;
  std::mutex* host_lock = nullptr;

  std::vector<std::string> ops() {
    const std::lock_guard guard(lock_);
    return ops_;
  }
  // Compares whole entries, so operations logged with arguments need them too, as in
  // "start_remote_view bob 0".
  bool called(const std::string& op) {
    const std::lock_guard guard(lock_);
    return std::find(ops_.begin(), ops_.end(), op) != ops_.end();
  }
  // Empties the names alone; sent messages and captured frames stay.
  void clear_ops() {
    const std::lock_guard guard(lock_);
    ops_.clear();
  }
  std::vector<Sent> sent() {
    const std::lock_guard guard(lock_);
    return sent_;
  }
  // The captured values below are written under lock_ but read by tests directly, so read them
  // when no other thread is driving the engine.
  std::vector<VideoFrame> custom_video;
  std::vector<std::vector<std::int16_t>> custom_audio;
  std::vector<std::string> experimental;
  EnterParams entered;
  CallEvents* listener = nullptr;
  RenderSink* local_render = nullptr;
  AudioSink* audio = nullptr;
  // -1 tells "not set yet" from 0, which is a volume a host may really ask for.
  int playout_volume = -1;
  ShareTarget share_target;

  void add_listener(CallEvents* l) override {
    record("add_listener", [&] { listener = l; });
  }
  // Clears the slot only for the listener that holds it, so a late removal of an older one does
  // not cut off its successor.
  void remove_listener(CallEvents* l) override {
    record("remove_listener", [&] {
      if (listener == l) listener = nullptr;
    });
  }
  void set_log_level(int) override { record("set_log_level"); }
  void set_console_enabled(bool) override { record("set_console_enabled"); }
  std::string version() override {
    record("version");
    return "fake 1.0";
  }
  void enter_room(const EnterParams& p) override {
    record("enter_room", [&] { entered = p; });
    // Comes after record has returned, so the callback may call back into the fake without meeting
    // lock_, and the parameters are already stored.
    if (enter_result && listener != nullptr) listener->on_enter_room(*enter_result);
  }
  void exit_room() override {
    record("exit_room");
    if (exit_reason && listener != nullptr) listener->on_exit_room(*exit_reason);
  }
  void start_local_preview() override { record("start_local_preview"); }
  void stop_local_preview() override { record("stop_local_preview"); }
  void start_local_audio(int) override { record("start_local_audio"); }
  void stop_local_audio() override { record("stop_local_audio"); }
  void mute_local_audio(bool mute) override {
    record(mute ? "mute_local_audio" : "unmute_local_audio");
  }
  void mute_all_remote_audio(bool) override { record("mute_all_remote_audio"); }
  void start_remote_view(std::string_view user, Stream s) override {
    // The stream is logged as its number: the host tests expect 0 for the main stream and 2 for
    // the sub stream.
    record("start_remote_view " + std::string(user) + " " + std::to_string(static_cast<int>(s)));
  }
  void stop_remote_view(std::string_view user, Stream s) override {
    record("stop_remote_view " + std::string(user) + " " + std::to_string(static_cast<int>(s)));
  }
  void stop_all_remote_views() override { record("stop_all_remote_views"); }
  void set_local_render_callback(RenderSink* sink) override {
    record("set_local_render_callback", [&] { local_render = sink; });
  }
  void set_remote_render_callback(std::string_view user, Stream, RenderSink* sink) override {
    // A null sink is logged as a removal. The sink itself is not kept, so tests hand remote
    // pictures to the host directly.
    record(std::string(sink != nullptr ? "set" : "remove") + "_remote_render " + std::string(user));
  }
  void set_video_encoder(Stream, const EncoderParams&) override { record("set_video_encoder"); }
  void enable_volume_evaluation(std::uint32_t) override { record("enable_volume_evaluation"); }
  void enable_custom_video_capture(Stream, bool on) override {
    record(on ? "custom_video_on" : "custom_video_off");
  }
  void enable_custom_audio_capture(bool on) override {
    record(on ? "custom_audio_on" : "custom_audio_off");
  }
  // Starts at 1 and bypasses record, so it leaves no entry and takes no lock.
  std::uint64_t generate_custom_timestamp() override { return ++timestamp_; }
  void send_custom_video_frame(Stream, const VideoFrame& f) override {
    record("send_custom_video_frame", [&] { custom_video.push_back(f); });
  }
  void send_custom_audio_frame(const AudioFrame& f, std::uint64_t) override {
    // The length is in bytes and the samples have 16 bits: 1920 bytes become 960 samples.
    record("send_custom_audio_frame",
           [&] { custom_audio.emplace_back(f.data, f.data + f.length / 2); });
  }
  void set_local_processed_audio_format(std::uint32_t, std::uint32_t, std::uint32_t,
                                        bool) override {
    record("set_local_processed_audio_format");
  }
  void set_audio_frame_callback(AudioSink* sink) override {
    record(sink != nullptr ? "audio_callback_on" : "audio_callback_off", [&] { audio = sink; });
  }
  void set_playout_volume(int v) override {
    record("set_playout_volume", [&] { playout_volume = v; });
  }
  bool send_custom_message(std::uint32_t command, const std::uint8_t* data, std::uint32_t length,
                           bool reliable, bool ordered) override {
    record("send_custom_message", [&] {
      sent_.push_back({command, std::vector<std::uint8_t>(data, data + length), reliable, ordered});
    });
    return accept_messages;
  }
  void call_experimental_api(std::string_view json) override {
    record("call_experimental_api", [&] { experimental.emplace_back(json); });
  }
  std::vector<ScreenSource> sources;
  std::vector<std::uint64_t> excluded;
  ScreenSource target;
  CaptureProperties target_properties;
  EncoderParams share_params;
  std::vector<ScreenSource> screen_sources(std::uint32_t, std::uint32_t) override {
    record("screen_sources");
    return sources;
  }
  void remove_all_excluded_windows() override {
    record("remove_all_excluded_windows", [&] { excluded.clear(); });
  }
  void exclude_window(std::uint64_t w) override {
    record("exclude_window", [&] { excluded.push_back(w); });
  }
  void select_screen_target(const ScreenSource& s, const CaptureProperties& p) override {
    record("select_screen_target", [&] {
      target = s;
      target_properties = p;
    });
  }
  void start_screen_capture(const EncoderParams& p) override {
    record("start_screen_capture", [&] { share_params = p; });
  }
  void stop_screen_capture() override { record("stop_screen_capture"); }
  void select_screen_capture_target(const ShareTarget& t) override {
    record("select_screen_capture_target", [&] { share_target = t; });
  }

  // Devices are listed only when a test sets this.
  DeviceManager* manager = nullptr;
  // Not logged. The fake does not own the manager, so the test has to keep it alive while the host
  // may poll it.
  DeviceManager* device_manager() override { return manager; }
  int start_speaker_test(std::string_view) override {
    record("start_speaker_test");
    return speaker_test_result;
  }
  void stop_speaker_test() override { record("stop_speaker_test"); }

 private:
  // The extra step runs while lock_ is held and must not call ops(), called() or another
  // operation, since the mutex is not recursive.
  void record(const std::string& op, const std::function<void()>& also = {}) {
    {
      const std::lock_guard guard(lock_);
      ops_.push_back(op);
      if (also) also();
    }
    // As a callback from inside the operation would: take the host's lock. A caller that still
    // holds it hangs here.
    if (host_lock != nullptr) {
      const std::lock_guard host_guard(*host_lock);
    }
    // Both locks are free by now, so the hook may enter the host or read the log. An operation it
    // triggers is recorded too and runs the hook again.
    if (during) during(op);
  }

  std::mutex lock_;
  std::vector<std::string> ops_;
  std::vector<Sent> sent_;
  std::uint64_t timestamp_ = 0;
};

}  // namespace native::call
