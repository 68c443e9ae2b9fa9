#pragma once
// The classroom window's view: one class around its board. The header with the class title,
// its state and the class's buttons; the board with the material windows, notices and the star
// toast over it; the bottom bar with page stepping, zoom and the status line. It talks to no
// service: it changes its own board and media session, or emits a ClassroomEvent for its owner
// (the live room view), which pushes the class state in on each of its renders.
#include <cstdint>
#include <expected>
#include <filesystem>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "desktop/call_session/media_session.hpp"
#include "desktop/classroom/camera_tiles.hpp"
#include "desktop/classroom/events.hpp"
#include "desktop/classroom/imports.hpp"
#include "desktop/classroom/notices.hpp"
#include "desktop/classroom/prep_tray.hpp"
#include "desktop/classroom/rows.hpp"
#include "desktop/classroom/status.hpp"
#include "desktop/classroom/tools.hpp"
#include "desktop/classroom/transfers.hpp"
#include "desktop/gui/gui.hpp"
#include "desktop/scene/board.hpp"
#include "desktop/workspace/input/text_input.hpp"
#include "desktop/workspace/paste/payload.hpp"
#include "desktop/workspace/room/room_state.hpp"

namespace classroom {

inline constexpr std::chrono::nanoseconds kStarToast{2'600'000'000};
inline constexpr std::chrono::seconds kPermitNotices{4};

// What the view reads of the shared board of the class and asks of it. The shared board view
// fills it when attached (`attach_cloud`); without one the view behaves as a solo board.
struct SharedBoardLink {
  std::function<SharedBoardState(const gui::App&)> state;
  std::function<std::vector<SendEntry>(const gui::App&)> sends;
  std::function<void(gui::App&)> sync_shared_reading;
  std::function<void(const std::string& text, std::optional<gui::Point> at, gui::App&)>
      insert_object;
  std::function<void(const std::string& send_id, gui::App&)> dismiss_send;
  // Minimising and restoring a shared material go to the class (only a teacher who may edit
  // materials).
  std::function<void(const scene::Id& object, bool minimized, gui::App&)> minimize_material;
  // A courseware page's two lines (who operates it, its status), when the class has them; the
  // reload that applies the class's courseware state afresh.
  std::function<std::optional<std::pair<std::string, std::string>>(const scene::Id& object,
                                                                   const gui::App&)>
      courseware_status;
  std::function<void(const scene::Id& object, gui::App&)> reload_courseware;
  // A local file sent into the class and placed at the board point (board units) or its own
  // default place; the shared board view checks and uploads it with its own messages.
  std::function<void(const std::filesystem::path& file, std::optional<gui::Point> board_point,
                     gui::App&)>
      send_local_file;
  // A web page put on the board; the refusal text when the address or the user may not.
  std::function<std::optional<std::string>(const std::string& address, gui::App&)> insert_web_page;
  // The transfer in progress, whose card shows over the object it fills.
  std::function<std::optional<CurrentTransfer>(const gui::App&)> current_transfer;
  // A participant's call picture put on the board as a window, at the board point or its
  // default place; the shared board view checks who may and whether the picture is live.
  std::function<void(const LiveDrag& picture, std::optional<gui::Point> at, gui::App&)>
      place_live_video;
  // A shared call picture taken off the board (the board's own record would come back with the
  // next shared refresh).
  std::function<void(const scene::Id& window, gui::App&)> recall_video;
  // The side panel's state, a version made the class's, and the panel's buttons.
  std::function<PreparationTray(const gui::App&)> preparation;
  std::function<void(const std::string& version_id, gui::App&)> pin_preparation_version;
  std::function<void(SyncAction action, gui::App&)> run_sync_action;
};

// What a paste's preparation gives: the file to send, or the message for the board.
using PasteOutcome = std::expected<std::filesystem::path, std::string>;

// The badge under the pointer while a call picture is dragged: "＋ 通话画面", roomier than a
// plain badge.
struct LiveDragBadge {
  gui::AnyElement render(gui::Window&, gui::Context<LiveDragBadge>&);
};

enum class VideoControl : std::uint8_t { PlayPause, Back, Forward };

class ClassroomView {
 public:
  using Cx = gui::Context<ClassroomView>;
  using RoomState = workspace::room::ClassroomRoomState;

  // Creates the view's own board and subscribes to it and to the media session.
  ClassroomView(std::string title, gui::Entity<call_session::MediaSession> media, Cx& cx);

  gui::AnyElement render(gui::Window& window, Cx& cx);

  // The owner's push, once per render of the room: an equal record changes nothing and draws
  // nothing.
  void apply_room_state(RoomState state, Cx& cx);
  // Attaches the shared board; `observed` is its entity, whose changes redraw the view.
  template <class U>
  void attach_cloud(const gui::Entity<U>& observed, SharedBoardLink link, Cx& cx) {
    cloud_observation_ =
        cx.observe(observed, [](ClassroomView&, const gui::Entity<U>&, Cx& vcx) { vcx.notify(); });
    cloud = std::move(link);
    cx.notify();
  }
  void set_notice(std::string text, Cx& cx);

  // --- handlers
  void toggle_popover(ClassroomPopover which, Cx& cx);
  // "share-screen": stops the own share; else, unless someone else shares, lists the sources
  // and opens the picker once the list is there.
  void press_share_screen(Cx& cx);
  // "escape": true when a popover was open (the key then goes no further).
  bool close_popover(Cx& cx);
  void close_panel_on_page_pointer(Cx& cx);
  void step_page(int delta, Cx& cx);
  void zoom_by(float factor, Cx& cx);
  void choose_recording_quality(std::uint32_t lines, Cx& cx);
  void select_device(call_session::DeviceKind kind, const std::string& device_id, Cx& cx);
  void dismiss_send(const std::string& send_id, Cx& cx);
  void drop_material(const MaterialDrag& drag, gui::Point at, Cx& cx);
  // The tool column, its option panels and the selection bar.
  void choose_tool(scene::Tool tool, bool rectangle, gui::Window& window, Cx& cx);
  void open_popover(ClassroomPopover which, Cx& cx);  // never closes
  void step_history(bool redo, Cx& cx);
  void fit_board(Cx& cx);
  void edit_selected(SelectionEdit edit, Cx& cx);
  void set_pen(std::optional<bool> highlighter, std::optional<std::uint32_t> rgb,
               std::optional<float> width, Cx& cx);
  void set_eraser_size(float size, Cx& cx);
  // The material windows: `code` is the gesture's (move, or resize from a side or corner).
  void press_material(const scene::Id& id, gui::Point at, std::uint32_t code, gui::Window& window,
                      Cx& cx);
  void minimize_material(const scene::Id& id, Cx& cx);
  void restore_material(const scene::Id& id, Cx& cx);
  void remove_material(const scene::Id& id, Cx& cx);
  void turn_pdf(const scene::Id& id, int delta, Cx& cx);
  void control_video(const scene::Id& id, VideoControl control, Cx& cx);
  void set_material_sound(const scene::Id& id, bool muted, int level, Cx& cx);
  void web_action(const scene::Id& id, std::uint32_t action, Cx& cx);
  void turn_courseware(const scene::Id& id, int delta, Cx& cx);
  void reload_courseware(const scene::Id& id, Cx& cx);
  // Picks the object up under the select tool, as the room's check opens its first courseware.
  void select_object(const scene::Id& id, Cx& cx);
  // The imports menu: an entry's picker, each chosen path sent in the picker's order.
  void choose_import(const ImportEntry& entry, gui::Window& window, Cx& cx);
  void send_picked_material(const std::filesystem::path& path, Cx& cx);
  void open_web_link_dialog(gui::Window& window, Cx& cx);
  // The link field's address onto the board; a refusal stays in the dialog with the text.
  void add_web_link(Cx& cx);
  // A call picture onto the board (a tile's button or keys, or its drop at `at`).
  void place_live_video(const LiveDrag& picture, std::optional<gui::Point> at, Cx& cx);
  // A stage window pressed (`code` 0 moves it, else the grip's resize) and taken off the board.
  void press_stage_window(const scene::Id& id, gui::Point at, std::uint32_t code,
                          gui::Window& window, Cx& cx);
  void recall_video(const scene::Id& id, Cx& cx);
  // The preparation tray: a version pinned, an item put at the board's default place, a button
  // of the sync problem panel.
  void pin_preparation_version(const std::string& id, Cx& cx);
  void insert_prepared_item(const std::string& text, Cx& cx);
  void run_sync_action(SyncAction action, Cx& cx);
  // Ctrl+V with the board focused: true when the key was the paste's (it then goes no further).
  bool paste_from_clipboard(const gui::KeyDownEvent& e, gui::Window& window, Cx& cx);
  // A picture or file for the class: the teacher's and connection checks, then its preparation
  // off the UI thread; `point`: view pixels on the board, or the default place.
  void check_paste_allowed(workspace::paste::PastePayload payload, std::optional<gui::Point> point,
                           Cx& cx);
  // The preparation's end: its message on the board, or the file sent at the board point
  // recorded when the paste began.
  void finish_paste(PasteOutcome outcome, gui::Point board_point, Cx& cx);

  // --- what the render reads besides the board and the session
  bool teaching_ready(const gui::App& app) const;
  bool student_view() const { return room_state && !room_state->is_teacher; }
  bool teacher_controls() const {
    return room_state && room_state->is_teacher && room_state->room_live;
  }
  // One device group per kind, in the order asked: the session's devices and whether the
  // selected one is missing ("cameraSelectionMissing", "micSelectionMissing"; never the speaker).
  std::vector<DeviceGroup> device_selector_rows(std::span<const call_session::DeviceKind> kinds,
                                                const gui::App& app) const;
  // The call shown belongs to this class.
  bool call_belongs(const gui::App& app) const;

  std::string title;
  std::string notice;
  std::string web_link_error;
  std::optional<std::string> media_room;
  std::optional<RoomState> room_state;
  std::optional<gui::TimePoint> star_shown_at;
  std::optional<std::vector<PermitNotice>> permit_notices;
  std::uint64_t notice_serial = 0;
  std::optional<std::uint64_t> last_stars;
  KnownGrants known_grants = kUnknownGrants;
  std::vector<std::string> known_hands;  // the teacher's: the students' hands last seen up
  gui::Entity<scene::Board> board;
  gui::Entity<workspace::input::TextInput> link_input;
  gui::Entity<call_session::MediaSession> media;
  std::optional<SharedBoardLink> cloud;
  bool show_placed_videos = false;
  bool screen_picker_wanted = false;  // "share-screen" pressed, its source list still coming
  ClassroomPopover popover = ClassroomPopover::None;
  std::optional<std::string> hovered_key, hovered_bar_key;
  std::uint64_t renders = 0;  // frames this view drew anew

 private:
  void start_star_timer(gui::TimePoint shown, Cx& cx);
  void start_notice_timer(std::uint64_t serial, Cx& cx);
  void schedule_message_redraw(gui::TimePoint at, Cx& cx);

  gui::Div header(const gui::App& app, Cx& cx);
  gui::Div bottom_bar(const std::string& status, const gui::App& app, Cx& cx);
  gui::AnyElement body(gui::Window& window, std::optional<gui::Div> camera_column,
                       const TileInputs& tiles, bool screen_visible, Cx& cx);
  gui::Div share_view(Cx& cx);

  std::vector<gui::Subscription> subscriptions_;
  // The board's notify for the insets this view set from its own render: that frame already
  // draws them, so it is not a change to draw again.
  bool insets_notify_ours_ = false;
  gui::Subscription cloud_observation_;
  gui::Task<void> star_timer_, notice_timer_, message_timer_;
  std::optional<gui::TimePoint> message_redraw_at_;
};

}  // namespace classroom
