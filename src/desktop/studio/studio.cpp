// The studio's state: construction, the status poll, the call panel's actions and the scenes.
#include "desktop/studio/studio.hpp"

#include <chrono>
#include <cstdlib>
#include <filesystem>

#include "core/rtc_auth/credentials.hpp"
#include "core/rtc_auth/user_sig.hpp"
#include "desktop/gui/platform/prompts.hpp"
#include "desktop/native/boundary.hpp"
#include "desktop/native/call/wexa_call.h"
#include "desktop/native/studio_hooks.hpp"
#include "desktop/studio/studio_page.hpp"

namespace studio {

namespace {

// The texts and button labels drawn from the status can lag behind the host by about this long.
constexpr auto kPollEvery = std::chrono::milliseconds(250);

// Looks for the video beside the executable. If the link cannot be read, exe is empty and the path
// becomes relative: "assets/video-test.mp4". In builds without the build directory the path is
// returned whether or not a file is there.
std::filesystem::path test_video_path() {
  std::error_code ec;
  const auto exe = std::filesystem::read_symlink("/proc/self/exe", ec);
  const auto beside = exe.parent_path() / "assets" / "video-test.mp4";
  // The error of reading the link is tested first, because the file check writes to the same ec.
  if (!ec && std::filesystem::is_regular_file(beside, ec)) return beside;
#ifdef PELU_STUDIO_BUILD_DIR
  // Test builds only: the copy the build made.
  return std::filesystem::path(PELU_STUDIO_BUILD_DIR) / "assets" / "video-test.mp4";
#else
  return beside;
#endif
}

// Waits before it reads, so the first status comes one period after the start. The weak handle
// keeps the loop from holding the studio alive; once the studio is gone, update fails and the
// coroutine ends.
gui::Task<> poll_loop(gui::WeakEntity<Studio> weak, gui::App& app) {
  while (true) {
    co_await app.foreground().timer(kPollEvery);
    if (!weak.update(app, [](Studio& s, Studio::Cx& cx) { s.poll_status(cx); })) co_return;
  }
}

gui::Task<> video_choice(gui::WeakEntity<Studio> weak, gui::App& app,
                         gui::Task<std::optional<std::vector<std::string>>> prompt) {
  std::optional<std::vector<std::string>> chosen = co_await prompt;
  // A cancelled or empty choice leaves the scene and the loaded video as they were.
  if (!chosen || chosen->empty()) co_return;
  const std::string path = chosen->front();
  (void)weak.update(app, [&](Studio& s, Studio::Cx& cx) {
    // The path goes to the host before the scene changes and playback is requested, so that
    // playing concerns the chosen file.
    native::platform_text_hook(s.host.handle.get(), path);
    s.show_scene(StudioScene::Video, cx);
    native::studio_show_scene(s.host.handle.get(), 1);
    native::studio_play_video(s.host.handle.get(), 0);
  });
}

// "mic" or "camera" switched: off when it reads true, on otherwise.
bool switched(const Json& status, const char* key) {
  if (status.is_object()) {
    const auto found = status.find(key);
    if (found != status.end() && found->is_boolean()) return !found->get<bool>();
  }
  return true;
}

}  // namespace

// Both callbacks hold their own copy of the handle, so they work without the StudioHost they were
// built in.
StudioHost host_calls(native::call::HostHandle handle) {
  StudioHost host{handle, {}, {}};
  host.enter_room = [handle](const native::call::RtcCredentials& credentials, std::string_view room,
                             bool synthetic) {
    return native::call::rtc_enter_room(handle, credentials, room, synthetic, synthetic, true,
                                        true);
  };
  host.status = [handle] { return native::call::rtc_status(handle); };
  return host;
}

native::call::RtcCredentials development_credentials(const rtc_auth::RtcCredentials& loaded) {
  native::call::RtcCredentials credentials{loaded.sdk_app_id, loaded.user_id, loaded.user_sig,
                                           loaded.private_map_key, ""};
#ifdef PELU_STUDIO_TEST_CALLS
  if (const char* named = std::getenv("WEXA_RTC_TEST_SIGNALLING")) credentials.signalling = named;
#endif
  return credentials;
}

// Keeps the panel's numbers plain whatever the host sends: 12 gives 12, while -3, 12.7, a string
// or a missing key gives 0.
std::uint64_t status_count(const Json& status, const char* key) {
  if (!status.is_object()) return 0;
  const auto found = status.find(key);
  if (found == status.end() || !found->is_number()) return 0;
  // Tested before the signed case because the JSON library also calls an unsigned number an
  // integer; read as int64, a very large one could come out negative.
  if (found->is_number_unsigned()) return found->get<std::uint64_t>();
  if (found->is_number_integer()) {
    const auto v = found->get<std::int64_t>();
    return v < 0 ? 0 : static_cast<std::uint64_t>(v);
  }
  return 0;  // a fraction
}

// Builds the studio as a local and returns it by value, so the callbacks work on the Studio handed
// to them, or on a weak handle, and do not capture s. The board has to exist before the
// subscription to its statistics.
Studio Studio::make(StudioHost host, Cx& cx) {
  Studio s;
  s.board = cx.new_entity<Board>([](Board::Cx& bcx) { return Board::make(bcx); });
  s.board_stats = cx.template subscribe<BoardStats>(
      s.board, [](Studio& studio, const BoardStats& stats, Cx& c) {
        studio.strokes = stats.strokes;
        studio.points = stats.points;
        studio.build_ms = stats.paint_ms;
        studio.frames = stats.frames;
        c.notify();
      });
  // The host moves in before the hooks below, which take their handle from s.host.
  s.host = std::move(host);
  native::platform_text_hook(s.host.handle.get(), test_video_path().string());
  native::platform_text_hook(s.host.handle.get(), kTestPage);
  s.poll =
      cx.spawn([](gui::WeakEntity<Studio> weak, gui::App& app) { return poll_loop(weak, app); });
  // A variable that is set but empty still replaces the default room; join then judges the name.
  const char* room = std::getenv("WEXA_RTC_TEST_ROOM");
  s.room = room ? room : kDefaultRoom;
  return s;
}

void Studio::poll_status(Cx& cx) {
  // An unchanged status returns before notify, so a quiet call costs no redraw four times a
  // second.
  Json next = host.status ? host.status() : Json();
  if (next == status) return;
  status = std::move(next);
  cx.notify();
}

void Studio::join(bool synthetic, Cx& cx) {
  // Asked for up front because the early returns below change the notice too, and it has to be
  // shown.
  cx.notify();
  // The room name is held to the rule for user ids.
  if (!rtc_auth::valid_user_id(room)) {
    notice = kBadRoomName;
    return;
  }
#ifdef PELU_STUDIO_TEST_CALLS
  auto loaded = rtc_auth::load_credentials();
  if (!loaded) {
    notice = loaded.error();
    return;
  }
  // Cleared before entering, so an empty notice after join means that no failure was reported at
  // once.
  notice.clear();
  if (host.enter_room) {
    if (auto entered = host.enter_room(development_credentials(*loaded), room, synthetic); !entered)
      notice = entered.error();
  }
#else
  (void)synthetic;
  // Release builds carry no development credentials.
  notice = "此版本不支持测试通话";
#endif
}

void Studio::change_room(Cx& cx) {
  if (!host.handle) return;
  // Goes in with the current name and comes back with the edited name or an error. If neither
  // changed, the room and an older notice stay.
  native::call::RoomName named{room, ""};
  native::call::change_room_name(host.handle, named);
  if (named.name != room || !named.error.empty()) {
    room = named.name;
    notice = named.error;
  }
  cx.notify();
}

void Studio::switch_microphone() {
  // Reads the host now instead of the polled copy, so the press reverses the current state even if
  // the button's label is a poll behind.
  const bool on = switched(host.status ? host.status() : Json(), "mic");
  if (host.handle) wexa_rtc_set_microphone(host.handle.get(), on ? 1 : 0);
}

void Studio::switch_camera() {
  const bool on = switched(host.status ? host.status() : Json(), "camera");
  if (host.handle) wexa_rtc_set_camera(host.handle.get(), on ? 1 : 0);
}

void Studio::leave() {
  if (host.handle) wexa_rtc_exit_room(host.handle.get());
}

// Changes the studio's own scene only. Callers that also want the native view to switch call
// native::studio_show_scene themselves.
void Studio::show_scene(StudioScene next, Cx& cx) {
  scene = next;
  cx.notify();
}

void Studio::await_video_choice(gui::Window& window, Cx& cx) {
  auto prompt =
      gui::prompt_for_paths(cx.app(), {true, false, false, "选择 MP4 / MOV 视频"}, &window);
  // Nothing keeps this task, so it is detached to outlive the call; the weak handle lets the
  // studio close while the prompt is open.
  cx.spawn([prompt = std::move(prompt)](gui::WeakEntity<Studio> weak, gui::App& app) mutable {
      return video_choice(weak, app, std::move(prompt));
    }).detach();
}

std::string Studio::status_line() const {
  // A notice hides the host's status text until a join or a room change replaces it.
  if (!notice.empty()) return notice;
  if (status.is_object()) {
    const auto found = status.find("status");
    if (found != status.end() && found->is_string()) return found->get<std::string>();
  }
  return "未加入通话";
}

std::string Studio::statistics_line() const {
  return "到腾讯云 RTT " + std::to_string(status_count(status, "rtt")) + " ms · 视频发送 / 接收 " +
         std::to_string(status_count(status, "txVideo")) + " / " +
         std::to_string(status_count(status, "rxVideo")) + " kbps · 接收丢包 " +
         std::to_string(status_count(status, "downLoss")) + "%";
}

std::string Studio::scene_status_line(std::string_view board_status) const {
  const auto key = [&](const char* name) -> const Json* {
    if (!status.is_object()) return nullptr;
    const auto found = status.find(name);
    return found == status.end() ? nullptr : &*found;
  };
  switch (scene) {
    case StudioScene::Pdf:
      return std::string(board_status);
    case StudioScene::Video:
      // An error wins over "videoReady", whatever its value: the key being present is enough.
      if (const Json* error = key("videoError"))
        return "视频无法播放（" + error->dump() + "），请换一个 MP4 / MOV 文件";
      if (const Json* ready = key("videoReady"); ready && ready->is_boolean() && ready->get<bool>())
        return "原生播放器 · 使用画面下方控制条";
      return "视频加载中…";
    case StudioScene::Web:
      if (const Json* web = key("webStatus"); web && web->is_string())
        return web->get<std::string>();
      return "网页待加载";
  }
  return "";
}

}  // namespace studio
