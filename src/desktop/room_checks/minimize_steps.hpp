#pragma once
// The minimise scenario's steps on one live room view: the teacher minimises and restores a
// material window through the class, a student's restore must change nothing, and the judges the
// scenario applies to both rooms (the same listing, the same hidden windows, the window back in
// its frame, the class's record of the paused video). The steps never wait.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/base/json.hpp"
#include "core/base/uuid.hpp"
#include "core/control/scene_replica/replica.hpp"
#include "core/scene/types.hpp"
#include "desktop/gui/gui.hpp"
#include "desktop/room/room_view.hpp"

namespace room_checks::minimize_check {

using base::Uuid;
using control::scene_replica::ListedObject;

// Where the bench starts timing the scenario.
inline constexpr std::string_view kStarts = "minimize starts";
inline constexpr std::string_view kNoMaterial = "a material on the board";
inline constexpr std::string_view kMinimizeWaited = "minimizing waited for the room";
inline constexpr std::string_view kStudentRestored = "a student restored a window";
inline constexpr std::string_view kStillPlays = "the room still plays the minimized video";
inline constexpr std::string_view kCameBackElsewhere = "the window came back elsewhere";
inline constexpr std::string_view kNotConverged = "minimize did not converge";

// "MINIMIZE_UI_OK ..." with the material's video and courseware flags.
std::string result_line(bool video, bool courseware);

// Entry by entry in order: id, call-picture mark and its id, frame (exact, so a NaN never
// agrees), zIndex and the title's bytes.
bool listings_agree(const std::vector<ListedObject>& a, const std::vector<ListedObject>& b);

// The class's materials hold an entry of the id whose playback says it does not play; an entry
// that still plays does not end the search.
bool paused_in_materials(const base::json::Json& materials, const Uuid& id);

// What the board knows of a courseware page window.
struct PageRecord {
  bool told_hidden = false;
  bool shown = false;
};
// Nothing hidden, and a courseware page that was told it is hidden shows again; a courseware
// material without a page window passes.
bool is_restored(const std::vector<scene::Id>& hidden, bool courseware,
                 std::optional<PageRecord> page);

// The part of a placement a restore must give back exactly; the zIndex may change.
struct Frame {
  float x = 0, y = 0, width = 0, height = 0;
  bool operator==(const Frame&) const = default;
};
Frame frame_of(const ListedObject& entry);
std::string frame_text(const Frame& f);

// The material the scenario works on: the first listed object that is not a call picture, with
// whether the board plays it as a video or shows it as courseware.
struct Material {
  Uuid id;
  Frame frame;
  bool video = false;
  bool courseware = false;
};
std::optional<Material> pick_material(const room::RoomView& room, const gui::App& app);

// --- reads of one room
std::vector<ListedObject> listing(const room::RoomView& room, const gui::App& app);
std::vector<scene::Id> hidden_ids(const room::RoomView& room, const gui::App& app);
// The board's player of the shared video plays; no player counts as not playing.
bool video_playing(const room::RoomView& room, const gui::App& app, const Uuid& id);
bool room_restored(const room::RoomView& room, const gui::App& app, const Uuid& id,
                   bool courseware);
// The frame the teacher's replica lists for the material; ends the check when it is gone.
Frame material_placement(const room::RoomView& room, const gui::App& app, const Uuid& id);

// --- actions, inside an update of the room view
// The minimise through the class; the teacher's own board must hide exactly the material in the
// same update, before the class answers.
void teacher_minimizes(room::RoomView& teacher, const Uuid& id, room::RoomView::Cx& cx);
// A student's restore goes nowhere: the board still hides exactly the material.
void student_tries_restore(room::RoomView& student, const Uuid& id, room::RoomView::Cx& cx);
void teacher_restores(room::RoomView& teacher, const Uuid& id, room::RoomView::Cx& cx);

}  // namespace room_checks::minimize_check
