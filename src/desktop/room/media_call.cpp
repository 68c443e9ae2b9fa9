// The class call under a media grant: asking, joining, renewing, and giving the call up when
// the room moves under it.
#include <utility>
#include "desktop/cloud_scene/room_rules.hpp"

#include "core/realtime/media_binding.hpp"
#include "core/realtime/relay_endpoint.hpp"
#include "desktop/native/window_handle.hpp"
#include "desktop/room/room_rules.hpp"
#include "desktop/room/room_view.hpp"

namespace room {

namespace {

using call_session::MediaSession;

using cloud_scene::member;

std::string participant_id_of(const RoomState& s) {
  const Json& id = member(s.participant, "id");
  return id.is_string() ? id.get<std::string>() : std::string();
}

const Json& plan_of(const RoomState& s) {
  return member(s.document_value(), "mediaPlan");
}

// The answer still belongs to the room as it is now.
bool still_fits(const RoomState& fresh, const GrantJob& job) {
  return fresh.joined && !fresh.is_ended() && fresh.connectionId == job.connection_id &&
         fresh.leaseTerm == job.lease_term &&
         realtime::same_media_binding(plan_of(fresh), job.media_plan, job.participant_id);
}

// The local participant's first binding in the held plan.
bool bound_in_plan(const RoomState& s) {
  const Json& bindings = member(plan_of(s), "bindings");
  if (!bindings.is_array()) return false;
  const Json& own = member(s.participant, "id");
  for (const Json& binding : bindings) {
    if (member(binding, "participantId") == own) return true;
  }
  return false;
}

gui::Task<void> await_grant(gui::WeakEntity<RoomView> weak, gui::App& app,
                            gui::Task<GrantAnswer> answer_job, GrantJob job) {
  GrantAnswer answer = co_await answer_job;
  if (!job.window) co_return;
  (void)app.update_window(*job.window, [&](gui::Window& w, gui::App& a) {
    (void)weak.update(a, [&](RoomView& v, RoomView::Cx& cx) {
      v.apply_grant_result(std::move(answer), job, w, cx);
    });
  });
}

gui::Task<void> await_refresh(gui::WeakEntity<RoomView> weak, gui::App& app, GrantFetcher fetch,
                              GrantJob job) {
  gui::Task<GrantAnswer> answer_job = app.background().spawn(
      [fetch, job] { return fetch(job.handle, job.media_plan, job.participant_id); });
  GrantAnswer answer = co_await answer_job;
  (void)weak.update(app, [&](RoomView& v, RoomView::Cx& cx) {
    v.apply_grant_refresh(std::move(answer), job, cx);
  });
}

}  // namespace

GrantJob RoomView::grant_job(control::room::RoomHandle handle, std::uint64_t generation) const {
  return GrantJob{.handle = std::move(handle),
                  .media_plan = plan_of(state),
                  .participant_id = participant_id_of(state),
                  .connection_id = state.connectionId,
                  .lease_term = state.leaseTerm,
                  .generation = generation,
                  .synthetic = false,
                  .window = std::nullopt};
}

void RoomView::request_media_grant(bool synthetic, gui::Window& w, Cx& cx) {
  if (grant_in_flight) return;
  if (cx.read(media).phase() > 0) return;
  auto handle = room.handle();
  if (!handle) {
    notice = handle.error();
    cx.notify();
    return;
  }
  ++grant_generation;
  GrantJob job = grant_job(std::move(*handle), grant_generation);
  job.synthetic = synthetic;
  job.window = w.handle();
  grant_in_flight = true;
  notice = kConnectingText;
  record("grant-request", Json{{"synthetic", synthetic}});
  window = w.handle();
  synthetic_media = synthetic;
  // The request goes out now, not when the waiting task first runs on a later turn behind the
  // frames queued before it.
  gui::Task<GrantAnswer> answer = cx.app().background().spawn([fetch = services_.fetch_grant, job] {
    return fetch(job.handle, job.media_plan, job.participant_id);
  });
  tasks_.push_back(cx.spawn([answer = std::move(answer), job = std::move(job)](
                                gui::WeakEntity<RoomView> weak, gui::App& app) mutable {
    return await_grant(weak, app, std::move(answer), std::move(job));
  }));
  cx.notify();
}

void RoomView::apply_grant_result(GrantAnswer answer, const GrantJob& job, gui::Window& w, Cx& cx) {
  if (job.generation != grant_generation) return;
  grant_in_flight = false;
  const RoomState fresh = room.state();
  if (!still_fits(fresh, job)) {
    notice = kRoomChangedText;
    cx.notify();
    return;
  }
  if (!answer) {
    record("grant-failed", Json::object());
    notice = answer.error();
    cx.notify();
    return;
  }
  const model::service::Grant& grant = answer->grant;
  record("grant-ready", Json{{"relay", grant.relay.has_value()}});
  std::optional<realtime::RelayEndpoint> relay;
  if (auto resolved = realtime::RelayEndpoint::from_grant(grant); resolved && *resolved) {
    relay = **resolved;
  }
  call_session::CallCredentials credentials;
  credentials.app_id = static_cast<std::uint32_t>(std::stoul(grant.app_id));
  credentials.user_id = grant.vendor_user_id;
  credentials.user_sig = grant.token;
  credentials.private_map_key = grant.private_map_key;
  credentials.signalling = answer->server.signalling;
  credentials.feed_main = answer->server.feed_main;
  credentials.feed_screen = answer->server.feed_screen;
  credentials.feed_key = answer->server.feed_key;
  const auto permissions = fresh.publish_permissions();
  const std::intptr_t native = native::window_native_handle(w);
  const auto joined = cx.update(media, [&](MediaSession& m, MediaSession::Cx& mcx) {
    m.room = grant.provider_room_id;
    return m.join(call_id, credentials, relay, job.synthetic, permissions.audio, permissions.video,
                  permissions.screen, native, mcx);
  });
  if (joined) {
    const TimePoint at = now(cx.app());
    grant_expires_at = at + answer->remaining;
    next_grant_refresh_at = grant_refresh_at(*grant_expires_at, at);
    notice = grant.room_protection == "advanced" ? std::string() : std::string(kUnverifiedRoomText);
  } else {
    record("native-join-failed", Json::object());
    notice = joined.error();
  }
  cx.notify();
}

void RoomView::leave_media_call(Cx& cx) {
  media_join_wanted = false;
  if (!grant_in_flight && !grant_expires_at && !call_active(cx.app())) return;
  ++grant_generation;
  grant_in_flight = false;
  grant_expires_at.reset();
  if (call_is_ours(cx.app())) {
    cx.update(media,
              [](MediaSession& m, MediaSession::Cx& mcx) { m.leave(__FILE__, __LINE__, mcx); });
  }
  cx.notify();
}

std::optional<std::pair<gui::AnyWindowHandle, bool>> RoomView::apply_media_plan_update(Cx& cx) {
  RoomState fresh = room.state();
  // The session applies permissions only to a call with this id; without one nothing is due.
  if (fresh.joined && call_is_ours(cx.app())) {
    const auto p = fresh.publish_permissions();
    cx.update(media, [&](MediaSession& m, MediaSession::Cx& mcx) {
      m.set_media_permissions(call_id, p.audio, p.video, p.screen, mcx);
    });
  }

  const bool ended = fresh.is_ended();
  const bool authority = fresh.media_authority_changed;
  // The same document is the same plan: most polls find nothing new and skip the comparison.
  const bool moved =
      ended || authority ||
      (fresh.document != state.document &&
       !realtime::same_media_binding(plan_of(fresh), plan_of(state), participant_id_of(fresh)));
  if (moved) {
    const bool active = call_active(cx.app());
    const bool reconnect = !ended && (media_join_wanted || grant_in_flight || active);
    if (grant_in_flight || active) {
      record("media-control-interruption",
             Json{{"connected", fresh.joined},
                  {"ended", ended},
                  {"connectionChanged", fresh.connectionId != state.connectionId},
                  {"leaseChanged", fresh.leaseTerm != state.leaseTerm},
                  {"authorityChanged", ended || authority}});
    }
    leave_media_call(cx);
    media_join_wanted = reconnect;
    if (reconnect) notice = kReconnectingText;
  }

  if (grant_expires_at) {
    if (call_is_ours(cx.app()) && cx.read(media).phase() == 0) leave_media_call(cx);
    if (grant_expires_at && now(cx.app()) >= *grant_expires_at) {
      record("media-grant-expired", Json::object());
      leave_media_call(cx);
      media_join_wanted = true;
      notice = kGrantExpiredText;
    }
  }

  adopt(std::move(fresh), cx);

  if (grant_expires_at && !grant_in_flight && now(cx.app()) >= next_grant_refresh_at) {
    refresh_media_grant(cx);
  }

  return take_due_join(cx.app());
}

std::optional<std::pair<gui::AnyWindowHandle, bool>> RoomView::take_due_join(const gui::App& app) {
  if (media_join_wanted && state.joined && !state.is_ended() && window && bound_in_plan(state) &&
      app.read(media).phase() == 0 && !grant_in_flight) {
    media_join_wanted = false;
    return std::pair{*window, synthetic_media};
  }
  return std::nullopt;
}

void RoomView::refresh_media_grant(Cx& cx) {
  auto handle = room.handle();
  if (!handle) {
    next_grant_refresh_at = now(cx.app()) + kRefreshRetry;
    return;
  }
  GrantJob job = grant_job(std::move(*handle), grant_generation);
  grant_in_flight = true;
  tasks_.push_back(cx.spawn([fetch = services_.fetch_grant, job = std::move(job)](
                                gui::WeakEntity<RoomView> weak, gui::App& app) mutable {
    return await_refresh(weak, app, std::move(fetch), std::move(job));
  }));
}

void RoomView::apply_grant_refresh(GrantAnswer answer, const GrantJob& job, Cx& cx) {
  if (job.generation != grant_generation) return;
  grant_in_flight = false;
  const RoomState fresh = room.state();
  if (!still_fits(fresh, job)) return;
  const TimePoint at = now(cx.app());
  std::expected<void, std::string> renewed;
  if (!answer) {
    renewed = std::unexpected(answer.error());
  } else if (grant_expires_at && at < *grant_expires_at &&
             answer->remaining > gui::Duration::zero()) {
    renewed = cx.update(media, [&](MediaSession& m, MediaSession::Cx& mcx) {
      return m.update_media_grant(call_id, answer->grant, mcx);
    });
  } else {
    renewed = std::unexpected(std::string(kRefreshTooLateText));
  }
  if (renewed) {
    grant_expires_at = at + answer->remaining;
    next_grant_refresh_at = grant_refresh_at(*grant_expires_at, at);
  } else {
    record("media-grant-refresh-failed",
           Json{{"deadlineExpired", grant_expires_at.has_value() && at >= *grant_expires_at}});
    next_grant_refresh_at = at + kRefreshRetry;
    notice = std::string(kRefreshRetryText) + renewed.error();
  }
  cx.notify();
}

}  // namespace room
