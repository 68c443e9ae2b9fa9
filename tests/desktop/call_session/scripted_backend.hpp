/*
 * Two in-memory doubles let a test drive a call session without a real engine or network. The test
 * edits the backend's public fields, the session reads them back through the interface, and
 * accepted commands add lines of text to one log in call order. Phase and status come from the
 * same JSON, so one edit to it moves both. Delivered frames land in that log too, so commands()
 * filters them out for tests that compare commands alone. The transport reports a steady
 * connection, drops what is sent, and keeps only the enable switches and relay updates.
 */
#pragma once
// A call backend whose status document and answers the test writes, recording every command it
// is given; and an event transport that records what the session asks of it.
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "desktop/call_session/call_backend.hpp"

namespace call_session::testing {

class ScriptedBackend final : public CallBackend {
 public:
  Json script = Json{{"phase", 0}};
  std::vector<std::string> log;
  bool select_answer = true;
  bool key_answer = true;
  bool speaker_answer = true;
  bool share_answer = true;
  std::map<std::string, VideoFrame> camera_frames;  // by user id
  std::optional<VideoFrame> screen;
  ScreenSources sources;
  std::string speaker_path;
  std::size_t buffer_size = 0;
  // Counts status() calls only; phase() reads the same script without raising it, so a test can
  // tell the two kinds of polling apart.
  int status_reads = 0;

  std::uint8_t phase() override { return phase_of(script); }
  void enter_room(std::string_view room, bool audio, bool video, bool synthetic,
                  bool synthetic_screen) override {
    log.push_back("enter " + std::string(room) + flag(audio) + flag(video) + flag(synthetic) +
                  flag(synthetic_screen));
  }
  // As the host: leaving at once, with the last pictures still held until the engine is out.
  void exit_room() override {
    log.push_back("exit");
    script["phase"] = 3;
  }
  Answer update_private_map_key(std::string_view key) override {
    // A key with an embedded NUL gets an error before anything is logged, so the log holds only
    // keys that passed this check, even when key_answer is false.
    if (key.find('\0') != std::string_view::npos) return std::unexpected("NUL");
    log.push_back("key " + std::string(key));
    return key_answer;
  }
  void set_microphone(bool on) override { log.push_back(std::string("mic") + flag(on)); }
  void set_camera(bool on) override { log.push_back(std::string("camera") + flag(on)); }
  Answer select_camera(std::string_view id) override { return select("camera", id); }
  Answer select_microphone(std::string_view id) override { return select("mic", id); }
  Answer select_speaker(std::string_view id) override { return select("speaker", id); }
  Answer test_speaker(std::string_view path, std::uint32_t ms) override {
    speaker_path = path;
    log.push_back("speaker-test " + std::to_string(ms));
    return speaker_answer;
  }
  std::optional<VideoFrame> remote_frame(std::string_view user, std::uint64_t last,
                                         std::vector<std::uint8_t>& buffer) override {
    // Grown before the lookup, so buffer_size is recorded even when no frame comes back. The
    // pixels travel in the returned frame; the buffer's contents are left alone.
    grow(buffer);
    const auto it = camera_frames.find(std::string(user));
    // Only a strictly newer frame counts: with sequence 5 stored, last = 4 returns it and logs the
    // read, while last = 5 gives nothing and logs nothing.
    if (it == camera_frames.end() || it->second.sequence <= last) return std::nullopt;
    log.push_back("frame " + std::string(user) + " after " + std::to_string(last));
    return it->second;
  }
  ScreenSources screen_sources() override { return sources; }
  bool set_screen_share(std::uint32_t index) override {
    log.push_back("share " + std::to_string(index));
    return share_answer;
  }
  void stop_screen_share() override { log.push_back("stop-share"); }
  std::optional<VideoFrame> screen_frame(std::uint64_t last,
                                         std::vector<std::uint8_t>& buffer) override {
    grow(buffer);
    if (!screen || screen->sequence <= last) return std::nullopt;
    log.push_back("screen after " + std::to_string(last));
    return screen;
  }
  Json status() override {
    ++status_reads;
    return script;
  }

  // Only the commands, not the frame reads.
  std::vector<std::string> commands() const {
    std::vector<std::string> out;
    for (const auto& line : log) {
      // The trailing space matters: "screen after 3" is dropped as a frame read, while "share 0"
      // and "stop-share" stay as commands.
      if (!line.starts_with("frame ") && !line.starts_with("screen ")) out.push_back(line);
    }
    return out;
  }

 private:
  // The leading space lets flags be appended directly, as in "enter r 1 0 1 0".
  static const char* flag(bool on) { return on ? " 1" : " 0"; }
  Answer select(const char* what, std::string_view id) {
    log.push_back(std::string("select-") + what + " " + std::string(id));
    return select_answer;
  }
  void grow(std::vector<std::uint8_t>& buffer) {
    // Only ever grows, so a caller that passes the same buffer again pays for one resize.
    if (buffer.size() < kFrameBufferBytes) buffer.resize(kFrameBufferBytes);
    buffer_size = buffer.size();
  }
};

class RecordingTransport final : public realtime::EventTransport {
 public:
  std::vector<bool> enabled;
  std::vector<realtime::RelayEndpoint> relays;

  realtime::TransportState state() override { return realtime::TransportState::Connected; }
  std::optional<std::size_t> limits(realtime::MessageKind, bool) override { return 910; }
  std::expected<void, realtime::SendError> send(realtime::MessageKind, bool,
                                                std::span<const std::uint8_t>) override {
    return {};
  }
  std::optional<realtime::RelayMessage> receive(realtime::MessageKind) override {
    return std::nullopt;
  }
  void set_enabled(bool on) override { enabled.push_back(on); }
  void update_relay(const realtime::RelayEndpoint& endpoint) override {
    relays.push_back(endpoint);
  }
};

// A w × h frame of one colour.
inline VideoFrame solid_frame(std::uint64_t sequence, std::uint32_t w, std::uint32_t h,
                              std::uint8_t blue) {
  // Widening w first keeps the product out of 32-bit arithmetic. A 2 × 3 frame gets 2 * 3 * 4 = 24
  // bytes, all starting at 255.
  VideoFrame f{sequence, w, h, std::vector<std::uint8_t>(std::size_t{w} * h * 4, 255)};
  // Steps four bytes at a time and touches only the first byte of each pixel; the other three stay
  // 255.
  for (std::size_t i = 0; i < f.pixels.size(); i += 4) f.pixels[i] = blue;
  return f;
}

}  // namespace call_session::testing
