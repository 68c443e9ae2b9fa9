#pragma once
// The view of one joined live class: it holds the room state it last applied, the classroom
// window with the shared board on it, the chat input, and the four periodic tasks that follow
// the room and the class call. The call under its media grant and the live streams are parts of
// their own (media_call.hpp, live_sync.hpp); the view hands them the room it holds. UI thread
// only; grant requests run on the background executor and are applied only while everything
// they were asked from still holds.
#include <chrono>
#include <cstdint>
#include <expected>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

#include "core/base/json.hpp"
#include "core/control/room/room_client.hpp"
#include "core/media_diagnostics/media_state.hpp"
#include "core/realtime/event_transport.hpp"
#include "desktop/call_session/media_session.hpp"
#include "desktop/classroom/classroom_view.hpp"
#include "desktop/cloud_scene/cloud_scene.hpp"
#include "desktop/gui/gui.hpp"
#include "desktop/room/class_record.hpp"
#include "desktop/room/live_sync.hpp"
#include "desktop/room/media_call.hpp"
#include "desktop/room/recording_services.hpp"
#include "desktop/workspace/input/text_input.hpp"

namespace room {

using base::json::Json;
using control::room::RoomClient;
using control::room::RoomState;

// The room was left; the owner drops the view.
struct RoomLeft {};

enum class SidePanel : std::uint8_t { Members = 0, Messages = 1, None = 2 };

// Leaving or ending waits for board work: which, and the kinds joined by "、".
struct LeaveBlockedPrompt {
  bool ending = false;
  std::string kinds;
  bool operator==(const LeaveBlockedPrompt&) const = default;
};

// What the view uses of the world around it.
struct RoomServices {
  GrantFetcher fetch_grant = fetch_media_grant;
  // The machine's keep-awake switch; may block for a second, so it runs off the UI thread.
  std::function<void(bool on)> keep_awake;            // the desktop session's unless given
  media_diagnostics::RecordSink record;               // media_diagnostics::record unless given
  std::optional<std::vector<std::string>> arguments;  // the process's unless given
  std::optional<std::optional<std::string>> device_check_env;  // WEXA_DEVICE_CHECK unless given
  recording::RecordingServices recording;                      // the teacher's local recording
};

// A realtime transport that is connected and carries nothing: a free board has no peers.
class QuietTransport final : public realtime::EventTransport {
 public:
  static constexpr std::size_t kLimit = 1024;
  realtime::TransportState state() override { return realtime::TransportState::Connected; }
  std::optional<std::size_t> limits(realtime::MessageKind, bool) override { return kLimit; }
  std::expected<void, realtime::SendError> send(realtime::MessageKind, bool,
                                                std::span<const std::uint8_t>) override {
    return {};
  }
  std::optional<realtime::RelayMessage> receive(realtime::MessageKind) override {
    return std::nullopt;
  }
  void set_enabled(bool) override {}
  void update_relay(const realtime::RelayEndpoint&) override {}
};

// What the self-checks read of the room and of its call.
struct PresenceSummary {
  std::optional<std::string> expanded_participant;
  std::uint64_t present = 0;
  bool ended = false;
  std::string role;
  bool operator==(const PresenceSummary&) const = default;
};
struct MediaCheckSnapshot {
  std::uint64_t phase = 0;
  std::uint64_t remote_frames = 0;
  std::uint64_t decoded_audio_frames = 0;
  bool remote_present = false;
  std::string notice;
  bool operator==(const MediaCheckSnapshot&) const = default;
};

inline constexpr auto kClockPeriod = std::chrono::seconds(1);
inline constexpr auto kRoomPollPeriod = std::chrono::milliseconds(100);
inline constexpr auto kLivePumpPeriod = std::chrono::milliseconds(16);
inline constexpr auto kKeepAwakePeriod = std::chrono::milliseconds(500);

inline constexpr std::string_view kChatPlaceholder = "发给课堂中的所有人";
inline constexpr std::string_view kChatTooLongText = "消息最多 4000 字";

class RoomView {
 public:
  using Cx = gui::Context<RoomView>;
  using TimePoint = gui::TimePoint;

  // Builds the view over a joined room: the classroom window, the shared board primed with the
  // room's state, the chat input and the periodic tasks.
  static RoomView make(RoomClient room, std::string title, std::string course_id,
                       gui::Entity<call_session::MediaSession> media, Cx& cx,
                       RoomServices services = {});

  gui::AnyElement render(gui::Window& window, Cx& cx);

  // Self-checks: the two rooms' realtime traffic over an in-process pair.
  static void link_loopback_peer(const gui::Entity<RoomView>& a, const gui::Entity<RoomView>& b,
                                 gui::App& app);

  // --- the class call: its part's requests sent and answered (room_view.cpp)
  void request_media_grant(bool synthetic, gui::Window& window, Cx& cx);
  void leave_media_call(Cx& cx);
  // The 100 ms poll; a window and a synthetic flag when a grant is to be requested there.
  std::optional<MediaCall::Join> apply_media_plan_update(Cx& cx);
  // The call's view of the room as it is now.
  CallRoom call_room(const Cx& cx) const;

  // --- room commands and leaving (commands.cpp)
  void send_room_command(std::string_view name, Json body, Cx& cx);
  void send_chat(Cx& cx);
  void give_reward(const std::string& participant_id, Cx& cx);
  void end_class(Cx& cx);
  void end_or_leave(bool end, Cx& cx);
  void request_leave(Cx& cx);
  bool block_leave_for_unsaved(bool ending, Cx& cx);
  void leave_room(Cx& cx);
  // The unsaved-work banner: stay and open the classroom's sync-problem panel, or go anyway.
  void stay_to_retry(Cx& cx);
  void leave_despite_unsaved(bool ending, Cx& cx);
  // The teacher's one operation on a student's rights; "operation" sets board and materials.
  void set_participant_permission(const Json& participant_id, std::string_view name, bool allowed,
                                  Cx& cx);
  // The first shared PDF's control to another participant (a test build's fault only).
  void hand_pdf_control(const Json& participant_id, Cx& cx);
  // Escape closes every overlay; true when something was open (the key then stops here).
  bool dismiss_overlays(std::string_view key, Cx& cx);
  // The classroom window's requests, each to its operation.
  void handle_classroom_event(const classroom::ClassroomEvent& event, Cx& cx);

  // --- the device check (device_check.cpp)
  // One kind's current device and, while `open` is that kind, its list.
  gui::Div device_picker_element(std::optional<call_session::DeviceKind> open,
                                 call_session::DeviceKind kind,
                                 const call_session::MediaSession& session, Cx& cx);
  // A press outside the open list closes it, and goes no further.
  void close_device_picker(gui::Window& window, Cx& cx);

  // --- the self-checks' entries (check_hooks.cpp): a room not as the check expects stops it
  void handle_room_action(std::uint64_t action, Cx& cx);
  PresenceSummary presence_summary() const;
  std::uint64_t total_rewards() const;
  void reward_first_present_student(Cx& cx);
  std::uint32_t set_board_tool(std::uint8_t tool, Cx& cx);
  void set_board_permission_of_first_present_student(bool allowed, Cx& cx);
  MediaCheckSnapshot media_check_snapshot(const gui::App& app) const;
  control::room::RoomHandle room_handle() const;
  // The classroom window has a popover open.
  bool smoke_menu_open(const gui::App& app) const;
  // The live document has applied the scene's revision and holds nothing in flight.
  bool board_revision_settled(Cx& cx);
  // What keeps it from that, empty once it has.
  std::string_view board_unsettled(Cx& cx);
  // The screen point at fractions (fx, fy) of the first object showing a web page on the board.
  std::optional<gui::Point> first_live_item_screen_origin(float fx, float fy,
                                                          const gui::App& app) const;
  // The window point at fractions (fx, fy) of the deck: the first object, in drawing order, that
  // the board shows through a courseware page window. None without one; never clamped.
  std::optional<gui::Point> deck_point_in_window(float fx, float fy, const gui::App& app) const;
  // Selects the first courseware instance's object on the board.
  void open_first_courseware(Cx& cx);
  // The live-board checks' steps on the classroom's board (board_hooks.cpp).
  void scroll_first_pdf(Cx& cx);
  void draw_test_stroke(std::uint64_t step, Cx& cx);
  void drive_pdf_test(std::uint64_t step, Cx& cx);
  void set_board_marker(std::optional<scene::Vec2> at, Cx& cx);
  // "ready=" with the live document's settled check, a blank, and its courseware sync summary
  // (board_sync.cpp); a stored failure ends the check as the settled check does.
  std::string board_sync_summary(Cx& cx);

  // --- the periodic tasks' passes (room_view.cpp)
  void clock_pass(Cx& cx);
  void live_pump(Cx& cx);
  // The live streams' view of the room as it is now.
  LiveRoom live_room(const gui::App& app) const;
  // The live handle of a stream, or none while this room's call cannot carry it.
  std::optional<LiveChannel> live_channel(realtime::MessageKind stream, const gui::App& app) const;
  void keep_awake_pass(Cx& cx);
  // Stores the recording quality and stops a running recording of another quality.
  void set_recording_quality(std::uint32_t lines, Cx& cx);
  // Takes a fresh state when its change counter moved.
  void adopt(RoomState fresh, Cx& cx);

  bool is_solo() const { return state.is_solo(); }
  bool is_teacher() const { return state.role() == "teacher"; }
  // This room's call is the media session's.
  bool call_is_ours(const gui::App& app) const;
  bool call_active(const gui::App& app) const;
  // The record the classroom window draws, from the room state as it is now.
  ClassroomRoomState classroom_record(const gui::Window& window, const gui::App& app) const;
  const RoomServices& services() const { return services_; }
  void record(std::string_view event, Json data) const;

  RoomClient room;
  RoomState state;
  std::string call_id;
  gui::Entity<classroom::ClassroomView> classroom;
  gui::Entity<cloud_scene::CloudScene> live_document;
  gui::Entity<workspace::input::TextInput> chat_input;
  gui::Entity<call_session::MediaSession> media;
  MediaCall call;
  std::string command_notice;
  std::optional<std::string> pending_chat_text;
  std::optional<gui::AnyWindowHandle> window;
  bool device_check_pending = false;
  std::optional<call_session::DeviceKind> device_picker;  // the device check's open list
  bool speaker_test_played = false;
  std::optional<LeaveBlockedPrompt> leave_blocked_prompt;
  SidePanel panel = SidePanel::None;
  bool confirm_end_class = false;
  bool confirm_leave_free_board = false;
  RecordingState recording;
  std::optional<std::string> expanded_participant;
  std::optional<std::string> invite_link;
  bool invite_link_copied = false;
  // Measured heights of the chat rows, kept across frames (the list builds only rows in view).
  std::shared_ptr<gui::ListHeights> message_heights = std::make_shared<gui::ListHeights>(56);
  std::size_t measured_messages = 0;
  // The newest chat message shown while the chat was open: what came after it is unread.
  std::optional<std::string> last_read_message;
  // The same for the participant rows, measured afresh whenever what they show may change.
  std::shared_ptr<gui::ListHeights> participant_heights = std::make_shared<gui::ListHeights>(64);
  std::optional<std::tuple<std::uint64_t, std::optional<std::string>, bool>> measured_participants;
  bool left = false;  // RoomLeft was emitted
  std::uint64_t keep_awake_calls = 0;
  LiveSync live;

 private:
  RoomView(RoomClient room, RoomState state, std::string call_id,
           gui::Entity<classroom::ClassroomView> classroom,
           gui::Entity<cloud_scene::CloudScene> live_document,
           gui::Entity<workspace::input::TextInput> chat_input,
           gui::Entity<call_session::MediaSession> media, RoomServices services);
  void apply_to_board(const RoomState& fresh, Cx& cx);
  void join_on_first_render(gui::Window& window, Cx& cx);
  TimePoint now(const gui::App& app) const;

  RoomServices services_;
  std::vector<gui::Subscription> subscriptions_;
  std::vector<gui::Task<void>> tasks_;
  gui::Task<void> keep_awake_job_;
};

}  // namespace room
