#pragma once
// The studio test window: the test board with its counters, the call panel over the window's
// call host, the scene bar, the tool bar, the sidebar and the bottom bar. The call's state lives
// in the host; the studio shows its status as the 250 ms poll last read it.
#include <cstdint>
#include <string>

#include <nlohmann/json.hpp>

#include "core/rtc_auth/credentials.hpp"
#include "desktop/gui/gui.hpp"
#include "desktop/native/call/bridge.hpp"
#include "desktop/studio/board.hpp"

namespace studio {

using Json = nlohmann::ordered_json;

inline constexpr char kDefaultRoom[] = "ze-ri-vora";
inline constexpr char kBadRoomName[] = "房间名格式无效";

enum class StudioScene : std::uint8_t { Pdf = 0, Video = 1, Web = 2 };

// The host calls the studio makes, so that tests can see what reached the host.
struct StudioHost {
  native::call::HostHandle handle;
  std::function<std::expected<void, std::string>(const native::call::RtcCredentials&,
                                                 std::string_view room, bool synthetic)>
      enter_room;
  std::function<Json()> status;
};
// Over a real host: the status read from it, a join as (synthetic, synthetic, mic, camera).
StudioHost host_calls(native::call::HostHandle handle);

// The development credentials as the host takes them. Test builds join the media server that
// WEXA_RTC_TEST_SIGNALLING names (no grant names one here); otherwise the engine's own.
native::call::RtcCredentials development_credentials(const rtc_auth::RtcCredentials& loaded);

class Studio {
 public:
  using Cx = gui::Context<Studio>;

  std::string room;
  std::string notice;
  Json status;  // null until the first poll reads one
  StudioHost host;
  gui::Task<void> poll;  // held, so the poll still waiting goes with the studio
  gui::Entity<Board> board;
  std::uint64_t strokes = 0;
  std::uint64_t points = 0;
  double build_ms = 0;
  std::uint64_t frames = 0;
  StudioScene scene = StudioScene::Pdf;
  gui::Subscription board_stats;

  static Studio make(StudioHost host, Cx& cx);
  gui::AnyElement render(gui::Window& window, Cx& cx);

  // --- the call panel
  void join(bool synthetic, Cx& cx);
  void change_room(Cx& cx);
  void switch_microphone();
  void switch_camera();
  void leave();
  // One poll: the host's status kept when it changed, with one redraw.
  void poll_status(Cx& cx);

  // --- scenes
  void show_scene(StudioScene next, Cx& cx);
  void await_video_choice(gui::Window& window, Cx& cx);

  // Texts the view shows, from the last status.
  std::string status_line() const;
  std::string statistics_line() const;
  // The board's own status text shows on the PDF scene.
  std::string scene_status_line(std::string_view board_status) const;
};

// A status value as the panel counts it: a non-negative integer, else 0.
std::uint64_t status_count(const Json& status, const char* key);

// Opens the studio as a window's content: the board gets the focus and the built-in test PDF,
// then the smoke steps run (smoke) or the board fits itself on the first frame.
gui::Entity<Studio> open_studio(gui::Window& window, gui::App& app, StudioHost host, bool smoke);

}  // namespace studio
