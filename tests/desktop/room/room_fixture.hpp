#pragma once
// A room view as the root of a real offscreen window on the manual clock: its room over the
// scripted realtime link, its call over the media session's scripted backend, its grants from a
// table the test fills, and every diagnostics record and keep-awake call kept.
#include <deque>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "call_session/scripted_backend.hpp"
#include "core/base/json.hpp"
#include "desktop/app/assets.hpp"
#include "desktop/gui/app/context_impl.hpp"
#include "desktop/gui/testing/test_driver.hpp"
#include "desktop/room/room_view.hpp"
#include "support/fake_realtime.hpp"
#include "support/room_client_probe.hpp"

namespace room::testing {

using namespace std::chrono_literals;
using base::json::Json;

inline model::service::Grant grant(std::string protection = "advanced") {
  model::service::Grant g;
  g.provider = "trtc";
  g.app_id = "1400000001";
  g.vendor_user_id = "u1";
  g.provider_room_id = "r-1";
  g.token = "token-secret";
  g.private_map_key = "key-1";
  g.room_protection = std::move(protection);
  return g;
}

inline GrantAnswer offer(std::chrono::nanoseconds remaining, std::string protection = "advanced") {
  return GrantOffer{grant(std::move(protection)), remaining};
}

// A teacher in a two-seat class, bound in an active plan.
inline control::room::RoomState class_state() {
  control::room::RoomState s = testing_support::joined_state();
  Json document = s.document_value();
  document["mediaPlan"] = Json{{"mediaEpoch", "1"},
                               {"provider", "trtc"},
                               {"providerRoomId", "r-1"},
                               {"status", "active"},
                               {"bindings", Json::array({{{"participantId", "p-1"},
                                                          {"vendorUserId", "u1"},
                                                          {"publishAudio", true},
                                                          {"publishVideo", true},
                                                          {"publishScreen", true}}})}};
  s.document = std::make_shared<const Json>(std::move(document));
  return s;
}

struct Heard {
  int left = 0;
  gui::Subscription subscription;
};

struct Shared {
  std::mutex mutex;
  std::deque<GrantAnswer> answers;  // empty: "no answer scripted"
  int fetches = 0;
  std::uint64_t join_phase = 2;  // where the host stands once it entered: 1 still connecting
  std::vector<bool> awake;
};

struct RoomFixture {
  explicit RoomFixture(control::room::RoomState initial = class_state(),
                       std::vector<std::string> arguments = {},
                       const std::function<void(RoomServices&)>& adjust = {})
      : app({.manual_clock = true}) {
    app.set_assets(::app::assets());
    fake->state = std::move(initial);
    media = app.new_entity<call_session::MediaSession>([this](call_session::MediaSession::Cx& cx) {
      call_session::MediaServices services;
      services.beep = [] {};
      services.record = [](std::string_view, Json) {};
      services.join = [this](std::intptr_t, const call_session::CallCredentials& c,
                             const std::optional<realtime::RelayEndpoint>&) {
        joined_users.push_back(c.user_id);
        backend = std::make_shared<call_session::testing::ScriptedBackend>();
        backend->script = Json{{"phase", shared->join_phase}};
        return call_session::CallParts{"trtc", backend, nullptr};
      };
      return call_session::MediaSession(cx, std::move(services));
    });
    RoomServices services;
    services.fetch_grant = [s = shared](const control::room::RoomHandle&, const Json&,
                                        const std::string&) -> GrantAnswer {
      std::lock_guard lock(s->mutex);
      ++s->fetches;
      if (s->answers.empty()) return std::unexpected(std::string("no answer scripted"));
      GrantAnswer a = std::move(s->answers.front());
      s->answers.pop_front();
      return a;
    };
    services.keep_awake = [s = shared](bool on) {
      std::lock_guard lock(s->mutex);
      s->awake.push_back(on);
    };
    services.record = [this](std::string_view event, Json data) {
      records.push_back({std::string(event), std::move(data)});
    };
    services.arguments = std::move(arguments);
    services.device_check_env = std::optional<std::string>("0");
    // Nothing is recorded unless a test asks for it.
    services.recording.folder = std::optional<std::filesystem::path>();
    if (adjust) adjust(services);
    gui::WindowOptions o;
    o.size = {1300, 900};
    o.title = "room";
    handle = app.open_window<RoomView>(o, [&](gui::Window&, gui::App& a) {
      view = a.new_entity<RoomView>([&](RoomView::Cx& cx) {
        return RoomView::make(room_client(), "课堂", "course-1", media, cx, std::move(services));
      });
      return view;
    });
    heard = app.new_entity<Heard>([&](gui::Context<Heard>& cx) {
      Heard h;
      h.subscription = cx.subscribe<RoomLeft>(
          view, [](Heard& s, const RoomLeft&, gui::Context<Heard>&) { ++s.left; });
      return h;
    });
    // The first frame is drawn by the test's first run of the loop (a draw or the clock): the
    // automatic join asks right after it, so a grant scripted before then answers it.
    driver.emplace(app, handle);
  }
  ~RoomFixture() {
    driver.reset();
    app.run_until_idle();
  }

  control::room::RoomClient room_client() {
    return control::room::RoomClientProbe::make(
        *control::ControlClient::create("https://classroom.example.com"),
        "5f0c2a8e-3b1d-4c6e-9a7f-2d4b6e8c0a11", std::make_unique<testing_support::FakeLink>(fake));
  }
  template <class F>
  decltype(auto) with(F&& f) {
    return view.update(app,
                       [&](RoomView& v, RoomView::Cx& cx) -> decltype(auto) { return f(v, cx); });
  }
  const RoomView& v() const { return app.read(view); }
  // Time passes; the background jobs it started answer.
  void advance(gui::Duration d) {
    app.advance_clock(d);
    app.run_until_idle();
  }
  void script(GrantAnswer a) {
    std::lock_guard lock(shared->mutex);
    shared->answers.push_back(std::move(a));
  }
  // The room moves on: a change of the shared state, as the realtime client reports it.
  template <class F>
  void change(F&& f) {
    f(fake->state);
    ++fake->state.revision;
  }
  void change_plan(const std::function<void(Json&)>& f) {
    change([&](control::room::RoomState& s) {
      Json document = s.document_value();
      f(document["mediaPlan"]);
      s.document = std::make_shared<const Json>(std::move(document));
    });
  }
  std::uint64_t phase() const { return app.read(media).phase(); }
  bool in_call() const { return v().call_is_ours(app) && phase() == 2; }
  // The host finishes leaving.
  void host_left() {
    if (!backend) return;
    app.update(media, [&](call_session::MediaSession& m, call_session::MediaSession::Cx& cx) {
      backend->script["phase"] = 0;
      m.apply_status(cx);
    });
  }
  std::vector<std::string> events() const {
    std::vector<std::string> out;
    for (const auto& r : records) out.push_back(r.first);
    return out;
  }
  int count(std::string_view event) const {
    int n = 0;
    for (const auto& r : records) n += r.first == event;
    return n;
  }
  int fetches() {
    std::lock_guard lock(shared->mutex);
    return shared->fetches;
  }

  gui::App app;
  std::shared_ptr<testing_support::FakeRealtime> fake =
      std::make_shared<testing_support::FakeRealtime>();
  std::shared_ptr<Shared> shared = std::make_shared<Shared>();
  std::shared_ptr<call_session::testing::ScriptedBackend> backend;
  std::vector<std::string> joined_users;
  std::vector<std::pair<std::string, Json>> records;
  gui::Entity<call_session::MediaSession> media;
  gui::Entity<RoomView> view;
  gui::Entity<Heard> heard;
  gui::WindowHandle<RoomView> handle;
  std::optional<gui::TestDriver> driver;
};

}  // namespace room::testing
