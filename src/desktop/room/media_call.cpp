// The class call under a media grant: asking, joining, renewing, and giving the call up when
// the room moves under it.
#include "desktop/room/media_call.hpp"

#include <utility>

#include "core/realtime/media_binding.hpp"
#include "core/realtime/relay_endpoint.hpp"
#include "desktop/cloud_scene/room_rules.hpp"
#include "desktop/native/window_handle.hpp"
#include "desktop/room/room_rules.hpp"

namespace room {

namespace {

using call_session::MediaSession;
using control::room::RoomState;

using cloud_scene::member;

std::string participant_id_of(const RoomState& s) {
  const Json& id = member(s.participant, "id");
  return id.is_string() ? id.get<std::string>() : std::string();
}

// Gives a reference, so the state must outlive its use; job() copies the plan because the answer
// comes back later.
const Json& plan_of(const RoomState& s) {
  return member(s.document_value(), "mediaPlan");
}

// The answer still belongs to the room as it is now.
bool still_fits(const RoomState& fresh, const GrantJob& job) {
  // Checks everything the job copied from the room when it was asked. A change of connection,
  // lease term or this participant's binding makes the answer useless, even if the grant itself
  // was issued correctly.
  return fresh.joined && !fresh.is_ended() && fresh.connectionId == job.connection_id &&
         fresh.leaseTerm == job.lease_term &&
         realtime::same_media_binding(plan_of(fresh), job.media_plan, job.participant_id);
}

// The local participant's first binding in the held plan.
bool bound_in_plan(const RoomState& s) {
  // A plan without a bindings array counts as not bound, which makes take_due_join wait.
  const Json& bindings = member(plan_of(s), "bindings");
  if (!bindings.is_array()) return false;
  const Json& own = member(s.participant, "id");
  for (const Json& binding : bindings) {
    if (member(binding, "participantId") == own) return true;
  }
  return false;
}

gui::TimePoint now_of(gui::App& app) {
  return app.foreground().now();
}

}  // namespace

GrantAnswer fetch_media_grant(const control::room::RoomHandle& handle, const Json& media_plan,
                              const std::string& participant_id) {
  auto checked = control::media::credentials(handle, media_plan, participant_id);
  if (!checked) return std::unexpected(std::move(checked.error()));
  // The offer's end is a wall-clock time, but deadlines here run on the foreground clock, so only
  // the span left is passed on. An end of 900000 ms seen at 300000 ms leaves 600000 ms; an end
  // already past gives a negative span.
  const auto now_ms = std::chrono::duration_cast<std::chrono::milliseconds>(
                          std::chrono::system_clock::now().time_since_epoch())
                          .count();
  return GrantOffer{std::move(checked->grant),
                    std::chrono::milliseconds(checked->valid_until_ms - now_ms),
                    std::move(checked->server)};
}

// The media session may hold another call or none, so its phase says something about this room
// only once the ids match.
bool runs_call(const MediaSession& media, std::string_view call_id) {
  return media.call_id && *media.call_id == call_id;
}

bool MediaCall::active(const CallRoom& at, const gui::App& app) const {
  const MediaSession& m = app.read(at.media);
  if (!runs_call(m, at.call_id)) return false;
  const auto phase = m.phase();
  // Phase 0 is the one in which can_request and take_due_join let a new call start.
  return phase == 1 || phase == 2;
}

GrantJob MediaCall::job(const CallRoom& at, control::room::RoomHandle handle) const {
  return GrantJob{.handle = std::move(handle),
                  .media_plan = plan_of(at.held),
                  .participant_id = participant_id_of(at.held),
                  .connection_id = at.held.connectionId,
                  .lease_term = at.held.leaseTerm,
                  .generation = generation,
                  .synthetic = false,
                  .window = std::nullopt};
}

bool MediaCall::can_request(const CallRoom& at, const gui::App& app) const {
  return !in_flight && app.read(at.media).phase() == 0;
}

std::optional<GrantJob> MediaCall::begin_request(bool synthetic_call, gui::AnyWindowHandle window,
                                                 const CallRoom& at, gui::App& app) {
  // The handle is fetched before any state changes, so a failure leaves the generation and
  // in_flight as they were.
  auto handle = at.room.handle();
  if (!handle) {
    notice = handle.error();
    app.notify(at.view);
    return std::nullopt;
  }
  // Raised before job() copies it, so the job carries the new number. If request 5 is out and
  // leave() raises the count to 6, the answer to 5 no longer matches and is ignored.
  ++generation;
  GrantJob out = job(at, std::move(*handle));
  out.synthetic = synthetic_call;
  out.window = window;
  in_flight = true;
  notice = kConnectingText;
  at.record("grant-request", Json{{"synthetic", synthetic_call}});
  synthetic = synthetic_call;
  app.notify(at.view);
  return out;
}

void MediaCall::apply_grant(GrantAnswer answer, const GrantJob& asked, gui::Window& w,
                            const CallRoom& at, gui::App& app) {
  // This test comes before in_flight is cleared, because by now the flag may belong to a newer
  // request.
  if (asked.generation != generation) return;
  in_flight = false;
  // The room is read again instead of using the held state, as it may have changed while the grant
  // was being fetched. The failure paths below leave only a notice; they do not set join_wanted,
  // so they start no new attempt.
  const RoomState fresh = at.room.state();
  if (!still_fits(fresh, asked)) {
    notice = kRoomChangedText;
    app.notify(at.view);
    return;
  }
  if (!answer) {
    at.record("grant-failed", Json::object());
    notice = answer.error();
    app.notify(at.view);
    return;
  }
  const model::service::Grant& grant = answer->grant;
  at.record("grant-ready", Json{{"relay", grant.relay.has_value()}});
  std::optional<realtime::RelayEndpoint> relay;
  // A relay that fails to resolve and a grant without one are treated alike: the join goes ahead
  // with no relay.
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
  const auto joined = app.update(at.media, [&](MediaSession& m, MediaSession::Cx& mcx) {
    m.room = grant.provider_room_id;
    return m.join(at.call_id, credentials, relay, asked.synthetic, permissions.audio,
                  permissions.video, permissions.screen, native, mcx);
  });
  if (joined) {
    const TimePoint now = now_of(app);
    // Set only after a successful join. From here on a filled expires_at means a grant is in use,
    // and begin_refresh, follow and leave all rely on that.
    expires_at = now + answer->remaining;
    next_refresh_at = grant_refresh_at(*expires_at, now);
    notice = grant.room_protection == "advanced" ? std::string() : std::string(kUnverifiedRoomText);
  } else {
    at.record("native-join-failed", Json::object());
    notice = joined.error();
  }
  app.notify(at.view);
}

void MediaCall::leave(const CallRoom& at, gui::App& app) {
  // Cleared even when there is nothing to leave. A caller that wants to rejoin must set it again
  // after this call, as follow does.
  join_wanted = false;
  // An open request, a held grant or a running call is each enough to go on; with none of them the
  // generation stays as it is.
  if (!in_flight && !expires_at && !active(at, app)) return;
  ++generation;
  in_flight = false;
  expires_at.reset();
  // A session that has moved to another call is left alone.
  if (runs_call(app.read(at.media), at.call_id)) {
    app.update(at.media,
               [](MediaSession& m, MediaSession::Cx& mcx) { m.leave(__FILE__, __LINE__, mcx); });
  }
  app.notify(at.view);
}

void MediaCall::follow(const RoomState& fresh, const CallRoom& at, gui::App& app) {
  const RoomState& held = at.held;
  // The session applies permissions only to a call with this id; without one nothing is due.
  if (fresh.joined && runs_call(app.read(at.media), at.call_id)) {
    const auto p = fresh.publish_permissions();
    app.update(at.media, [&](MediaSession& m, MediaSession::Cx& mcx) {
      m.set_media_permissions(at.call_id, p.audio, p.video, p.screen, mcx);
    });
  }

  const bool ended = fresh.is_ended();
  const bool authority = fresh.media_authority_changed;
  // The same document is the same plan: most polls find nothing new and skip the comparison.
  const bool moved =
      ended || authority ||
      (fresh.document != held.document &&
       !realtime::same_media_binding(plan_of(fresh), plan_of(held), participant_id_of(fresh)));
  if (moved) {
    const bool running = active(at, app);
    // Worked out before leave(), which clears join_wanted and in_flight and ends the call. An
    // ended room is never rejoined.
    const bool reconnect = !ended && (join_wanted || in_flight || running);
    if (in_flight || running) {
      at.record("media-control-interruption",
                Json{{"connected", fresh.joined},
                     {"ended", ended},
                     {"connectionChanged", fresh.connectionId != held.connectionId},
                     {"leaseChanged", fresh.leaseTerm != held.leaseTerm},
                     {"authorityChanged", ended || authority}});
    }
    leave(at, app);
    join_wanted = reconnect;
    if (reconnect) notice = kReconnectingText;
  }

  if (expires_at) {
    // The session has stopped although a grant is still held. Leaving drops the deadline, so no
    // refresh is asked for a dead call, and no rejoin is requested.
    if (runs_call(app.read(at.media), at.call_id) && app.read(at.media).phase() == 0)
      leave(at, app);
    // Tested again because the leave just above may have emptied expires_at.
    if (expires_at && now_of(app) >= *expires_at) {
      at.record("media-grant-expired", Json::object());
      leave(at, app);
      // Has to follow leave(); take_due_join then starts a new call once its conditions hold.
      join_wanted = true;
      notice = kGrantExpiredText;
    }
  }
}

std::optional<GrantJob> MediaCall::begin_refresh(const CallRoom& at, gui::App& app) {
  // One flag covers first requests and refreshes, so the two cannot be out together.
  if (!expires_at || in_flight || now_of(app) < next_refresh_at) return std::nullopt;
  auto handle = at.room.handle();
  if (!handle) {
    // Without this delay a missing handle would be tried again at each call, since the due time
    // has already passed.
    next_refresh_at = now_of(app) + kRefreshRetry;
    return std::nullopt;
  }
  // The generation is not raised, because the same call goes on; a leave() in the meantime still
  // makes the answer stale.
  in_flight = true;
  return job(at, std::move(*handle));
}

void MediaCall::apply_refresh(GrantAnswer answer, const GrantJob& asked, const CallRoom& at,
                              gui::App& app) {
  if (asked.generation != generation) return;
  in_flight = false;
  const RoomState fresh = at.room.state();
  if (!still_fits(fresh, asked)) return;
  const TimePoint now = now_of(app);
  // Gathers three failures into one path: the fetch error, an answer past the deadline or with no
  // time left, and a refusal by the session.
  std::expected<void, std::string> renewed;
  if (!answer) {
    renewed = std::unexpected(answer.error());
  } else if (expires_at && now < *expires_at && answer->remaining > gui::Duration::zero()) {
    renewed = app.update(at.media, [&](MediaSession& m, MediaSession::Cx& mcx) {
      return m.update_media_grant(at.call_id, answer->grant, mcx);
    });
  } else {
    renewed = std::unexpected(std::string(kRefreshTooLateText));
  }
  if (renewed) {
    expires_at = now + answer->remaining;
    next_refresh_at = grant_refresh_at(*expires_at, now);
  } else {
    at.record("media-grant-refresh-failed",
              Json{{"deadlineExpired", expires_at.has_value() && now >= *expires_at}});
    // The old expires_at stays, so the call runs on and retries until follow finds the deadline
    // reached.
    next_refresh_at = now + kRefreshRetry;
    notice = std::string(kRefreshRetryText) + renewed.error();
  }
  app.notify(at.view);
}

std::optional<MediaCall::Join> MediaCall::take_due_join(const CallRoom& at,
                                                        std::optional<gui::AnyWindowHandle> window,
                                                        const gui::App& app) {
  const RoomState& held = at.held;
  // The wish is kept until all of these hold at once, so a rejoin can wait through several polls
  // for the window, the binding or the old call to end.
  if (join_wanted && held.joined && !held.is_ended() && window && bound_in_plan(held) &&
      app.read(at.media).phase() == 0 && !in_flight) {
    // Cleared as it is handed out, so one wish gives one join; it repeats the synthetic setting of
    // the last request.
    join_wanted = false;
    return Join{*window, synthetic};
  }
  return std::nullopt;
}

}  // namespace room
