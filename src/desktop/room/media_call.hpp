#pragma once
// The room's class call under a media grant: asking for the grant, joining the media session
// with it, renewing it before it runs out, and giving the call up when the plan, the connection
// or the authority moves. It keeps the grant's state and the call's notice; the view hands it
// the room as it holds it, starts the requests it asks for on the background executor and hands
// their answers back. UI thread only.
#include <chrono>
#include <cstdint>
#include <expected>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "core/base/json.hpp"
#include "core/control/media/credentials.hpp"
#include "core/control/room/room_client.hpp"
#include "core/media_diagnostics/media_state.hpp"
#include "core/model/service/grant.hpp"
#include "desktop/call_session/media_session.hpp"
#include "desktop/gui/gui.hpp"

namespace room {

using base::json::Json;

inline constexpr auto kRefreshRetry = std::chrono::seconds(5);

inline constexpr std::string_view kConnectingText = "正在连接音视频…";
inline constexpr std::string_view kUnverifiedRoomText = "开发测试 · 房间权限开关尚未验证";
inline constexpr std::string_view kRoomChangedText = "课堂状态已改变，请重新加入通话";
inline constexpr std::string_view kReconnectingText = "课堂通话连接已更新，正在重新连接…";
inline constexpr std::string_view kGrantExpiredText = "媒体授权已到期，正在重新连接…";
inline constexpr std::string_view kRefreshTooLateText = "媒体授权已到期，请重新加入通话";
inline constexpr std::string_view kRefreshRetryText = "授权续期暂未完成，正在重试：";

// A grant that fits the plan, with the time it has left when it arrived.
struct GrantOffer {
  model::service::Grant grant;
  std::chrono::nanoseconds remaining{};
  control::media::MediaServer server;  // where the call goes, when the service names it
};
using GrantAnswer = std::expected<GrantOffer, std::string>;
// Blocks for the service's answer; runs on the background executor.
using GrantFetcher =
    std::function<GrantAnswer(const control::room::RoomHandle& handle, const Json& media_plan,
                              const std::string& participant_id)>;
// control::media::credentials, with the expiry as time left.
GrantAnswer fetch_media_grant(const control::room::RoomHandle& handle, const Json& media_plan,
                              const std::string& participant_id);

// The values a grant request or refresh was started from, kept for its answer.
struct GrantJob {
  control::room::RoomHandle handle;
  Json media_plan;
  std::string participant_id;
  std::string connection_id;
  std::string lease_term;
  std::uint64_t generation = 0;
  bool synthetic = false;
  std::optional<gui::AnyWindowHandle> window;
};

// What the call reads of the view it serves: the room, the state the view last adopted, and
// the view to redraw when the call's state changes.
struct CallRoom {
  const control::room::RoomClient& room;
  const control::room::RoomState& held;
  const std::string& call_id;
  gui::Entity<call_session::MediaSession> media;
  gui::EntityId view = 0;
  const media_diagnostics::RecordSink& record;
};

// The media session runs the call of this id.
bool runs_call(const call_session::MediaSession& media, std::string_view call_id);

class MediaCall {
 public:
  using TimePoint = gui::TimePoint;
  using Join = std::pair<gui::AnyWindowHandle, bool>;  // the window and the synthetic flag

  // No request is in flight and the media session is idle.
  bool can_request(const CallRoom& at, const gui::App& app) const;
  // The request to send now, or none while the room has no handle (the notice says why).
  std::optional<GrantJob> begin_request(bool synthetic, gui::AnyWindowHandle window,
                                        const CallRoom& at, gui::App& app);
  // Joins the media session under the grant when the room still fits what it was asked from.
  void apply_grant(GrantAnswer answer, const GrantJob& job, gui::Window& window, const CallRoom& at,
                   gui::App& app);
  // No join wanted; a request in flight and the grant are forgotten and this room's call left.
  void leave(const CallRoom& at, gui::App& app);
  // The poll's step before the view adopts `fresh`: the publish permissions to the session, and
  // the call given up when the plan, the connection or the authority moved or the grant ran out.
  void follow(const control::room::RoomState& fresh, const CallRoom& at, gui::App& app);
  // The refresh to send now once its time has come; none before, or while one is in flight.
  std::optional<GrantJob> begin_refresh(const CallRoom& at, gui::App& app);
  void apply_refresh(GrantAnswer answer, const GrantJob& job, const CallRoom& at, gui::App& app);
  // A join is wanted and the room and the media session allow it now; taken once.
  std::optional<Join> take_due_join(const CallRoom& at, std::optional<gui::AnyWindowHandle> window,
                                    const gui::App& app);

  std::string notice;  // what the call tells the class: connecting, a failure, a reconnect
  std::uint64_t generation = 0;
  bool in_flight = false;
  std::optional<TimePoint> expires_at;
  TimePoint next_refresh_at;
  bool synthetic = false;
  bool join_wanted = true;

 private:
  GrantJob job(const CallRoom& at, control::room::RoomHandle handle) const;
  bool active(const CallRoom& at, const gui::App& app) const;
};

}  // namespace room
