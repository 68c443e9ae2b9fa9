/*
 * Runs one numbered step of the window check and holds the helpers the steps share.
 * run_classroom_ui_check gathers the window, view, board and media session into an Env, draws,
 * hands the step to the part that owns its number, draws again and saves a picture if the step has
 * a name in the table. Steps must run in ascending order on one WindowCheckState, since later ones
 * test what earlier ones left behind.
 */
#include "desktop/classroom_check/window_check.hpp"

#include <algorithm>
#include <array>
#include <utility>

#include "desktop/check_support/lines.hpp"
#include "desktop/check_support/posting.hpp"
#include "desktop/check_support/shots.hpp"
#include "desktop/classroom_check/screenshot.hpp"
#include "desktop/classroom_check/step_kit.hpp"
#include "desktop/native/input_posting.hpp"
#include "desktop/native/window_handle.hpp"

namespace classroom_check {

namespace {

struct ShotName {
  int step;
  std::string_view name;
};
// Pictures are taken after the named step has run. A step without an entry takes none, so
// renumbering steps means changing this table as well.
constexpr std::array<ShotName, 14> kShots = {{
    {10, "classroom-tiles-reward"},
    {12, "classroom-highlighter"},
    {14, "classroom-student-unauthorized"},
    {16, "classroom-student-granted"},
    {18, "classroom-student-revoked"},
    {19, "classroom-picture-open"},
    {21, "classroom-picture-actions"},
    {23, "classroom-picture-dropped"},
    {29, "classroom-material-inserted"},
    {30, "classroom-material-bars"},
    {32, "classroom-pen-menu"},
    {33, "classroom-material-resized"},
    {36, "classroom-materials-stacked"},
    {37, "classroom-minimized"},
}};

// Everyone may publish sound and video, but only a teacher starts with operation allowed.
workspace::room::LiveParticipant participant(std::string user, std::string id, std::string label,
                                             std::uint64_t stars, bool teacher) {
  workspace::room::LiveParticipant p;
  p.vendor_user_id = std::move(user);
  p.id = std::move(id);
  p.label = std::move(label);
  p.reward_count = stars;
  p.is_teacher = teacher;
  p.can_publish_audio = true;
  p.can_publish_video = true;
  p.operation_allowed = teacher;
  return p;
}

}  // namespace

// The user id "student" is the same one that the media status of step 0 names as the remote user.
// `rewards` sets only our own count; the student's stays at 2, so a change of argument changes
// nothing else.
workspace::room::ClassroomRoomState teacher_state(std::uint64_t rewards) {
  workspace::room::ClassroomRoomState s;
  s.status_line = "上课中 00:10";
  s.participants.push_back(participant("teacher", "t", "我", 0, true));
  s.participants.push_back(participant("student", "s", "学生", 2, false));
  s.own_reward_count = rewards;
  s.connected = true;
  s.is_teacher = true;
  s.room_live = true;
  s.operation_allowed = true;
  s.can_write_board = true;
  s.can_end_class = true;
  return s;
}

std::optional<std::string_view> step_shot_name(int step) {
  for (const ShotName& s : kShots)
    if (s.step == step) return s.name;
  return std::nullopt;
}

void run_classroom_ui_check(WindowCheckState& state, int step, gui::Window& window, gui::App& app,
                            const gui::Entity<classroom::ClassroomView>& view) {
  const classroom::ClassroomView& v = app.read(view);
  kit::Env e{window, app, view, v.board, v.media};
  // Brings layout and bounds up to date with whatever happened since the last step, before the
  // step measures them.
  e.draw();
  // Each bound is the first step of the next part: 0-9, 10-18, 19-28, then 29 up to kWindowSteps.
  // The same numbers are the cases of each part's switch, whose default fails the run.
  if (step < 10)
    kit::tiles_step(state, step, e);
  else if (step < 19)
    kit::tools_step(state, step, e);
  else if (step < 29)
    kit::pictures_step(state, step, e);
  else if (step < kWindowSteps)
    kit::materials_step(state, step, e);
  else
    check_support::fail("internal error: entered unreachable code");
  // Puts the step's own changes on screen, so that the picture below shows their result.
  e.draw();
  if (const auto name = step_shot_name(step)) {
    if (const auto folder = check_support::shot_folder()) {
      const std::string path = *folder + "/" + std::string(*name) + ".png";
      // A picture that cannot be saved is only reported in the line; it does not fail the check.
      const bool ok = save_screenshot(window, path);
      check_support::write_line(std::string("UI_SHOT ") + (ok ? "ok " : "failed ") + path);
    }
  }
}

namespace kit {

using check_support::postable;

// Returns once the input is posted, not once it is handled, so its effect belongs to the next
// step. A posting error ends the run with the text it gives.
void Env::post_drag(gui::Point at, float dx, float dy) {
  const std::intptr_t handle = postable(window);
  if (const auto error = native::post_drag(handle, at.x, at.y, dx, dy)) fail(*error);
}

void Env::post_move(gui::Point at) {
  const std::intptr_t handle = postable(window);
  if (const auto error = native::post_mouse_move(handle, at.x, at.y)) fail(*error);
}

// The front entry of the document's windows. In step 8 that is the first user's picture, as the
// second was closed in step 4.
scene::Rect picture_rect(const scene::Board& b) {
  if (b.model.doc.windows.empty()) fail(std::string(check_support::kNoneUnwrapped));
  return b.model.window_rect(b.model.doc.windows.front().frame);
}

MaterialBox material_box(const scene::Board& b, const scene::Rect& f) {
  const float zoom = b.model.zoom;
  MaterialBox m;
  // Zoom scales the position, while pan and the board's origin are added unscaled: at zoom 2,
  // position 30, pan 10 and origin 50 give 2 × 30 + 10 + 50 = 120.
  m.left = zoom * f.position.x + b.model.pan.x + b.bounds.origin.x;
  m.top = zoom * f.position.y + b.model.pan.y + b.bounds.origin.y;
  m.bottom = m.top + zoom * f.size.y;
  // A frame 40 wide at zoom 2 would be 80, so it is held at 120. The bottom edge keeps the true
  // scaled height.
  m.width = std::max(zoom * f.size.x, 120.0f);
  return m;
}

const scene::SceneObject& object(const scene::Board& b, const scene::Id& id) {
  return *unwrap(b.model.doc.get(id));
}

// The result refers into the board's document, so use it before the step changes the objects. An
// empty document fails the check, as back() needs an element.
const scene::SceneObject& last_object(const scene::Board& b) {
  if (b.model.doc.objects.empty()) fail(std::string(check_support::kNoneUnwrapped));
  return b.model.doc.objects.back();
}

}  // namespace kit

}  // namespace classroom_check
