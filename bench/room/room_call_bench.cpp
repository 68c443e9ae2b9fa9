// The class call's readiness in a network namespace of this process (run as root), over the
// local classroom service's own Janus: from the two room views' first render to both calls
// connected (both engines in the room), against two bare media sessions joining a room of the
// same kind with the service's grants, in the same run. Then screen sharing with twenty windows
// open on a private X server: the teacher's picker from the click on "share-screen" until drawn
// with its thumbnails, against the call host's own listing of them, with the UI thread's longest
// turn meanwhile; and from picking a window until the student's classroom paints its picture,
// against the same share between the two bare sessions.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <mutex>
#include <stdexcept>
#include <thread>
#include <vector>

#include "call/tracing_sdk.hpp"
#include "core/checks/live_parts.hpp"
#include "core/control/dev_login.hpp"
#include "core/control/media/credentials.hpp"
#include "desktop/app/assets.hpp"
#include "desktop/gui/app/context_impl.hpp"
#include "desktop/gui/testing/test_driver.hpp"
#include "desktop/gui/testing/tree_dump.hpp"
#include "desktop/native/call/entries.hpp"
#include "desktop/native/call/webrtc/engine/webrtc_call_sdk.hpp"
#include "desktop/native/call/webrtc/screen_source.hpp"
#include "desktop/native/call/webrtc/x11_capture.hpp"
#include "desktop/room/room_rules.hpp"
#include "desktop/room/room_view.hpp"
#include "goal.hpp"
#include "janus/janus_child.hpp"
#include "local_service.hpp"
#include "reference.hpp"
#include "support/call/media_namespace.hpp"
#include "support/call/x_server.hpp"
#include "support/local_class.hpp"

namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;
using base::json::Json;
using call_session::MediaSession;
constexpr int kRounds = 3;
constexpr int kWindows = 20;
std::vector<double> grant_ms;        // each grant request of the bare joins
std::vector<double> mute_ms;         // the teacher's "action-audio" until its tile shows "mic-off"
std::vector<double> picker_ms;       // "share-screen" until the picker shows every thumbnail
std::vector<double> host_list_ms;    // the teacher's call host listing the same sources
std::vector<double> ui_turn_ms;      // the UI thread's longest turn while the picker opened
std::vector<double> share_frame_ms;  // a picked window until the student paints its picture
std::vector<double> host_share_ms;   // the same share between two bare sessions
std::vector<double> views_seen_ms;   // until both room views' own polls show their calls connected
std::vector<double> bare_seen_ms;    // until both bare sessions' polls show theirs

double ms(Clock::duration d) {
  return std::chrono::duration<double, std::milli>(d).count();
}

// Every call engine the sessions make, in order, each stamping when it entered its room; held
// weakly, so that each goes with its call.
std::mutex engines_lock;
std::vector<std::weak_ptr<bench_call::TracingSdk>> engines;

std::size_t engine_count() {
  const std::lock_guard guard(engines_lock);
  return engines.size();
}

// From `from` to the moment the last of the engines made since `first` entered its room: both
// calls connected, however late the sessions' status polls come to show it.
double entered_ms(std::size_t first, Clock::time_point from) {
  const std::lock_guard guard(engines_lock);
  std::int64_t last = 0;
  std::size_t entered = 0;
  for (std::size_t i = first; i < engines.size(); ++i) {
    const auto engine = engines[i].lock();
    const std::int64_t at = engine ? engine->stamps.entered_at_us.load() : 0;
    if (at == 0) continue;
    ++entered;
    last = std::max(last, at);
  }
  if (entered < 2) throw std::runtime_error("the calls did not report entering their room");
  const std::int64_t from_us =
      std::chrono::duration_cast<std::chrono::microseconds>(from.time_since_epoch()).count();
  return static_cast<double>(last - from_us) / 1000.0;
}

double median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

gui::Entity<MediaSession> new_session(gui::App& app) {
  return app.new_entity<MediaSession>([](MediaSession::Cx& cx) {
    call_session::MediaServices services;
    services.beep = [] {};
    services.record = [](std::string_view, Json) {};
    return MediaSession(cx, std::move(services));
  });
}

// The first window the call host offers, as the picker and the session index it.
std::optional<std::uint32_t> first_window(const call_session::ScreenSources& listed) {
  for (std::uint32_t i = 0; i < listed.sources.size(); ++i)
    if (listed.sources[i].window) return i;
  return std::nullopt;
}

// Steps the manual clock at the status poll's pace until done; the time it took.
double run_until(gui::App& app, const std::function<bool()>& done, Clock::time_point from) {
  const auto deadline = Clock::now() + 40s;
  while (Clock::now() < deadline) {
    app.advance_clock(16ms);
    app.run_until_idle();
    if (done()) return ms(Clock::now() - from);
    std::this_thread::sleep_for(2ms);
  }
  throw std::runtime_error("the call did not connect within 40 s");
}

// Two room views of one new lesson: first render to both calls connected.
double room_views(gui::App& app, testing_support::LocalService& service) {
  const std::size_t first_engine = engine_count();
  std::vector<control::ControlClient> clients;
  for (const char* role : {"teacher", "student"}) {
    clients.push_back(*control::ControlClient::create(service.address()));
    if (!control::dev_login(clients.back(), role)) throw std::runtime_error("no sign-in");
  }
  const auto setup = testing_support::make_local_class(clients[0], clients[1], "直播课堂");
  if (!setup) throw std::runtime_error(setup.error());
  const checks::LiveParts live = checks::loopback_parts();
  std::vector<gui::Entity<room::RoomView>> views;
  std::vector<gui::Entity<MediaSession>> sessions;
  std::vector<gui::WindowHandle<room::RoomView>> windows;
  for (int i = 0; i < 2; ++i) {
    auto joined = control::room::RoomClient::join(
        live.open, clients[i],
        {setup->tenant, setup->lesson_id, i == 0, base::Uuid::new_v4().to_string(), false, false});
    if (!joined) throw std::runtime_error(joined.error());
    sessions.push_back(new_session(app));
    room::RoomServices services;
    services.keep_awake = [](bool) {};
    services.record = [](std::string_view, Json) {};
    services.arguments = std::vector<std::string>{std::string(room::kMediaSmokeArgument)};
    services.device_check_env = std::optional<std::string>("0");
    services.recording.folder = std::optional<std::filesystem::path>();
    gui::WindowOptions o;
    o.size = {1300, 900};
    windows.push_back(app.open_window<room::RoomView>(o, [&](gui::Window&, gui::App& a) {
      views.push_back(a.new_entity<room::RoomView>([&](room::RoomView::Cx& cx) {
        return room::RoomView::make(std::move(*joined), "课", setup->course_id, sessions[i], cx,
                                    std::move(services));
      }));
      return views.back();
    }));
  }
  room::RoomView::link_loopback_peer(views[0], views[1], app);
  // The windows' first frames are already asked for: they draw in the first step, as they would
  // in the program (a frame drawn here by hand came on top of them).
  const auto start = Clock::now();
  views_seen_ms.push_back(run_until(
      app,
      [&] {
        for (int i = 0; i < 2; ++i)
          if (!app.read(views[i]).call_is_ours(app) || app.read(sessions[i]).phase() != 2)
            return false;
        return true;
      },
      start));
  const double took = entered_ms(first_engine, start);
  {
    // In the call: the teacher mutes the student from the student's tile (tile 1), a room command,
    // the commit and both room states later drawn as "mic-off".
    gui::TestDriver teacher(app, windows[0]);
    const auto student_tile = [&] { return gui::block_in_dump(teacher.dump(), "camera[1]"); };
    const auto shows = [&](bool muted) {
      return [&, muted] {
        teacher.draw();
        const std::string tile = student_tile();
        return !tile.empty() && (tile.find("#mic-off") != std::string::npos) == muted;
      };
    };
    try {
      // The teacher's board puts the pictures up on joining: the column lists them on request.
      (void)run_until(
          app,
          [&] {
            teacher.draw();
            return teacher.bounds(gui::ElementId("toggle-video-strip")).has_value();
          },
          Clock::now());
      (void)teacher.click(gui::ElementId("toggle-video-strip"));
      (void)run_until(app, shows(false), Clock::now());
      const auto at = teacher.bounds(gui::ElementId(gui::SharedString("camera"), 1));
      if (at) {
        teacher.mouse_move({at->origin.x + 50, at->origin.y + 40});
        teacher.draw();
        const auto pressed = Clock::now();
        if (teacher.click(gui::ElementId("action-audio")))
          mute_ms.push_back(run_until(app, shows(true), pressed));
      }
    } catch (const std::runtime_error&) {
      // The tile never showed the change within the limit: no figure this round.
    }
  }
  {
    gui::TestDriver teacher(app, windows[0]);
    gui::TestDriver student(app, windows[1]);
    try {
      // The host's own listing of what the picker will show.
      const auto backend = app.read(sessions[0]).call->backend;
      const auto asked = Clock::now();
      const call_session::ScreenSources listed = backend->screen_sources();
      host_list_ms.push_back(ms(Clock::now() - asked));
      std::size_t thumbnails = 0;
      for (const auto& source : listed.sources) thumbnails += source.thumbnail ? 1 : 0;

      // The UI thread only: its turns are timed, the listing runs beside them.
      double longest = 0;
      const auto turn = [&](const std::function<void()>& work) {
        const auto began = Clock::now();
        work();
        longest = std::max(longest, ms(Clock::now() - began));
      };
      // The pointer rests on the button first, as a hand's does before it clicks: the hover's
      // frame is not the click's.
      const auto button = teacher.bounds(gui::ElementId("share-screen"));
      if (button) {
        teacher.mouse_move(button->center());
        teacher.draw();
        app.run_until_parked();
      }
      const auto pressed = Clock::now();
      bool clicked = false;
      turn([&] {
        if (button) {
          teacher.mouse_down(button->center());
          teacher.mouse_up(button->center());
        }
        clicked = button.has_value();
      });
      const auto deadline = Clock::now() + 20s;
      bool drawn = false;
      while (clicked && !drawn && Clock::now() < deadline) {
        turn([&] {
          app.run_until_parked();
          teacher.draw();
        });
        const auto& held = app.read(sessions[0]).screen_sources;
        if (held && held->sources.size() == listed.sources.size()) {
          const std::string picker = gui::block_in_dump(teacher.dump(), "screen-sources");
          std::size_t images = 0;
          // A thumbnail is drawn as a canvas in its dark area.
          for (auto at = picker.find("canvas ["); at != std::string::npos;
               at = picker.find("canvas [", at + 1))
            ++images;
          drawn = images >= thumbnails;
        }
        if (!drawn) std::this_thread::sleep_for(1ms);
      }
      if (!drawn) {
        const auto& held = app.read(sessions[0]).screen_sources;
        std::fprintf(stderr,
                     "room_call_bench: picker not drawn (clicked %d, listed %zu, held %zu, "
                     "thumbnails %zu)\n%s\n",
                     clicked ? 1 : 0, listed.sources.size(), held ? held->sources.size() : 0,
                     thumbnails,
                     gui::block_in_dump(teacher.dump(), "screen-picker").substr(0, 3000).c_str());
      }
      if (drawn) {
        picker_ms.push_back(ms(Clock::now() - pressed));
        ui_turn_ms.push_back(longest);
        // The host's listing again after it, so that its own spread on a busy machine shows in
        // the peer's median too; the same sources in the same order.
        const auto again = Clock::now();
        (void)backend->screen_sources();
        host_list_ms.push_back(ms(Clock::now() - again));
      }
      const auto window = first_window(listed);
      if (drawn && window) {
        const auto picked = Clock::now();
        if (teacher.click(gui::ElementId("screen-source", *window))) {
          share_frame_ms.push_back(run_until(
              app,
              [&] {
                student.draw();
                const std::string remote = gui::block_in_dump(student.dump(), "remote-share");
                return app.read(sessions[1]).remote_screen &&
                       remote.find("canvas") != std::string::npos &&
                       remote.find("正在接收共享画面…") == std::string::npos;
              },
              picked));
        }
        app.update(sessions[0],
                   [](MediaSession& m, MediaSession::Cx& cx) { m.stop_screen_share(cx); });
        (void)run_until(
            app, [&] { return !app.read(sessions[1]).remote_screen; }, Clock::now());
      }
    } catch (const std::runtime_error&) {
      // No picture within the limit: no figure this round.
    }
  }
  for (auto& v : views)
    v.update(app, [](room::RoomView& r, room::RoomView::Cx& cx) { r.leave_room(cx); });
  (void)run_until(
      app, [&] { return app.read(sessions[0]).phase() != 2 && app.read(sessions[1]).phase() != 2; },
      Clock::now());
  for (auto w : windows) app.close_window(w);
  app.run_until_idle();
  return took;
}

// Two bare media sessions joining a room of the same kind with grants of the service.
double bare_hosts(gui::App& app, testing_support::LocalService& service, int round) {
  const std::size_t first_engine = engine_count();
  const std::string session = base::Uuid::new_v4().to_string();
  const std::string room_id = "room_bench_" + std::to_string(round);
  struct Party {
    std::string role, participant, vendor;
    gui::Entity<MediaSession> media;
    call_session::CallCredentials credentials;
  };
  // The development identities' user ids, which their grants name as the participants.
  std::vector<Party> parties{
      {"teacher", "0d5e7a4c-1f2b-4a3c-8d9e-6b7a5c4d3e21", "u_bench_t" + std::to_string(round)},
      {"student", "9a8b7c6d-5e4f-4a3b-9c2d-1e0f9a8b7c6d", "u_bench_s" + std::to_string(round)}};
  const Json plan{
      {"provider", "trtc"},
      {"mediaEpoch", "2"},
      {"providerRoomId", room_id},
      {"bindings",
       Json::array(
           {{{"participantId", parties[0].participant}, {"vendorUserId", parties[0].vendor}},
            {{"participantId", parties[1].participant}, {"vendorUserId", parties[1].vendor}}})}};
  for (Party& p : parties) {
    auto client = control::ControlClient::create(service.address());
    if (!client || !control::dev_login(*client, p.role)) throw std::runtime_error("no sign-in");
    service.set_classroom(Json{{"vendorUserId", p.vendor}, {"providerRoomId", room_id}});
    const control::room::RoomHandle handle{nullptr, *client,       service.tenant(),
                                           session, "c-" + p.role, "l-1"};
    const auto asked = Clock::now();
    auto checked = control::media::credentials(handle, plan, p.participant);
    grant_ms.push_back(ms(Clock::now() - asked));
    if (!checked) throw std::runtime_error("grant: " + checked.error());
    p.credentials = {checked->grant.vendor_user_id,  checked->grant.token,
                     checked->grant.private_map_key, checked->checked.app_id,
                     checked->server.signalling,     checked->server.feed_main,
                     checked->server.feed_screen,    checked->server.feed_key};
    p.media = new_session(app);
  }
  service.set_classroom();
  const auto start = Clock::now();
  std::intptr_t window = 1;
  for (Party& p : parties) {
    const auto joined = app.update(p.media, [&](MediaSession& s, MediaSession::Cx& cx) {
      s.room = room_id;
      return s.join(session, p.credentials, std::nullopt, true, true, true, true, window++, cx);
    });
    if (!joined) throw std::runtime_error("join: " + joined.error());
  }
  bare_seen_ms.push_back(run_until(
      app,
      [&] {
        return app.read(parties[0].media).phase() == 2 && app.read(parties[1].media).phase() == 2;
      },
      start));
  const double took = entered_ms(first_engine, start);
  try {
    // The host's own share: its first window, until the other session holds a picture of it.
    const auto backend = app.read(parties[0].media).call->backend;
    if (const auto shared = first_window(backend->screen_sources())) {
      const auto picked = Clock::now();
      if (backend->set_screen_share(*shared)) {
        host_share_ms.push_back(run_until(
            app, [&] { return app.read(parties[1].media).remote_screen.has_value(); }, picked));
        backend->stop_screen_share();
        (void)run_until(
            app, [&] { return !app.read(parties[1].media).remote_screen; }, Clock::now());
      }
    }
  } catch (const std::runtime_error&) {
    // No picture within the limit: no figure this round.
  }
  for (Party& p : parties)
    app.update(p.media,
               [](MediaSession& s, MediaSession::Cx& cx) { s.leave(__FILE__, __LINE__, cx); });
  (void)run_until(
      app,
      [&] {
        return app.read(parties[0].media).phase() != 2 && app.read(parties[1].media).phase() != 2;
      },
      Clock::now());
  return took;
}

}  // namespace

int main() {
  std::string why;
  if (!janus_child::installed()) {
    std::printf("room_call_bench: janus is not installed\n");
    bench::print_goal("room_call_ready_vs_call_join", 1e9, 1.5, true);
    return 0;
  }
  if (!testing_support::make_media_namespace(&why)) {
    std::printf("room_call_bench: %s\n", why.c_str());
    bench::print_goal("room_call_ready_vs_call_join", 1e9, 1.5, true);
    return 0;
  }
  ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
  // Twenty windows of other programs to share; the synthetic calls share real screens. The
  // server outlives every call host.
  testing_support::XServer x("1920x1080x24");
  if (!x.ready()) {
    std::fprintf(stderr, "room_call_bench: Xvfb did not start\n");
    return 1;
  }
  ::setenv("DISPLAY", x.name().c_str(), 1);
  ::setenv("WEXA_MEDIA_SCREEN_CAPTURE", "1", 1);
  native::call::webrtc::use_x11_capture(x.name());
  for (int i = 0; i < kWindows; ++i)
    x.window("窗口 " + std::to_string(i + 1), 40 + (i % 5) * 360, 40 + (i / 5) * 250, 320, 200,
             0x204060u + static_cast<std::uint32_t>(i) * 0x060402u, 4242);
  try {
    testing_support::LocalService service(
        std::vector<std::string>{"--media-address", testing_support::kMediaAddress,
                                 "--media-interface", testing_support::kMediaInterface});
    native::call::set_sdk_factory([] {
      auto engine = std::make_shared<bench_call::TracingSdk>(
          std::make_shared<native::call::webrtc::engine::WebRtcCallSdk>(
              native::call::webrtc::engine::Options{}));
      const std::lock_guard guard(engines_lock);
      engines.push_back(engine);
      return engine;
    });
    native::call::webrtc::engine::WebRtcCallSdk::prepare_in_background();
    gui::App app({.manual_clock = true});
    app.set_assets(app::assets());
    std::vector<double> views, bare;
    for (int round = 0; round < kRounds; ++round) {
      bare.push_back(bare_hosts(app, service, round));
      views.push_back(room_views(app, service));
    }
    std::printf(
        "two room views, first render to both calls connected: median %.1f ms; two bare "
        "media sessions joining: median %.1f ms (of %d)\n",
        median(views), median(bare), kRounds);
    // The same as each side's status poll shows it. This bench steps that poll with its manual
    // clock only once the UI thread and the pool are quiet, so windows drawing their frames see
    // it far later than the program's poll, which runs every 16 ms whatever the frames do.
    std::printf(
        "the same until the sessions' own polls showed it: views median %.1f ms, bare "
        "median %.1f ms\n",
        median(views_seen_ms), median(bare_seen_ms));
    std::printf("one grant request (the service makes the Janus room): median %.1f ms\n",
                median(grant_ms));
    bench::print_goal("room_call_ready_vs_call_join", median(views) / median(bare), 1.5, true);
    // Missing figures (no tile, no press) count as missed.
    if (!mute_ms.empty())
      std::printf("mute seen in the teacher's tile: median %.1f ms of %zu\n", median(mute_ms),
                  mute_ms.size());
    bench::print_goal("mute_seen_ms", mute_ms.empty() ? 1e9 : median(mute_ms), 1000, true);
    const auto figure = [](const std::vector<double>& v) { return v.empty() ? 1e9 : median(v); };
    std::printf(
        "screen picker with %d windows: median %.1f ms; the host's own listing: median %.1f ms; "
        "longest UI turn: median %.1f ms\n",
        kWindows, figure(picker_ms), figure(host_list_ms), figure(ui_turn_ms));
    std::printf(
        "a picked window until the student paints it: median %.1f ms; between two bare "
        "sessions: median %.1f ms\n",
        figure(share_frame_ms), figure(host_share_ms));
    bench::print_goal(
        "screen_picker_open_vs_sources",
        picker_ms.empty() || host_list_ms.empty() ? 1e9 : median(picker_ms) / median(host_list_ms),
        1.2, true);
    // Against the host's listing done straight on the UI thread: 135 ms today at load 20.
    bench::print_vs_reference("screen_picker_ui_stall_ms", figure(ui_turn_ms), 16.7,
                              bench::kOnThread, figure(host_list_ms), 135);
    bench::print_goal("screen_share_first_frame_vs_host",
                      share_frame_ms.empty() || host_share_ms.empty()
                          ? 1e9
                          : median(share_frame_ms) / median(host_share_ms),
                      1.2, true);
    native::call::webrtc::set_screen_source_factory({});
    native::call::set_sdk_factory({});
  } catch (const std::exception& e) {
    std::fprintf(stderr, "room_call_bench: %s\n", e.what());
    return 1;
  }
  return 0;
}
