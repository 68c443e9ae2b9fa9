// peluclass: the desktop client.
#include <cstdio>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "desktop/app/entry.hpp"
#include "desktop/app/root_view.hpp"
#include "desktop/app/watchdogs.hpp"
#include "desktop/check_support/failure.hpp"
#include "desktop/classroom/classroom_view.hpp"
#include "desktop/classroom_check/smoke.hpp"
#include "desktop/native/call/entries.hpp"
#include "desktop/native/wexa.h"
#include "desktop/native/window_handle.hpp"
#include "desktop/product/check/media_check.hpp"
#include "desktop/product/check/runners.hpp"
#include "desktop/product/class_end_check/class_end_check.hpp"
#include "desktop/product/family_check/family_check.hpp"
#include "desktop/product/product_root.hpp"
#include "desktop/product/quick_check/run.hpp"
#include "desktop/room/room_rules.hpp"
#include "desktop/scene/checks/scene_smoke.hpp"
#include "desktop/scene/courseware_check/courseware_run.hpp"
#include "desktop/scene/text/text_ui_check.hpp"
#include "desktop/scene/video_checks/video_smoke.hpp"
#include "desktop/scene_checks/scene_rtc_smoke.hpp"
#include "desktop/studio/rtc_smoke.hpp"
#include "desktop/studio/studio.hpp"
#ifdef PELU_CALL_WEBRTC
#include "desktop/native/call/webrtc/engine/webrtc_call_sdk.hpp"
#include "desktop/native/call/webrtc/x11_capture.hpp"
#endif

// Installs the makers of the main window's content, the window probe and, with PELU_CALL_WEBRTC,
// the call engine, then hands the command line to app::main, whose result is the exit status. The
// order matters: app::main comes last, so anything registered after it would come too late. A
// starter gets the arguments, the window and the app and answers a view, or nullopt when it has
// none to show. The check starters receive the shell's exit as a value, so the views they open
// need not know the shell.
int main(int argc, char** argv) {
  // The views above the shell that make the main window's content. The board's text check sits
  // above the shell too: the program hands it the shell's exits.
  app::set_content_starter(
      app::RootContent::TextCheck,
      [](const app::Arguments&, gui::Window& window, gui::App& a) -> std::optional<gui::AnyView> {
        // The first lambda calls app::end_process() when the check ends, not when it starts, so it
        // uses whatever exit the shell offers at that moment. Neither lambda captures anything, so
        // they hold no reference to this starter's arguments.
        return scene::text::start_board_check(
            window, a,
            {[](std::string_view line, int code) { app::end_process()(line, code); },
             [](gui::App& running) { app::smoke_timeout_watchdog(running); }});
      });
  // The board scene checks on a bare board, ended through the shell's exit.
  app::set_content_starter(
      app::RootContent::SceneImportChecks,
      [](const app::Arguments&, gui::Window& window, gui::App& a) -> std::optional<gui::AnyView> {
        return scene::checks::start_scene_smoke(window, a, app::end_process());
      });
  app::set_content_starter(
      app::RootContent::SceneRtcCheck,
      [](const app::Arguments&, gui::Window& window, gui::App& a) -> std::optional<gui::AnyView> {
        return scene_checks::start_scene_rtc_smoke(window, a, app::end_process());
      });
  app::set_content_starter(app::RootContent::CoursewareCheck,
                           [](const app::Arguments& arguments, gui::Window& window,
                              gui::App& a) -> std::optional<gui::AnyView> {
                             const auto folder = app::read_start_flags(arguments).courseware_check;
                             // The folder comes from the start flags. Without one there is nothing
                             // to open, and nullopt tells the caller that no view was made; the
                             // dereference of folder below relies on this return.
                             if (!folder) return std::nullopt;
                             return scene::courseware_check::start_courseware_check(
                                 window, a, *folder, app::end_process());
                           });
  app::set_content_starter(
      app::RootContent::VideoObjectCheck,
      [](const app::Arguments&, gui::Window& window, gui::App& a) -> std::optional<gui::AnyView> {
        return scene::video_checks::start_video_smoke(window, a, app::end_process());
      });
  app::set_content_starter(
      app::RootContent::ClassroomCheck,
      [](const app::Arguments&, gui::Window& window, gui::App& a) -> std::optional<gui::AnyView> {
        return classroom_check::open_window(window, a, app::end_process());
      });
  // The studio over the window's own call host; "--smoke" runs its board's steps.
  app::set_content_starter(
      app::RootContent::Studio,
      [](const app::Arguments& arguments, gui::Window& window,
         gui::App& a) -> std::optional<gui::AnyView> {
        const bool smoke = app::has_argument(arguments, "--smoke");
        // The call host is made from this window's native handle, so the window must already
        // exist. Its ownership moves into the studio below, and host must not be used after that.
        auto host =
            studio::host_calls(native::call::rtc_create_host(native::window_native_handle(window)));
        auto opened = studio::open_studio(window, a, std::move(host), smoke);
        const gui::Entity<studio::Board> board = a.read(opened).board;
        // The board's lines go to stderr exactly as given, with no newline added. fwrite takes the
        // length because a string_view need not end in NUL, and the flush puts each line out
        // before the next step can end the process.
        a.update(board, [](studio::Board& b, studio::Board::Cx&) {
          b.write_line = [](std::string_view line) {
            std::fwrite(line.data(), 1, line.size(), stderr);
            std::fflush(stderr);
          };
        });
        const bool rtc = app::has_argument(arguments, "--rtc-smoke");
        // Both flags share one driver, and state->rtc tells the report which was asked for. If
        // both are given, --rtc-smoke wins, since rtc is then true.
        if (rtc || app::has_argument(arguments, "--embed-smoke")) {
          // State and environment are shared pointers because the driver's callback runs after
          // this starter has returned, and each run must see what the earlier ones left in the
          // state.
          auto state = std::make_shared<studio::RtcSmokeState>();
          state->rtc = rtc;
          // Starts the clock at now, so that the time since the last line is not counted from a
          // default value.
          state->last_line = a.foreground().now();
          auto env = std::make_shared<studio::RtcSmokeEnv>(studio::rtc_smoke_env(a.read(opened)));
          app::media_check_driver(
              a, window.handle(), [opened, state, env](gui::Window&, gui::App& running) {
                return running.update(opened, [&](studio::Studio& s, studio::Studio::Cx& cx) {
                  return studio::report_rtc_smoke(s, *state, *env, cx);
                });
              });
        }
        if (smoke) {
          // The callback holds the board's entity and passes on the step number it is given; the
          // board decides what each step does. This is separate from the driver above, so --smoke
          // may be combined with either of its flags.
          app::run_smoke_steps(
              a, window.handle(), [board](gui::Window&, gui::App& running, std::uint8_t step) {
                return running.update(board, [&](studio::Board& b, studio::Board::Cx& cx) {
                  return b.run_smoke_step(step, running, cx);
                });
              });
        }
        return gui::AnyView(opened);
      });
  // The parameter app does not get in the way of app::has_argument: before "::" only namespaces,
  // types and templates are looked up. A plain app below is the gui::App.
  app::set_content_starter(app::RootContent::Product, [](const app::Arguments& arguments,
                                                         gui::Window& window, gui::App& app) {
    auto root = app.new_entity<product::ProductRoot>(
        [&](product::ProductRoot::Cx& cx) { return product::ProductRoot::make(arguments, cx); });
    // The two-process media check, at most once however often the content is built.
    static bool media_check_started = false;
    if (app::has_argument(arguments, room::kMediaSmokeArgument) && !media_check_started) {
      // Set before the check starts, so a content build that happens while it is starting already
      // finds the flag up.
      media_check_started = true;
      product::check::run_classroom_media_check(app, window.handle(), root,
                                                check_support::end_process());
    }
    product::check::start_product_checks(arguments, window.handle(), root, app,
                                         product::quick_check::run_quick_class_check);
    if (app::has_argument(arguments, "--family-ui-smoke"))
      product::family_check::run(app, window.handle(), root);
    if (app::has_argument(arguments, product::class_end_check::kArgument))
      product::class_end_check::run(app, window.handle(), root);
    // This lambda declares no return type, so the optional is spelled out; returning a bare
    // AnyView would make the deduced type differ from the other starters.
    return std::optional<gui::AnyView>(gui::AnyView(root));
  });
  // The call hosts' engine (a host without one reports "SDK_MISSING") and their window probe.
  native::call::set_window_probe(
      [](std::intptr_t window) { return wexa_window_is_visible(window) == 1; });
#ifdef PELU_CALL_WEBRTC
  // The engine sits above the call host, so the program puts the two together.
  native::call::webrtc::use_x11_capture("");  // screens and windows of $DISPLAY
  native::call::set_sdk_factory([]() -> std::shared_ptr<native::call::CallSdk> {
    // A null answer means that no engine can be had here. Otherwise each call makes a new SDK
    // object with default options.
    if (!native::call::webrtc::engine::WebRtcCallSdk::available()) return nullptr;
    return std::make_shared<native::call::webrtc::engine::WebRtcCallSdk>(
        native::call::webrtc::engine::Options{});
  });
  // The certificate takes up to a second to make: the running copy makes it before any join.
  app::set_start_preparation(
      [] { native::call::webrtc::engine::WebRtcCallSdk::prepare_in_background(); });
#endif
  // Copies the arguments, program name included, into strings; the range stops before argv's
  // closing null pointer.
  return app::main(std::vector<std::string>(argv, argv + argc));
}
