/*
 * Answers the media checks' questions about a room or a window and takes small steps on them;
 * whatever needs the window runs inside one window update through in_update. Such a result has two
 * layers: an error text means the update gave no answer, while false is itself an answer, for
 * instance a state that a poll should look at again. A condition that waiting can't mend goes
 * straight to check_support::fail.
 */
#include "desktop/product/check/live_probes.hpp"

#include <cstdlib>
#include <optional>
#include <utility>
#include <vector>

#include "desktop/check_support/failure.hpp"
#include "desktop/classroom_check/screenshot.hpp"
#include "desktop/cloud_scene/cloud_scene.hpp"
#include "desktop/cloud_scene_checks/probes.hpp"
#include "desktop/product/check/in_window.hpp"
#include "desktop/room/board_hooks.hpp"
#include "desktop/scene/board.hpp"

namespace product::check {

namespace {

struct Done {};

}  // namespace

std::expected<void, std::string> leave_by_media_role(gui::App& app, gui::AnyWindowHandle window,
                                                     const gui::Entity<ClassView>& room) {
  auto done = in_update<Done>(app, window, [&](gui::Window&, gui::App& a) {
    // The null test has to come before the comparison, since a string_view can't be built from a
    // null pointer. The match is exact: "Teacher" would take the other branch.
    const char* role = std::getenv("WEXA_MEDIA_ROLE");
    if (!role) check_support::fail("media role: WEXA_MEDIA_ROLE is not present");
    if (std::string_view(role) == "teacher") {
      a.read(room).room.leave();
    } else {
      a.update(room, [](ClassView& v, ClassView::Cx& cx) { v.leave_media_call(cx); });
    }
    return Done{};
  });
  if (!done) return std::unexpected(done.error());
  return {};
}

bool can_write_board(const base::json::Json& participant) {
  const base::json::Json* value = base::json::member(participant, "canWriteBoard");
  return value && value->is_boolean() && value->get<bool>();
}

std::expected<bool, std::string> local_can_write_board(gui::App& app, gui::AnyWindowHandle window,
                                                       const gui::Entity<ClassView>& room) {
  return in_update<bool>(app, window, [&](gui::Window&, gui::App& a) {
    return can_write_board(a.read(room).state.participant);
  });
}

std::expected<bool, std::string> page_turn_ink_handed_over(gui::App& app,
                                                           gui::AnyWindowHandle window,
                                                           const gui::Entity<ClassView>& room) {
  return in_update<bool>(app, window, [&](gui::Window& w, gui::App& a) {
    w.draw(a);
    const ClassView& view = a.read(room);
    const auto ink = room::ink_live::pdf_page_ink_summary(view, a);
    // Four is the two strokes present before the page turn's drawing plus the two open ones the
    // turn closed. False only asks the poll to look again, so the lookups below run once the ink
    // already matches.
    if (ink.strokes != 4 || ink.stroke_in_progress || ink.on_board != 0) return false;
    std::vector<std::pair<base::Uuid, std::uint64_t>> views;
    if (const auto shared = view.live_document)
      views = a.update(shared, [](cloud_scene::CloudScene& s, cloud_scene::CloudScene::Cx& cx) {
        return cloud_scene_checks::check_list(s, cx);
      });
    // An empty list, which a null live_document also leaves, is reported at once instead of
    // waiting out the poll's limit.
    if (views.empty()) check_support::fail("the board shows no shared PDF view");
    // Pages count from 0 here, so 1 is the second page.
    if (views.front().second != 1) return false;
    if (!a.read(a.read(view.classroom).board).previews().strokes.empty()) return false;
    return a.update(room,
                    [](ClassView& v, ClassView::Cx& cx) { return v.board_revision_settled(cx); });
  });
}

std::expected<bool, std::string> capture_window_file(gui::App& app, gui::AnyWindowHandle window,
                                                     std::string_view path) {
  return in_update<bool>(app, window, [&](gui::Window& w, gui::App&) {
    return classroom_check::save_screenshot(w, path);
  });
}

std::expected<bool, std::string> screencapture_window_file(gui::App& app,
                                                           gui::AnyWindowHandle window,
                                                           std::string_view path) {
  return in_update<bool>(app, window, [&](gui::Window& w, gui::App&) {
    return classroom_check::save_screen_area(w, path);
  });
}

}  // namespace product::check
