#pragma once
// One joined class session as the views see it. Joining blocks for the HTTP exchanges (callers
// run it in a background task); the other calls never wait for the network.
#include <expected>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <utility>

#include "core/control/control_client.hpp"
#include "core/control/guarded.hpp"
#include "core/control/room/realtime_link.hpp"
#include "core/control/room/room_state.hpp"
#include "core/model/study.hpp"

namespace control::room {

// What background tasks (board objects, materials, PDF view, media credentials) work with,
// outside the room lock. Cheap to copy.
struct RoomHandle {
  std::shared_ptr<RealtimeHandle> realtime;
  ControlClient control;
  std::string tenant;
  std::string session_id;
  std::string connectionId;
  std::string leaseTerm;
};

// Makes the free-board lesson of a teacher (POST "free-board" under the tenant).
using FreeBoardMaker = std::function<std::expected<model::study::Lesson, std::string>(
    const ControlClient& control, std::string_view tenant)>;

struct JoinRequest {
  std::string tenant;
  std::string lesson;
  bool may_open = false;
  std::string device_id;
  bool solo = false;
  bool take_over = false;
};

class RoomClient {
 public:
  static std::expected<RoomClient, std::string> join(const RealtimeOpener& open,
                                                     const ControlClient& control,
                                                     const JoinRequest& request);
  // solo and take_over false.
  static std::expected<RoomClient, std::string> join_default(const RealtimeOpener& open,
                                                             const ControlClient& control,
                                                             std::string_view tenant,
                                                             std::string_view lesson, bool may_open,
                                                             std::string_view device_id);
  static std::expected<std::pair<RoomClient, model::study::Lesson>, std::string> start_free_board(
      const RealtimeOpener& open, const FreeBoardMaker& create_free_board,
      const ControlClient& control, std::string_view tenant, std::string_view device_id);

  // The session policy sent when a session is opened (keys in the service's order).
  static Json session_policy(bool solo);

  // A broken room or state lock stops the program in these: it means a fault, not a user error.
  RoomState state() const;
  std::expected<RoomHandle, std::string> handle() const;
  std::expected<void, std::string> send_command(std::string_view name, Json body) const;
  // Kept only for a teacher and values in range; only the latest kept one is sent.
  void set_board_viewport(const Viewport& viewport) const;
  void pump_transport(Transport* transport) const;
  void leave() const;

  ControlClient control_client() const { return control_; }
  // The service address's text and the tenant id.
  std::pair<std::string, std::string> ids() const { return {control_.address_text(), tenant_}; }

 private:
  friend struct RoomClientProbe;  // test support: builds a room over a fake, breaks the lock
  RoomClient(ControlClient control, std::string tenant, std::unique_ptr<RealtimeLink> link)
      : control_(std::move(control)),
        tenant_(std::move(tenant)),
        room_(std::make_shared<Guarded<std::unique_ptr<RealtimeLink>>>(std::move(link))) {}
  template <class F>
  void locked(F&& fn) const;

  ControlClient control_;
  std::string tenant_;
  std::shared_ptr<Guarded<std::unique_ptr<RealtimeLink>>> room_;
};

inline constexpr std::string_view kBadTenantText = "机构编号无效";
inline constexpr std::string_view kNotOpenedText = "老师尚未开启课堂，请稍后再进入";
inline constexpr std::string_view kBadSessionText = "课堂编号无效";
inline constexpr std::string_view kRoomLockText = "课堂连接不可用";
inline constexpr std::string_view kStateLockText = "课堂状态不可用";
inline constexpr std::string_view kNotJoinedText = "请先连接课堂";

}  // namespace control::room
