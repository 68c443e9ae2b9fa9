#pragma once
// The desktop's side of the call host: a shared handle, the wrappers of the flat entries, the
// call backend the media session drives, and the room-message limits of the transport over it.
// Everything here runs on the UI thread.
#include <cstdint>
#include <expected>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "core/realtime/event_transport.hpp"

namespace native::call {

using Json = nlohmann::ordered_json;

// Shared handle of one host; the last holder destroys it.
class HostHandle {
 public:
  HostHandle() = default;
  explicit HostHandle(void* host);
  void* get() const { return host_.get(); }
  explicit operator bool() const { return host_ != nullptr; }

 private:
  std::shared_ptr<void> host_;
};

struct RtcCredentials {
  std::uint32_t app_id = 0;
  std::string user_id;
  std::string user_sig;         // secret
  std::string private_map_key;  // secret
  std::string signalling;  // the media server's address from the grant; empty: the engine's own
  // The feed ids the grant assigns (camera and sound, screen) and the key that checks them.
  std::string feed_main;
  std::string feed_screen;
  std::string feed_key;
};

// Phase as the desktop reads it: 0 disconnected, 1 joining, 2 in the room, 3 leaving, 4 failed
// or unknown.
using Phase = std::uint32_t;
inline constexpr Phase phase_unknown = 4;

struct LocalFrame {
  std::vector<std::uint8_t> pixels;
  std::uint64_t sequence = 0;
  std::uint32_t width = 0;
  std::uint32_t height = 0;
};

// An upright picture: rotation applied.
struct RemoteFrame {
  std::uint64_t sequence = 0;
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  std::vector<std::uint8_t> pixels;
};

inline constexpr std::size_t frame_buffer_bytes = 16'777'216;

HostHandle rtc_create_host(std::intptr_t window);
// Refuses, without calling the host, a text holding a NUL byte.
std::expected<void, std::string> rtc_enter_room(const HostHandle& host,
                                                const RtcCredentials& credentials,
                                                std::string_view room_id, bool synthetic,
                                                bool synthetic_screen, bool microphone,
                                                bool camera);
// Null when the host gives no JSON text.
Json rtc_status(const HostHandle& host);
std::optional<LocalFrame> rtc_local_frame(const HostHandle& host, std::uint64_t last,
                                          std::vector<std::uint8_t>& buffer);
std::optional<RemoteFrame> rtc_remote_frame(const HostHandle& host, std::string_view user_id,
                                            std::uint64_t last, std::vector<std::uint8_t>& buffer);
std::optional<std::pair<std::string, std::vector<std::uint8_t>>> rtc_receive_message(
    const HostHandle& host, std::uint32_t command);

// Turns a width × height picture of 4-byte pixels upright: 1 is 90° clockwise, 2 is 180°, 3 is
// 270° clockwise; any other code leaves it.
RemoteFrame upright(std::vector<std::uint8_t> pixels, std::uint32_t width, std::uint32_t height,
                    int rotation);

// "phase" of a status: an unsigned integer below 4 as it is, anything else 4.
Phase phase_of(const Json& status);

// The call backend of the media session over one host.
class NativeCall {
 public:
  NativeCall(RtcCredentials credentials, HostHandle host)
      : credentials_(std::move(credentials)), host_(std::move(host)) {}

  Phase phase() const;
  // Flags: byte 0 microphone, 1 camera, 2 synthetic media, 3 synthetic screen (lowest bit).
  std::expected<void, std::string> enter_room(std::string_view room_id, std::uint32_t flags);
  void exit_room();
  bool update_private_map_key(std::string_view key);
  void set_microphone(bool on);
  void set_camera(bool on);
  bool test_speaker(std::string_view path, std::uint32_t duration_ms);
  std::optional<RemoteFrame> remote_frame(std::string_view user_id, std::uint64_t last,
                                          std::vector<std::uint8_t>& buffer);
  std::optional<LocalFrame> local_frame(std::uint64_t last, std::vector<std::uint8_t>& buffer);
  Json status() const;
  const HostHandle& host() const { return host_; }

 private:
  RtcCredentials credentials_;
  HostHandle host_;
};

// What the transport over room messages carries per kind: kind k is custom command k + 3.
struct MessageLimits {
  bool carried = false;
  std::size_t largest = 0;
};
MessageLimits trtc_limits(realtime::MessageKind kind, bool reliable);
inline std::uint32_t command_of(realtime::MessageKind kind) {
  return static_cast<std::uint32_t>(kind) + 3;
}

// The studio's "修改" button: asks for a new room name while the host is idle.
struct RoomName {
  std::string name;
  std::string error;
};
// `ask` stands in for the native prompt (kind 0, the current name offered).
using AskText = std::function<std::string(std::string_view offered)>;
void change_room_name(const HostHandle& host, RoomName& room, const AskText& ask = {});

}  // namespace native::call
