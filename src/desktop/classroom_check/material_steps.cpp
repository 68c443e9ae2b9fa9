// Steps 29-40: the demo PDF as a material window with the pen in hand (title bar, page bar,
// corner, the pen's menu), a second material on top of the first, minimise and restore, and a
// board that follows another participant's camera; step 40 writes the result line.
#include <algorithm>
#include <cmath>

#include "desktop/check_support/lines.hpp"
#include "desktop/check_support/shots.hpp"
#include "desktop/classroom_check/probes.hpp"
#include "desktop/classroom_check/screenshot.hpp"
#include "desktop/classroom_check/step_kit.hpp"
#include "desktop/native/capture.hpp"

namespace classroom_check::kit {

namespace {

using classroom::ClassroomPopover;

bool contains(const gui::Bounds& r, gui::Point p) {
  return p.x >= r.left() && p.x <= r.right() && p.y >= r.top() && p.y <= r.bottom();
}

// Looks at the rectangles registered on the board, so draw first after opening or closing a menu.
bool any_control_contains(const Env& e, gui::Point p) {
  return std::ranges::any_of(e.b().floating_controls,
                             [&](const gui::Bounds& r) { return contains(r, p); });
}

// The material under test changes on the way: the first PDF from step 29, the second from step 34
// on.
const scene::Id& material(const WindowCheckState& s) {
  return unwrap(s.material);
}

scene::Rect frame_of(const Env& e, const scene::Id& id) {
  return object(e.b(), id).frame;
}

// Pages count from 0 here: step 30 expects 0 and step 31, after one turn, expects 1. No page info
// gives nullopt.
std::optional<std::uint64_t> pdf_page(const Env& e, const scene::Id& id) {
  const auto info = e.b().pdf_page_info(id);
  return info ? std::optional(info->first) : std::nullopt;
}

// Compares with the count last stored in the state, so a step that adds an object on purpose must
// store the new count before this is used again.
void require_no_writing(const WindowCheckState& s, const Env& e, std::string_view sentence) {
  require(e.object_count() == s.object_count, sentence);
}

// The camera as one comparable value. Equality is exact, with no tolerance, because a board that
// follows must not move at all; the stream operator gives a failed comparison readable text.
struct PanZoomSeen {
  scene::Vec2 pan;
  float zoom = 1;
  friend bool operator==(const PanZoomSeen& a, const PanZoomSeen& b) {
    return a.pan.x == b.pan.x && a.pan.y == b.pan.y && a.zoom == b.zoom;
  }
  friend std::ostream& operator<<(std::ostream& out, const PanZoomSeen& p) {
    return out << "(" << xy_text(p.pan) << ", " << number_text(p.zoom) << ")";
  }
};

void wheel(Env& e, gui::Point at, gui::Point delta, gui::Modifiers modifiers) {
  e.on_board([&](scene::Board& b, scene::Board::Cx& cx) {
    b.on_wheel(scene::WheelInput{at, delta, false, modifiers}, cx);
  });
}

void key(Env& e, const char* name) {
  e.window.dispatch_input(gui::KeyDownEvent{gui::Keystroke{name, {}}, false, ""}, e.app);
}

// Takes over the PDF that step 28 inserted, halves it, and records its frame and the object count
// as the baseline for the next steps. It ends by dragging the title bar, 14 px above the box, by
// (60, 40); step 30 measures the result.
void insert_material(WindowCheckState& s, Env& e) {
  // The PDF is taken to be the last object in the document, so its load has to be over before it
  // is looked up.
  require(!e.b().pictures().cache().loading_file, "the demo PDF loads within a step");
  const scene::Id pdf = last_object(e.b()).id;
  // Scaling works on the selection, so the PDF is selected just for this call and released again;
  // the steps that follow start with nothing selected.
  e.on_board([&](scene::Board& b, scene::Board::Cx& cx) {
    b.model.selection = {pdf};
    b.scale_selection(0.5f, cx);
    b.model.selection.clear();
  });
  require_equal(e.b().model.tool, scene::Tool::Pen, "inserting keeps the tool in hand");
  s.material = pdf;
  e.draw();
  s.object_count = e.object_count();
  s.rect = frame_of(e, pdf);
  const MaterialBox box = material_box(e.b(), s.rect);
  e.post_drag({box.left + 30, box.top - 14}, 60, 40);
}

// Judges the 60 px corner drag from step 31 against the frame stored there. The growth is in board
// units and is multiplied by the zoom: at zoom 0.5, 120 units are the 60 px expected. It then
// opens the pen's menu and draws across the board centre for step 33 to check.
void corner_kept_shape(const WindowCheckState& s, Env& e) {
  const scene::Rect f = frame_of(e, material(s));
  const scene::Rect& r = s.rect;
  const float zoom = e.b().model.zoom;
  require(within((f.size.x - r.size.x) * zoom, 60, 1) && f.position.x == r.position.x &&
              f.position.y == r.position.y,
          "the window's corner resizes the material: " + frame_text(r) + " -> " + frame_text(f));
  require(within(f.size.x / f.size.y, r.size.x / r.size.y, 0.01f),
          "a corner keeps the material's shape");
  require_no_writing(s, e, "a press on the window's frame draws nothing");
  e.on_view([](View& v, View::Cx&) { v.popover = ClassroomPopover::PenOptions; });
  e.draw();
  // The menu has just been drawn, so its rectangle is included; a stroke starting on a control
  // would not test a press on the board.
  require(!any_control_contains(e, s.centre), "the board centre is clear of floating controls");
  // Unlike the imports menu in step 26, where the closing press draws nothing, this stroke must
  // both close the menu and write.
  e.post_drag(s.centre, 40, 24);
}

// Lays the second PDF, inserted in step 33, partly over the first, so that its page covers part of
// the lower window's title bar.
void stack_second(WindowCheckState& s, Env& e) {
  const scene::Id first = material(s);
  const scene::Id second = last_object(e.b()).id;
  require_unequal(first, second, "the second material was inserted");
  e.on_board([&](scene::Board& b, scene::Board::Cx& cx) {
    const scene::Rect a = object(b, first).frame;
    const scene::SceneObject& upper = object(b, second);
    const auto pages = b.model.doc.pdf_pages_on_board(upper);
    // The offset below is read from the first page, so there must be one.
    if (pages.empty()) fail(std::string(check_support::kNoneUnwrapped));
    // The page need not begin at its object's corner. Subtracting this offset puts the page's
    // corner, not the frame's, 40 px right of and 68 px above the first material's corner;
    // dividing by the zoom turns those pixels into board units.
    const scene::Vec2 o{pages.front().rect.position.x - upper.frame.position.x,
                        pages.front().rect.position.y - upper.frame.position.y};
    const float zoom = b.model.zoom;
    scene::SceneObject* moved = b.model.doc.objects.find_mut(second);
    moved->frame.position = {a.position.x + 40 / zoom - o.x, a.position.y - 68 / zoom - o.y};
    b.objects_changed(cx);
  });
  s.object_count = e.object_count();
  // From here the state is split on purpose: the rectangle is the lower window's, the material id
  // the upper one's. Steps 35 and 36 rely on both.
  s.rect = frame_of(e, first);
  const auto& ids = e.b().model.doc.objects;
  // Document order is stacking order, a higher index lying in front.
  require(unwrap(ids.index_of(second)) > unwrap(ids.index_of(first)), "the new material is on top");
  s.material = second;
}

// Presses where the lower window's title bar lies beneath the upper page. The spot must look white
// first, which proves the page covers the bar; the posted stroke then shows in step 36 which
// window took the press.
void press_over(const WindowCheckState& s, Env& e) {
  const MaterialBox box = material_box(e.b(), s.rect);
  const gui::Point spot{box.left + 100, box.top - 14};
  // The picture is taken before the colour check, so it exists even when that check fails. A
  // failed save is only logged and does not stop the step.
  if (const auto folder = check_support::shot_folder()) {
    const std::string path = *folder + "/classroom-materials-over.png";
    const bool ok = save_screenshot(e.window, path);
    check_support::write_line(std::string("UI_SHOT ") + (ok ? "ok " : "failed ") + path +
                              " spot=" + point_text(spot));
  }
  const auto white =
      native::window_region_has_color(e.window, {spot.x - 6, spot.y - 6, 12, 12}, 0xFFFFFF);
  const std::uint64_t expected = white_expected(e.window.scale_factor());
  require(white_holds(white, expected),
          "the lower title bar shows over the page above it: " + count_text(white) + " of " +
              std::to_string(expected) + " pixels white");
  e.post_drag(spot, 30, 20);
}

// Reads the outcome of the press on the overlap: the lower window stayed put, one object was
// added, and the ink belongs to the upper material. It ends with a click on the upper title bar,
// 40 px from its right end, whose effect step 37 checks.
void pressed_upper(WindowCheckState& s, Env& e) {
  const scene::Board& b = e.b();
  // The lower window's id is no longer in the state, so it is recognised by a frame exactly equal
  // to the stored one.
  require(std::ranges::any_of(b.model.doc.objects,
                              [&](const scene::SceneObject& o) { return o.frame == s.rect; }),
          "a press on the material above dragged the window below it");
  require(e.object_count() == s.object_count + 1, "the press writes");
  const scene::Id upper = material(s);
  require(std::ranges::any_of(b.model.doc.objects,
                              [&](const scene::SceneObject& o) {
                                return o.as<scene::InkContent>() && o.attachment &&
                                       o.attachment->parent == upper;
                              }),
          "the stroke is written on the material above");
  // The stored rectangle now passes to the upper window; steps 37 and 38 need the frame it had
  // before being minimised.
  s.rect = frame_of(e, upper);
  const MaterialBox box = material_box(b, s.rect);
  e.post_drag({box.left + box.width - 40, box.top - 14}, 0, 0);
}

// A minimised window must vanish in every respect tested here: it has no visible frame, takes no
// hit at its old centre, shows none of its ink and is not selected. The click on the bar at the
// bottom left then brings it back for step 38.
void minimized(const WindowCheckState& s, Env& e) {
  const scene::Board& b = e.b();
  const scene::Id id = material(s);
  // Comparing the whole list also shows that no other window was hidden along with it.
  require_equal(b.model.doc.hidden, std::vector<scene::Id>{id},
                "the minimize button minimized the window");
  require(!b.model.doc.frame(object(b, id)), "a minimized window still shows");
  const scene::Vec2 centre{s.rect.position.x + s.rect.size.x / 2,
                           s.rect.position.y + s.rect.size.y / 2};
  require_unequal(b.model.doc.object_at(centre, true), std::optional<scene::Id>(id),
                  "a minimized window takes presses");
  require(std::ranges::none_of(b.model.doc.objects,
                               [&](const scene::SceneObject& o) {
                                 return o.attachment && o.attachment->parent == id &&
                                        b.model.doc.frame(o).has_value();
                               }),
          "ink on a minimized window still shows");
  require_equal(b.model.selected(), std::optional<scene::Id>{});
  // The bar is aimed at from the board's bottom-left corner: with origin (0, 50) and a viewport
  // 600 high the point is (32, 627).
  const gui::Point bar{b.bounds.origin.x + 32, b.bounds.origin.y + b.model.viewport.y - 23};
  require(any_control_contains(e, bar), "the bar shows at the bottom-left corner");
  e.post_drag(bar, 0, 0);
}

void restored(const WindowCheckState& s, Env& e) {
  const scene::Board& b = e.b();
  const scene::Id id = material(s);
  require(b.model.doc.hidden.empty(), "the bar did not bring the window back");
  require_equal(frame_of(e, id), s.rect, "the window came back elsewhere");
  // The walk runs from back to front, so the last match is the frontmost window. Text and ink are
  // skipped, since strokes written on a material are objects of their own and may come later in
  // the order.
  std::optional<scene::Id> top;
  for (const scene::SceneObject& o : b.model.doc.objects)
    if (!o.as<scene::TextContent>() && !o.as<scene::InkContent>()) top = o.id;
  require_equal(top, std::optional<scene::Id>(id), "the window came back in front");
  e.on_board([](scene::Board& bd, scene::Board::Cx& cx) {
    // Builds the currently visible area in board units, moved 1500 units down. With pan y -200 and
    // zoom 2 the visible top is 100, so the followed view starts at 1600 with its size unchanged.
    const float zoom = bd.model.zoom;
    bd.model.follow_viewport({-bd.model.pan.x / zoom, 1500 - bd.model.pan.y / zoom,
                              bd.model.viewport.x / zoom, bd.model.viewport.y / zoom});
    bd.objects_changed(cx);
  });
  // Step 39 sends page keys through the window, and they must reach the board for its test to mean
  // anything.
  e.window.focus(e.b().focus);
}

// Tries the camera by wheel, by wheel with the platform key, by page keys and by direct zoom, page
// scroll and fit calls. One comparison at the end covers them all, so a failure does not say which
// one moved it.
void follower_locked(const WindowCheckState& s, Env& e) {
  const PanZoomSeen saved{e.b().model.pan, e.b().model.zoom};
  wheel(e, s.centre, {30, -300}, {});
  gui::Modifiers platform;
  platform.platform = true;
  wheel(e, s.centre, {30, -300}, platform);
  key(e, "pagedown");
  key(e, "pageup");
  e.on_board([](scene::Board& b, scene::Board::Cx& cx) {
    b.model.zoom_at(b.bounds.size.width / 2, b.bounds.size.height / 2, 1.5f);
    b.objects_changed(cx);
    b.model.scroll_to_page(b.model.visible_pages().first + 3);
    b.objects_changed(cx);
    b.fit_content(cx);
  });
  e.draw();
  require_equal(PanZoomSeen{e.b().model.pan, e.b().model.zoom}, saved,
                "a student moved the camera it follows");
  // Following ends here so that step 40 can show the wheel works again; without that, a wheel that
  // never reached the board would also pass this step.
  e.on_board([](scene::Board& b, scene::Board::Cx& cx) {
    b.model.followed.reset();
    b.objects_changed(cx);
  });
}

}  // namespace

// Most steps first check the input posted by the step before and then post their own, so they must
// run in order, with time between calls for the window to handle the input.
void materials_step(WindowCheckState& s, int step, Env& e) {
  switch (step) {
    case 29:
      insert_material(s, e);
      return;
    case 30: {
      const scene::Rect f = frame_of(e, material(s));
      const float zoom = e.b().model.zoom;
      const scene::Vec2 moved{(f.position.x - s.rect.position.x) * zoom,
                              (f.position.y - s.rect.position.y) * zoom};
      require(title_drag_holds(moved.x, moved.y),
              "the title bar drags the material: " + xy_text(moved));
      require_no_writing(s, e, "a press on the title bar draws nothing");
      require_equal(pdf_page(e, material(s)), std::optional<std::uint64_t>(0));
      // Aims 46 px right of the middle and 16 px below the page, at the control that turns to the
      // next page.
      const MaterialBox box = material_box(e.b(), f);
      e.post_drag({box.left + box.width / 2 + 46, box.bottom + 16}, 0, 0);
      return;
    }
    case 31: {
      require(pdf_page(e, material(s)) == std::optional<std::uint64_t>(1),
              "the page bar turns the page with the pen in hand");
      require_no_writing(s, e, "a press on the page bar draws nothing");
      // The title drag moved the material, so the frame is stored anew as the baseline for the
      // corner drag. The press lands 2 px inside the corner, which lies 32 px below the box, under
      // the page bar.
      s.rect = frame_of(e, material(s));
      const MaterialBox box = material_box(e.b(), s.rect);
      e.post_drag({box.left + box.width - 2, box.bottom + 32 - 2}, 60, 0);
      return;
    }
    case 32:
      corner_kept_shape(s, e);
      return;
    case 33:
      require(e.v().popover == ClassroomPopover::None,
              "a press on the board closes the pen's menu");
      require(e.object_count() == s.object_count + 1,
              "the press that closes the pen's menu writes");
      // Compares with the rectangle kept in step 22, after the participant picture was scaled.
      require(picture_rect(e.b()) == s.resized_rect, "material checks left the picture alone");
      require(!e.app.read(e.media).call.has_value(), "UI checks must never open RTC");
      e.on_board([](scene::Board& b, scene::Board::Cx& cx) {
        // A point in the viewport becomes board units by taking off the pan and dividing by the
        // zoom: 20% of 1000 px with pan 50 and zoom 2 gives 75.
        const scene::Vec2 at{(0.2f * b.model.viewport.x - b.model.pan.x) / b.model.zoom,
                             (300 - b.model.pan.y) / b.model.zoom};
        b.pictures().insert_pdf(b, scene::BuiltinPdf{}, at, cx);
      });
      return;
    case 34:
      stack_second(s, e);
      return;
    case 35:
      press_over(s, e);
      return;
    case 36:
      pressed_upper(s, e);
      return;
    case 37:
      minimized(s, e);
      return;
    case 38:
      restored(s, e);
      return;
    case 39:
      follower_locked(s, e);
      return;
    case 40: {
      // The counterpart to step 39: a wheel turn that had no effect while following must now
      // change the pan.
      const scene::Vec2 saved = e.b().model.pan;
      wheel(e, s.centre, {0, -300}, {});
      const scene::Vec2 now = e.b().model.pan;
      require(now.x != saved.x || now.y != saved.y,
              "the wheel no longer scrolls a board of one's own");
      check_support::write_line(kWindowCheckLine);
      return;
    }
    default:
      fail("internal error: entered unreachable code");
  }
}

}  // namespace classroom_check::kit
