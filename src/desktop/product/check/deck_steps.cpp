/*
 * Measures the courseware deck on a room's board by turning fractions of the deck into window
 * points, and compares what the two rooms list. Each step runs as one window update through
 * in_update, so the values it returns belong to the same moment. Steps that need fresh geometry
 * first make a room the root's classroom and then force a frame, in that order. The two
 * edge-reading steps draw nothing themselves and rely on the teacher's room being laid out
 * already.
 */
#include "desktop/product/check/deck_steps.hpp"

#include <algorithm>

#include "desktop/check_support/failure.hpp"
#include "desktop/cloud_scene/cloud_scene.hpp"
#include "desktop/product/check/in_window.hpp"
#include "desktop/scene/board.hpp"

namespace product::check {

namespace {

// fx and fy are fractions of the deck's width and height, so (1.0, 0.5) is the middle of its right
// edge. A room without a deck ends in fail, so callers use the point without a test of their own.
gui::Point deck_point(const gui::App& app, const gui::Entity<ClassView>& room, float fx, float fy) {
  const auto at = app.read(room).deck_point_in_window(fx, fy, app);
  if (!at) check_support::fail(std::string(check_support::kNoneUnwrapped));
  return *at;
}

// Both edges are taken at the same height and subtracted: a left edge at x 340 and a right edge at
// x 940 give 600.
float deck_width(const gui::App& app, const gui::Entity<ClassView>& room) {
  const float right = deck_point(app, room, 1.0f, 0.5f).x;
  return right - deck_point(app, room, 0.0f, 0.5f).x;
}

// Only swaps the entity the root holds and asks for a redraw; draw_now has to follow before
// positions are read.
void show(gui::App& a, const gui::Entity<ProductRoot>& root, const gui::Entity<ClassView>& room) {
  a.update(root, [&](ProductRoot& r, ProductRoot::Cx& cx) {
    r.classroom = room;
    cx.notify();
  });
}

// A whole frame at once, so that the reads after it see this frame's layout: the board's place
// in the window and its page windows.
void draw_now(gui::Window& w, gui::App& a) {
  w.refresh();
  w.draw(a);
}

// A room without a live document gives an empty list, not a failure.
std::vector<control::scene_replica::ListedObject> listed(const gui::App& app,
                                                         const gui::Entity<ClassView>& room) {
  const auto shared = app.read(room).live_document;
  if (!shared) return {};
  return app.read(shared).replica.listed_objects();
}

bool settled(gui::App& app, const gui::Entity<ClassView>& room) {
  return app.update(room,
                    [](ClassView& v, ClassView::Cx& cx) { return v.board_revision_settled(cx); });
}

}  // namespace

// Order and length count as well: objects are paired by position, so [A, B] against [B, A] is
// false even when every placement matches.
bool same_placements(const std::vector<control::scene_replica::ListedObject>& a,
                     const std::vector<control::scene_replica::ListedObject>& b) {
  return std::ranges::equal(a, b, [](const auto& x, const auto& y) {
    return x.id == y.id && x.placement == y.placement;
  });
}

std::expected<gui::Point, std::string> deck_edge_point(gui::App& app, gui::AnyWindowHandle window,
                                                       const gui::Entity<ClassView>& teacher) {
  return in_update<gui::Point>(
      app, window, [&](gui::Window&, gui::App& a) { return deck_point(a, teacher, 1.0f, 0.5f); });
}

std::expected<DeckPenDrag, std::string> prepare_deck_pen_drag(
    gui::App& app, gui::AnyWindowHandle window, const gui::Entity<ProductRoot>& root,
    const gui::Entity<ClassView>& teacher) {
  return in_update<DeckPenDrag>(app, window, [&](gui::Window& w, gui::App& a) {
    show(a, root, teacher);
    DeckPenDrag out;
    // The tool is chosen before the frame is drawn, so that frame is already laid out with the pen
    // in hand.
    out.pen_colour =
        a.update(teacher, [](ClassView& v, ClassView::Cx& cx) { return v.set_board_tool(0, cx); });
    draw_now(w, a);
    // Both points share one height, so the drag is horizontal; on a deck 1000 wide it covers 300
    // pixels.
    out.start = deck_point(a, teacher, 0.3f, 0.4f);
    out.end = deck_point(a, teacher, 0.6f, 0.4f);
    const scene::Board& board = a.read(a.read(a.read(teacher).classroom).board);
    // The counts are taken in the same update as the points, so they are the baseline for a drag
    // that has not begun.
    out.ink_count = static_cast<std::uint64_t>(std::ranges::count_if(
        board.model.doc.objects,
        [](const scene::SceneObject& o) { return o.as<scene::InkContent>() != nullptr; }));
    out.pointer_reports = board.embedded().courseware_pointer_reports;
    return out;
  });
}

std::expected<DeckEdge, std::string> deck_edge_and_width(gui::App& app, gui::AnyWindowHandle window,
                                                         const gui::Entity<ClassView>& teacher) {
  return in_update<DeckEdge>(app, window, [&](gui::Window&, gui::App& a) {
    return DeckEdge{deck_point(a, teacher, 1.0f, 0.5f), deck_width(a, teacher)};
  });
}

std::expected<NarrowedDeck, std::string> narrowed_deck_state(
    gui::App& app, gui::AnyWindowHandle window, const gui::Entity<ProductRoot>& root,
    const gui::Entity<ClassView>& student, const gui::Entity<ClassView>& teacher) {
  return in_update<NarrowedDeck>(app, window, [&](gui::Window& w, gui::App& a) {
    // The teacher's room must come last, because deck_width below measures it in the frame just
    // drawn.
    for (const auto* room : {&student, &teacher}) {
      show(a, root, *room);
      draw_now(w, a);
    }
    const auto teacher_list = listed(a, teacher);
    const auto student_list = listed(a, student);
    NarrowedDeck out;
    out.width = deck_width(a, teacher);
    // Equal lists count only when both boards have settled, since a change still on its way could
    // make them differ a moment later.
    out.same =
        settled(a, teacher) && settled(a, student) && same_placements(teacher_list, student_list);
    return out;
  });
}

}  // namespace product::check
