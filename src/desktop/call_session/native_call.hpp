#pragma once
// The call backend over the window's native call host, and the host's room messages as the
// event transport sees them.
#include <memory>

#include "core/transport/trtc/room_messages.hpp"
#include "desktop/call_session/call_backend.hpp"
#include "desktop/native/call/bridge.hpp"

namespace call_session {

class NativeCall final : public CallBackend {
 public:
  NativeCall(const CallCredentials& credentials, native::call::HostHandle host);

  std::uint8_t phase() override;
  void enter_room(std::string_view room, bool audio, bool video, bool synthetic,
                  bool synthetic_screen) override;
  void exit_room() override;
  Answer update_private_map_key(std::string_view key) override;
  void set_microphone(bool on) override;
  void set_camera(bool on) override;
  // The host offers no device choice: every choice is refused and the host's device stays.
  Answer select_camera(std::string_view device_id) override;
  Answer select_microphone(std::string_view device_id) override;
  Answer select_speaker(std::string_view device_id) override;
  Answer test_speaker(std::string_view path, std::uint32_t duration_ms) override;
  std::optional<VideoFrame> remote_frame(std::string_view user_id, std::uint64_t last,
                                         std::vector<std::uint8_t>& buffer) override;
  // The host captures no screens: an empty list without permission, and no share starts.
  ScreenSources screen_sources() override;
  bool set_screen_share(std::uint32_t index) override;
  void stop_screen_share() override;
  std::optional<VideoFrame> screen_frame(std::uint64_t last,
                                         std::vector<std::uint8_t>& buffer) override;
  Json status() override;

 private:
  native::call::NativeCall call_;
};

// The host's room messages for transport::trtc::TrtcTransport.
class HostMessages final : public transport::trtc::RoomMessageHost {
 public:
  explicit HostMessages(native::call::HostHandle host) : host_(std::move(host)) {}
  bool send_message(int command, std::span<const std::uint8_t> data) override;
  std::size_t receive_message(int command, std::span<char> sender,
                              std::span<std::uint8_t> data) override;
  std::string status() override;

 private:
  native::call::HostHandle host_;
};

}  // namespace call_session
