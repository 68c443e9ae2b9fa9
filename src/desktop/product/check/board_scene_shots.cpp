/*
 * Chooses the pictures due after a step and takes them one by one. For each, the room is put into
 * the product root, its courseware is opened, the window is redrawn and captured, the outcome is
 * written as a line, and the courseware is closed again. The root keeps the room pictured last,
 * which is the student's, when the hook ends.
 */
#include "desktop/product/check/board_scene_shots.hpp"

#include <chrono>
#include <cstdlib>

#include "core/base/utf8.hpp"
#include "desktop/check_support/failure.hpp"
#include "desktop/check_support/lines.hpp"
#include "desktop/native/capture.hpp"
#include "desktop/product/check/home_menu_checks.hpp"
#include "desktop/product/check/shot_reporters.hpp"

namespace product::check {

namespace {

constexpr int kShotRedraws = 30;

std::optional<std::string> text_variable(const char* name) {
  const char* value = std::getenv(name);
  // A value that is not valid UTF-8 counts as unset, which lets the caller fall back to the next
  // variable.
  if (!value || !base::utf8::is_valid(value)) return std::nullopt;
  return std::string(value);
}

// The room becomes the window's, and its first courseware is opened (or closed again).
void open_courseware(gui::App& app, gui::AnyWindowHandle window,
                     const gui::Entity<ProductRoot>& root, const gui::Entity<ClassView>& room) {
  // Room, courseware and redraw go through one window update, so the frame drawn at its end
  // already belongs to the new room.
  const auto done = app.update_window(window, [&](gui::Window& w, gui::App& a) {
    a.update(root, [&](ProductRoot& r, ProductRoot::Cx& cx) {
      r.classroom = room;
      cx.notify();
    });
    a.update(room, [](ClassView& v, ClassView::Cx& cx) { v.open_first_courseware(cx); });
    w.draw(a);
  });
  if (!done) check_support::fail(done.error());
}

bool capture(gui::App& app, gui::AnyWindowHandle window, const std::string& path) {
  // Two outcomes are kept apart: a missing window goes to fail, while a picture that could not be
  // saved only gives false and becomes a "failed" line.
  bool saved = false;
  if (!app.update_window(
          window, [&](gui::Window& w, gui::App&) { saved = native::save_window_capture(w, path); }))
    check_support::fail("window not found");
  return saved;
}

}  // namespace

std::optional<std::string> courseware_shot_dir() {
  if (auto own = text_variable("WEXA_COURSEWARE_SHOT_DIR")) return own;
  return text_variable("WEXA_UI_SHOT_DIR");
}

std::vector<CoursewareShot> courseware_shots(bool pptx, bool courseware_test, std::uint64_t step) {
  // The deck is tested first, so it never falls through to the package names below: step 61 with a
  // deck gives no pictures, while in a package run it gives the teacher's commit and then the
  // student's view.
  if (pptx) {
    switch (step) {
      case 60:
        return {{"pptx-teacher-page1", true}, {"pptx-student-page1", false}};
      case 65:
        return {{"pptx-teacher-page2", true}, {"pptx-student-page2", false}};
      case 66:
        return {{"pptx-teacher-page3", true}, {"pptx-student-page3", false}};
      default:
        return {};
    }
  }
  if (!courseware_test) return {};
  if (step == 61) return {{"teacher-commit", true}, {"student-follow", false}};
  if (step == 63) return {{"teacher-student-control", true}, {"student-control", false}};
  return {};
}

std::string courseware_shot_line(bool ok, std::string_view path) {
  return std::string("COURSEWARE_SHOT ") + (ok ? "ok " : "failed ") + std::string(path);
}

gui::Task<void> take_courseware_shots(SceneStep& step) {
  if (!step.shot_dir) co_return;
  for (const CoursewareShot& shot :
       courseware_shots(step.list.pptx, step.list.courseware_test, step.step)) {
    // Read from the pair for each picture, because a rejoin may have replaced the student's room
    // since an earlier step.
    const gui::Entity<ClassView>& room = shot.teacher ? step.pair.teacher : step.pair.student;
    open_courseware(step.app, step.window, step.root, room);
    // The 30 redraws give content that takes several frames time to show before the capture. The
    // lambda refers to this coroutine's variables, which is sound because it is awaited right
    // here.
    co_await step.app.foreground().spawn(
        [&] { return redraws(step.app, step.window, step.waits, kShotRedraws); });
    const std::string path = shot_path(*step.shot_dir, shot.name);
    check_support::write_line(courseware_shot_line(capture(step.app, step.window, path), path),
                              check_support::Stream::standard_output);
    // The same call closes what it opened above. Left open, the courseware would be closed, not
    // opened, at the start of this room's next picture.
    open_courseware(step.app, step.window, step.root, room);
  }
}

}  // namespace product::check
