#pragma once
// The window-update steps of the recording check: each reads (or, where named, drives) the live
// room view, its classroom view, the call or the shared board inside one update of the room's
// window and hands back a copy of what it read.
#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <vector>

#include "core/base/json.hpp"
#include "core/control/control_client.hpp"
#include "desktop/gui/gui.hpp"
#include "desktop/room/room_view.hpp"
#include "desktop/room_checks/recording_rules.hpp"
#include "desktop/scene/board.hpp"

namespace room_checks::recording_check {

using Room = gui::Entity<room::RoomView>;
template <class T>
using Step = std::expected<T, std::string>;

// The classroom's status text; empty without a status.
Step<std::string> status_text(gui::App& app, gui::AnyWindowHandle window, const Room& room);
// The recording button: absent when not shown, else whether it shows a recording.
Step<std::optional<bool>> recording_flag(gui::App& app, gui::AnyWindowHandle window,
                                         const Room& room);
// The file of the stretch being recorded.
Step<std::optional<std::string>> recording_path(gui::App& app, gui::AnyWindowHandle window,
                                                const Room& room);
// Raises the classroom's recording request, as its button does.
Step<bool> set_recording(gui::App& app, gui::AnyWindowHandle window, const Room& room, bool on);

// The call's status JSON, drawn first.
Step<Json> call_status(gui::App& app, gui::AnyWindowHandle window, const Room& room);
// Asks for the screen sources as the share button does; `listed` then tells when the answer is
// in.
Step<bool> refresh_screen_sources(gui::App& app, gui::AnyWindowHandle window, const Room& room);
Step<bool> screen_sources_listed(gui::App& app, gui::AnyWindowHandle window, const Room& room);
// Starts sharing the first source that is not a window ("the teacher may share", "a screen is
// offered" when there is none).
Step<bool> start_first_screen_share(gui::App& app, gui::AnyWindowHandle window, const Room& room);
Step<bool> stop_screen_share(gui::App& app, gui::AnyWindowHandle window, const Room& room);
// Mutes or unmutes the microphone while the call is in its room.
Step<bool> set_microphone(gui::App& app, gui::AnyWindowHandle window, const Room& room, bool on);

Step<bool> room_action(gui::App& app, gui::AnyWindowHandle window, const Room& room,
                       std::uint64_t action);
// The first courseware has applied a state of its page.
Step<bool> courseware_loaded(gui::App& app, gui::AnyWindowHandle window, const Room& room);
// The newest state a courseware page of the shared board reported when asked (its tone's "sound"
// is part of what it reports, not of what it commits).
struct PageReports {
  std::optional<Json> state;
  gui::Subscription subscription;
};
Step<gui::Entity<PageReports>> listen_to_pages(gui::App& app, gui::AnyWindowHandle window,
                                               const Room& room);
// Asks the first courseware's page for its state (answered into `reports`) and gives the
// "sound" of the newest report: absent without courseware, null when no report has one.
Step<std::optional<Json>> courseware_sound(gui::App& app, gui::AnyWindowHandle window,
                                           const Room& room,
                                           const gui::Entity<PageReports>& reports,
                                           std::uint64_t ask);

// Stops the current stretch as the room view does.
Step<bool> stop_stretch(gui::App& app, gui::AnyWindowHandle window, const Room& room);

struct SizeOffers {
  std::uint32_t lines = 0;                      // 0 while not recording
  std::optional<std::vector<SizeEntry>> sizes;  // the room's list, only while recording
  SizeBounds bounds;
  float scale = 1;
};
Step<SizeOffers> size_offers(gui::App& app, gui::AnyWindowHandle window, const Room& room);
Step<bool> set_quality(gui::App& app, gui::AnyWindowHandle window, const Room& room,
                       std::uint32_t lines);
Step<bool> show_size_menu(gui::App& app, gui::AnyWindowHandle window, const Room& room, bool open);

struct LessonContext {
  control::ControlClient client;
  std::string tenant;
  std::string lesson;  // empty when the document names none
};
Step<LessonContext> lesson_context(gui::App& app, gui::AnyWindowHandle window, const Room& room);

}  // namespace room_checks::recording_check
