#pragma once
// What the media session drives a call through: one interface over the window's call host, so
// that the session can run over the real host or over a scripted double. All on the UI thread.
#include <cstdint>
#include <expected>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/base/json.hpp"
#include "core/realtime/event_transport.hpp"
#include "core/realtime/relay_endpoint.hpp"

namespace call_session {

using base::json::Json;

// The media SDK credentials of one join. `user_sig` and `private_map_key` are secrets: never
// log or show them.
struct CallCredentials {
  std::string user_id;
  std::string user_sig;
  std::string private_map_key;
  std::uint32_t app_id = 0;
  std::string signalling;  // the media server's address from the grant; empty: the engine's own
  // The grant's "feeds": the feed ids assigned to this participant and the key that checks all.
  std::string feed_main;
  std::string feed_screen;
  std::string feed_key;
};

// One decoded frame, upright, BGRA rows top to bottom; sequence 0 never names a frame.
struct VideoFrame {
  std::uint64_t sequence = 0;
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  std::vector<std::uint8_t> pixels;
};

struct Thumbnail {
  std::vector<std::uint8_t> pixels;  // BGRA
  std::uint32_t width = 0;
  std::uint32_t height = 0;
};

struct ScreenSource {
  std::string name;
  std::optional<Thumbnail> thumbnail;
  bool window = false;
};

struct ScreenSources {
  std::vector<ScreenSource> sources;
  bool permission = false;
};

inline constexpr std::size_t kFrameBufferBytes = 16'777'216;
inline constexpr std::size_t kThumbnailBytes = 4'194'304;

// Phases as the status reports them; 4 when it reports none that is usable.
inline constexpr std::uint8_t kPhaseIdle = 0;
inline constexpr std::uint8_t kPhaseInRoom = 2;
inline constexpr std::uint8_t kPhaseUnknown = 4;

// Operations answering bool-or-failure fail, without reaching the host, on a text holding NUL.
using Answer = std::expected<bool, std::string>;

class CallBackend {
 public:
  virtual ~CallBackend() = default;
  virtual std::uint8_t phase() = 0;
  virtual void enter_room(std::string_view room, bool audio, bool video, bool synthetic,
                          bool synthetic_screen) = 0;
  virtual void exit_room() = 0;
  virtual Answer update_private_map_key(std::string_view key) = 0;
  virtual void set_microphone(bool on) = 0;
  virtual void set_camera(bool on) = 0;
  virtual Answer select_camera(std::string_view device_id) = 0;
  virtual Answer select_microphone(std::string_view device_id) = 0;
  virtual Answer select_speaker(std::string_view device_id) = 0;
  virtual Answer test_speaker(std::string_view path, std::uint32_t duration_ms) = 0;
  // The newest camera frame of the user (the local user's id gives the preview) when its
  // sequence is above `last`.
  virtual std::optional<VideoFrame> remote_frame(std::string_view user_id, std::uint64_t last,
                                                 std::vector<std::uint8_t>& buffer) = 0;
  virtual ScreenSources screen_sources() = 0;
  virtual bool set_screen_share(std::uint32_t index) = 0;
  virtual void stop_screen_share() = 0;
  virtual std::optional<VideoFrame> screen_frame(std::uint64_t last,
                                                 std::vector<std::uint8_t>& buffer) = 0;
  // The host's status document; null when its text is not JSON.
  virtual Json status() = 0;
};

// "phase" of a status when it is an unsigned integer below 4, else 4.
std::uint8_t phase_of(const Json& status);

// What one join makes and the session keeps until the next join replaces it.
struct CallParts {
  std::string provider = "trtc";
  std::shared_ptr<CallBackend> backend;
  std::shared_ptr<realtime::EventTransport> transport;
};

// Builds a join's parts over a new call host of the window: the backend, the room-message
// transport and, when given and its socket binds, the UDP relay ("event-relay-socket-failed"
// otherwise), paired as WEXA_EVENT_PATHS says.
CallParts native_join(std::intptr_t window, const CallCredentials& credentials,
                      const std::optional<realtime::RelayEndpoint>& relay);

}  // namespace call_session
