// Opens one lesson of the classroom service at WEXA_CLASSROOM_URL (as scripts/run prints it) in
// two live room windows, the development teacher's on the left and the development student's on
// the right, so a class can be held by hand. With --chat each side says hello once both are in.
// With --call-events the class's events and live packets go over the call, as between two
// machines, instead of straight from one room to the other.
#include <cstdio>
#include <cstdlib>
#include <string>

#include "core/control/dev_login.hpp"
#include "core/realtime/room_link/room_link.hpp"
#include "desktop/app/assets.hpp"
#include "desktop/gui/app/context_impl.hpp"
#include "desktop/native/call/entries.hpp"
#include "desktop/native/wexa.h"
#include "desktop/room/room_view.hpp"
#include "support/local_class.hpp"
#ifdef PELU_CALL_WEBRTC
#include "desktop/native/call/webrtc/engine/webrtc_call_sdk.hpp"
#include "desktop/native/call/webrtc/x11_capture.hpp"
#endif

namespace {

using room::RoomView;

struct Side {
  const char* role;
  std::optional<control::ControlClient> client;
  gui::Entity<call_session::MediaSession> media;
  gui::Entity<RoomView> view;
};

void say(gui::App& app, const gui::Entity<RoomView>& view, const std::string& text) {
  view.update(app, [&](RoomView& v, RoomView::Cx& cx) {
    cx.update(v.chat_input, [&](workspace::input::TextInput& t,
                                workspace::input::TextInput::Cx& c) { t.set_text(text, c); });
    v.send_chat(cx);
  });
}

int run(bool chat, bool call_events) {
  const char* url = std::getenv("WEXA_CLASSROOM_URL");
  if (url == nullptr || *url == '\0') {
    std::fprintf(stderr, "two-room-windows: set WEXA_CLASSROOM_URL to the classroom service\n");
    return 2;
  }
  Side teacher{"teacher"}, student{"student"};
  for (Side* side : {&teacher, &student}) {
    auto client = control::ControlClient::create(url);
    if (!client || !control::dev_login(*client, side->role)) {
      std::fprintf(stderr, "two-room-windows: the %s cannot sign in at %s\n", side->role, url);
      return 1;
    }
    side->client.emplace(std::move(*client));
  }
  const auto setup =
      testing_support::make_local_class(*teacher.client, *student.client, "直播课堂");
  if (!setup) {
    std::fprintf(stderr, "two-room-windows: %s\n", setup.error().c_str());
    return 1;
  }
  gui::App app;
  app.set_assets(app::assets());
  const auto open = realtime::room_link::opener();
  float left = 0;
  for (auto [side, opens] : {std::pair{&teacher, true}, std::pair{&student, false}}) {
    auto joined = control::room::RoomClient::join(
        open, *side->client,
        {setup->tenant, setup->lesson_id, opens, base::Uuid::new_v4().to_string(), false, false});
    if (!joined) {
      std::fprintf(stderr, "two-room-windows: the %s cannot join: %s\n", side->role,
                   joined.error().c_str());
      return 1;
    }
    side->media = app.new_entity<call_session::MediaSession>(
        [](call_session::MediaSession::Cx& cx) { return call_session::MediaSession(cx); });
    gui::WindowOptions o;
    o.bounds = gui::Bounds{{left, 0}, {1100, 760}};
    o.title = std::string(opens ? "老师" : "学生") + " · 直播课 · PeluClass";
    left += 1110;
    (void)app.open_window<RoomView>(o, [&](gui::Window&, gui::App& a) {
      side->view = a.new_entity<RoomView>([&](RoomView::Cx& cx) {
        return RoomView::make(std::move(*joined), "直播课", setup->course_id, side->media, cx);
      });
      return side->view;
    });
  }
  // The two rooms' realtime traffic goes straight from one to the other, inside this process.
  if (!call_events) RoomView::link_loopback_peer(teacher.view, student.view, app);
  std::printf("two-room-windows: lesson %s of %s open for the teacher and the student\n",
              setup->lesson_id.c_str(), url);
  std::fflush(stdout);
  gui::Task<void> greet;
  if (chat) {
    greet = app.foreground().spawn([&app, &teacher, &student]() -> gui::Task<void> {
      while (!app.read(teacher.view).state.joined || !app.read(student.view).state.joined)
        co_await app.foreground().timer(std::chrono::milliseconds(200));
      say(app, teacher.view, "同学们好，今天学习声调。");
      co_await app.foreground().timer(std::chrono::seconds(2));
      say(app, student.view, "老师好！");
    });
  }
  return app.run();
}

}  // namespace

int main(int argc, char** argv) {
  // The call engine, as the client program puts it under the call host.
  native::call::set_window_probe(
      [](std::intptr_t window) { return wexa_window_is_visible(window) == 1; });
#ifdef PELU_CALL_WEBRTC
  native::call::webrtc::use_x11_capture("");
  native::call::set_sdk_factory([]() -> std::shared_ptr<native::call::CallSdk> {
    if (!native::call::webrtc::engine::WebRtcCallSdk::available()) return nullptr;
    return std::make_shared<native::call::webrtc::engine::WebRtcCallSdk>(
        native::call::webrtc::engine::Options{});
  });
#endif
  bool chat = false;
  bool call_events = false;
  for (int i = 1; i < argc; ++i) {
    chat |= std::string(argv[i]) == "--chat";
    call_events |= std::string(argv[i]) == "--call-events";
  }
  return run(chat, call_events);
}
