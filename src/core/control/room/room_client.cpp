/*
 * Joins a class session over HTTP, then runs each later call on its realtime link under the room
 * lock. A join finds or opens the session, joins its realtime side, fetches the checkpoint and
 * only then builds the link, since each step needs the answer before it. Copies of a RoomClient
 * share one guarded link, so closing it through one copy closes it for all.
 */
#include "core/control/room/room_client.hpp"

#include <cstdlib>

#include "core/base/log.hpp"
#include "core/control/service_address.hpp"

namespace control::room {
namespace {

using Failure = std::unexpected<std::string>;

struct Opened {
  std::string session_path;
  Json answer;
};

const Json& session_of(const Json& answer) {
  return base::json::member_or_null(answer, "session");
}

// Keeps references to the client and the request, so it must not outlive the join call that made
// it. Paths are appended straight to base_, which therefore has to end in a slash.
class Joiner {
 public:
  Joiner(const ControlClient& control, const JoinRequest& request, std::string base)
      : control_(control), request_(request), base_(std::move(base)) {}

  std::expected<Json, std::string> active_session() const {
    return control_.request<Json>("GET", active_path());
  }

  // An active session is used even when the caller may not open one; may_open matters only when
  // there is none.
  std::expected<Json, std::string> open_session(const Json& answer) const {
    if (const Json& session = session_of(answer); !session.is_null()) return session;
    if (!request_.may_open) return Failure(std::string(kNotOpenedText));
    Json body = Json::object();
    body["lessonId"] = request_.lesson;
    body["policy"] = RoomClient::session_policy(request_.solo);
    auto opened = control_.request<Json>("POST", base_ + "sessions", body);
    if (opened) return std::move(*opened);
    // Another client may have opened it at the same moment.
    auto again = active_session();
    if (!again) return Failure(again.error());
    if (const Json& session = session_of(*again); !session.is_null()) return session;
    return Failure(opened.error());
  }

  std::expected<Opened, std::string> open_realtime(const Json& session) const {
    const Json& id = base::json::member_or_null(session, "id");
    // The id becomes part of the request path, so anything but a text is refused before a request
    // is sent.
    if (!id.is_string()) return Failure(std::string(kBadSessionText));
    Opened opened{base_ + "sessions/" + path_segment(id.get<std::string>()), {}};
    auto answer =
        realtime_join(control_, opened.session_path, request_.device_id, request_.take_over);
    if (!answer) return Failure(answer.error());
    opened.answer = std::move(*answer);
    return opened;
  }

 private:
  std::string active_path() const {
    return base_ + "lessons/" + path_segment(request_.lesson) + "/active-session";
  }

  const ControlClient& control_;
  const JoinRequest& request_;
  std::string base_;
};

[[noreturn]] void broken_lock() {
  base::log::error("room", "room lock broken");
  std::abort();
}

}  // namespace

std::expected<Json, std::string> realtime_join(const ControlClient& control,
                                               std::string_view session_path,
                                               std::string_view device_id, bool take_over) {
  Json body = Json::object();
  body["deviceId"] = device_id;
  body["takeOver"] = take_over;
  return control.request<Json>("POST", std::string(session_path) + "/realtime/join", body);
}

Json RoomClient::session_policy(bool solo) {
  Json policy = Json::object();
  // RoomState::is_solo recognises a solo class by this number being 1, so the two must change
  // together.
  policy["maxParticipants"] = solo ? 1 : 2;
  policy["provider"] = "trtc";
  policy["allowStudentBoard"] = false;
  policy["allowStudentScreen"] = false;
  policy["recordingDefault"] = false;
  policy["aiDefault"] = false;
  policy["consentPolicyVersion"] = "1";
  return policy;
}

std::expected<RoomClient, std::string> RoomClient::join(const RealtimeOpener& open,
                                                        const ControlClient& control,
                                                        const JoinRequest& request) {
  auto base = tenant_path(request.tenant, "");
  if (!base) return Failure(std::string(kBadTenantText));
  const Joiner joiner(control, request, *base);
  auto active = joiner.active_session();
  if (!active) return Failure(active.error());
  auto session = joiner.open_session(*active);
  if (!session) return Failure(session.error());
  auto opened = joiner.open_realtime(*session);
  if (!opened) {
    // A failed realtime join may mean that the session was replaced after it was looked up. If the
    // active session still has the same id, the first error stands. If "a" has given way to "b",
    // "b" is joined; if none is active, open_session may open a new one. This happens once, so two
    // clients replacing each other's sessions cannot keep the join looping.
    auto again = joiner.active_session();
    if (!again) return Failure(again.error());
    const Json& other = session_of(*again);
    if (base::json::strict_equal(base::json::member_or_null(other, "id"),
                                 base::json::member_or_null(*session, "id")))
      return Failure(opened.error());
    session = joiner.open_session(*again);
    if (!session) return Failure(session.error());
    opened = joiner.open_realtime(*session);
    if (!opened) return Failure(opened.error());
  }
  auto checkpoint = control.request<Json>("GET", opened->session_path + "/realtime/checkpoint");
  if (!checkpoint) return Failure(checkpoint.error());
  // A service without a checkpoint gives null here, which the opener accepts; only a failed
  // request ends the join.
  const Json point = base::json::member_or_null(*checkpoint, "checkpoint");
  auto link =
      open(control, request.tenant, opened->session_path, opened->answer, point, request.device_id);
  if (!link) return Failure(link.error());
  return RoomClient(control, request.tenant, std::move(*link));
}

std::expected<RoomClient, std::string> RoomClient::join_default(
    const RealtimeOpener& open, const ControlClient& control, std::string_view tenant,
    std::string_view lesson, bool may_open, std::string_view device_id) {
  return join(open, control,
              JoinRequest{std::string(tenant), std::string(lesson), may_open,
                          std::string(device_id), false, false});
}

std::expected<std::pair<RoomClient, model::study::Lesson>, std::string>
RoomClient::start_free_board(const RealtimeOpener& open, const FreeBoardMaker& create_free_board,
                             const ControlClient& control, std::string_view tenant,
                             std::string_view device_id) {
  // Checked before the lesson is made, although join checks it again: a bad tenant must not get as
  // far as creating a lesson.
  if (!tenant_path(tenant, "")) return Failure(std::string(kBadTenantText));
  auto lesson = create_free_board(control, tenant);
  if (!lesson) return Failure(lesson.error());
  auto room =
      join(open, control,
           JoinRequest{std::string(tenant), lesson->id, true, std::string(device_id), true, false});
  if (!room) return Failure(room.error());
  return std::pair{std::move(*room), std::move(*lesson)};
}

// Runs fn on the link while the lock is held and stops the program when the lock is broken.
// Results leave through fn's captures; the link reference must not be kept after the call.
template <class F>
void RoomClient::locked(F&& fn) const {
  if (!room_->with([&](std::unique_ptr<RealtimeLink>& link) { fn(*link); })) broken_lock();
}

RoomState RoomClient::state() const {
  RoomState copy;
  locked([&](RealtimeLink& link) {
    auto state = link.state();
    if (!state) broken_lock();
    copy = std::move(*state);
  });
  return copy;
}

std::expected<RoomHandle, std::string> RoomClient::handle() const {
  // Starts as the lock error, which remains if the callback never runs. Unlike the calls that go
  // through locked(), this one reports a broken room or state lock to its caller.
  std::expected<RoomHandle, std::string> result = Failure(std::string(kRoomLockText));
  room_->with([&](std::unique_ptr<RealtimeLink>& link) {
    auto state = link->state();
    if (!state) {
      result = Failure(std::string(kStateLockText));
      return;
    }
    // An end that is not yet confirmed does not count as ended, so handles are still given out
    // during that time.
    if (!state->joined || state->is_ended()) {
      result = Failure(std::string(kNotJoinedText));
      return;
    }
    const Json& id = base::json::member_or_null(state->session(), "id");
    if (!id.is_string()) {
      result = Failure(std::string(kBadSessionText));
      return;
    }
    // The session id, connection id and lease term come from the same state copy and so belong
    // together. They are fixed in the handle; after a rejoin changes them, a new handle is needed.
    result = RoomHandle{link->handle(),      control_,        tenant_, id.get<std::string>(),
                        state->connectionId, state->leaseTerm};
  });
  return result;
}

std::expected<void, std::string> RoomClient::send_command(std::string_view name, Json body) const {
  std::expected<void, std::string> result;
  locked([&](RealtimeLink& link) { result = link.send_command(name, std::move(body)); });
  return result;
}

void RoomClient::set_board_viewport(const Viewport& viewport) const {
  locked([&](RealtimeLink& link) {
    // The role is read under the same hold of the room lock that stores the viewport. A viewport
    // that is not kept is dropped without an error.
    auto state = link.state();
    if (!state) broken_lock();
    if (viewport_kept(viewport, state->role())) link.viewport(viewport);
  });
}

void RoomClient::pump_transport(Transport* transport) const {
  locked([&](RealtimeLink& link) { link.pump(transport); });
}

// The link is closed but not released, so the pointer that locked() dereferences stays valid for
// calls made after leaving.
void RoomClient::leave() const {
  locked([&](RealtimeLink& link) { link.close(); });
}

}  // namespace control::room
