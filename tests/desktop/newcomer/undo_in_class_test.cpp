// Undo and redo keys in a live class of the local classroom service, pressed on the teacher's
// room window as a user's keys reach it: the teacher moves the class's PDF by its title, draws on
// it while it stays selected, and Ctrl+Z takes back the stroke first, then the move, on the
// teacher's board and in the class's document the service keeps; Ctrl+Shift+Z brings both back.
// A press the class's history cannot take yet (the act still being saved, or the pen still
// down) leaves that act the next press's, rather than reaching past it to the one before.
#include <algorithm>
#include <cmath>
#include <cstdio>

#include "room/live_board.hpp"
#include "support/board_pdf.hpp"

namespace room::testing {
namespace {

struct Place {
  float x = 0, y = 0, width = 0, height = 0;
  bool operator==(const Place&) const = default;
};

bool near(const Place& a, const Place& b) {
  return std::abs(a.x - b.x) < 0.01f && std::abs(a.y - b.y) < 0.01f &&
         std::abs(a.width - b.width) < 0.01f && std::abs(a.height - b.height) < 0.01f;
}

std::string text(const std::optional<Place>& p) {
  if (!p) return "none";
  char out[96];
  std::snprintf(out, sizeof out, "%g,%g %gx%g", p->x, p->y, p->width, p->height);
  return out;
}

class UndoInClass : public RoomClass {
 protected:
  void seed_board() override {
    const auto seeded = testing_support::seed_board_pdf(service, *teacher.client, lesson);
    ASSERT_TRUE(seeded) << seeded.error();
  }
  const scene::Board& board() { return shown_board(app, teacher); }
  std::optional<scene::Id> pdf() {
    for (const auto& o : board().model.doc.objects)
      if (o.as<scene::PdfContent>()) return o.id;
    return std::nullopt;
  }
  std::uint64_t index_of(const scene::Id& id) {
    const auto& objects = board().model.doc.objects;
    return static_cast<std::uint64_t>(std::ranges::find(objects, id, &scene::SceneObject::id) -
                                      objects.begin());
  }
  std::optional<Place> shown(const scene::Id& id) {
    const scene::SceneObject* o = board().model.doc.get(id);
    if (!o) return std::nullopt;
    return Place{o->frame.position.x, o->frame.position.y, o->frame.size.x, o->frame.size.y};
  }
  std::vector<scene::Id> strokes() {
    std::vector<scene::Id> out;
    for (const auto& o : board().model.doc.objects)
      if (o.as<scene::InkContent>()) out.push_back(o.id);
    return out;
  }
  // A board point where the teacher's window shows it.
  gui::Point on_screen(scene::Vec2 p) {
    const scene::Board& b = board();
    return {b.bounds.origin.x + p.x * b.model.zoom + b.model.pan.x,
            b.bounds.origin.y + p.y * b.model.zoom + b.model.pan.y};
  }

  // The class's document as the service keeps it, read back.
  Json stored_scene() {
    return service.realtime_service(v(teacher).room.handle()->session_id)["checkpoint"]["scene"];
  }
  static std::optional<Place> stored_place(const Json& scene, const scene::Id& id) {
    for (const Json& m : base::json::member_or_null(scene, "materials")) {
      if (m.value("id", "") != id.to_string()) continue;
      const Json& p = m["placement"];
      return Place{p["x"].get<float>(), p["y"].get<float>(), p["width"].get<float>(),
                   p["height"].get<float>()};
    }
    return std::nullopt;
  }
  static std::vector<std::string> stored_ink(const Json& scene) {
    std::vector<std::string> out;
    for (const Json& stroke : base::json::member_or_null(scene, "ink"))
      out.push_back(stroke.value("id", ""));
    return out;
  }
  // Nothing of the teacher's board still on its way to the service.
  bool saved() {
    const auto& cloud = app.read(v(teacher).live_document);
    return cloud.replica.local_placements.empty() && !cloud.replica.in_flight &&
           !cloud.replica.layout_edit && !cloud.ink.active && cloud.ink.pending.empty() &&
           cloud.ink.changes.empty() && !cloud.ink.queued && !v(teacher).state.cloud_unsaved;
  }
  // Until the teacher's board and the stored document both show the PDF at `place` with
  // exactly `ink` drawn, nothing of the teacher's still unsaved.
  bool settles_at(const scene::Id& id, const Place& place, const std::vector<scene::Id>& ink) {
    std::vector<std::string> ids;
    for (const auto& s : ink) ids.push_back(s.to_string());
    return until([&] {
      if (!saved() || strokes() != ink || !shown(id) || !near(*shown(id), place)) return false;
      const Json scene = stored_scene();
      const auto stored = stored_place(scene, id);
      return stored && near(*stored, place) && stored_ink(scene) == ids;
    });
  }
  std::string what_shows(const scene::Id& id) {
    const Json scene = stored_scene();
    return "board " + text(shown(id)) + " with " + std::to_string(strokes().size()) +
           " strokes; service " + text(stored_place(scene, id)) + " with " +
           std::to_string(stored_ink(scene).size()) + " strokes; notice " + board().notice;
  }
  void drag_title(const scene::Id& id, float dx, float dy) {
    const auto title = teacher.driver->bounds(gui::ElementId("material-title", index_of(id)));
    ASSERT_TRUE(title) << dump(teacher);
    const gui::Point grip{title->origin.x + 40, title->origin.y + title->size.height / 2};
    teacher.driver->drag(grip, {grip.x + dx, grip.y + dy});
    teacher.driver->draw();
  }
  void key(const char* keystroke) {
    teacher.driver->press(keystroke);
    teacher.driver->draw();
  }

  // The PDF as the class opened, moved by its title, then a stroke on it with the pen while it
  // stays selected. Left: the PDF's place before and after the move, the stroke.
  struct Drawn {
    scene::Id pdf;
    Place seeded, moved;
    scene::Id stroke;
  };
  std::optional<Drawn> move_then_draw() {
    Drawn d;
    EXPECT_TRUE(until([&] {
      const auto id = pdf();
      return id && board().locks().shared_ids.contains(*id) && board().locks().may_edit_shared;
    })) << dump(teacher);
    if (!pdf()) return std::nullopt;
    d.pdf = *pdf();
    d.seeded = *shown(d.pdf);
    if (!settles_at(d.pdf, d.seeded, {})) return std::nullopt;

    drag_title(d.pdf, 80, 40);
    if (HasFailure()) return std::nullopt;
    const float z = board().model.zoom;
    d.moved = d.seeded;
    d.moved.x += 80 / z;
    d.moved.y += 40 / z;
    EXPECT_TRUE(settles_at(d.pdf, d.moved, {})) << "the move never settled: " << what_shows(d.pdf);
    EXPECT_EQ(board().model.picked, d.pdf) << "the move left the PDF unselected";

    click(teacher, "pen");
    const gui::Point from = on_screen({d.moved.x + 60, d.moved.y + 80});
    teacher.driver->drag(from, {from.x + 120, from.y + 50});
    teacher.driver->draw();
    const auto drawn = strokes();
    EXPECT_EQ(drawn.size(), 1u) << "no stroke on the PDF";
    if (drawn.size() != 1) return std::nullopt;
    d.stroke = drawn.front();
    EXPECT_EQ(board().model.picked, d.pdf) << "the stroke took the selection from the PDF";
    if (!settles_at(d.pdf, d.moved, {d.stroke})) {
      ADD_FAILURE() << "the stroke was never stored: " << what_shows(d.pdf);
      return std::nullopt;
    }
    return d;
  }
};

TEST_F(UndoInClass, CtrlZTakesBackTheStrokeOnTheSelectedPdfFirstThenItsMove) {
  const auto d = move_then_draw();
  ASSERT_TRUE(d);

  key("ctrl-z");
  EXPECT_TRUE(settles_at(d->pdf, d->moved, {}))
      << "the first Ctrl+Z did not take back the stroke alone: " << what_shows(d->pdf);
  key("ctrl-z");
  EXPECT_TRUE(settles_at(d->pdf, d->seeded, {}))
      << "the second Ctrl+Z did not take back the move: " << what_shows(d->pdf);

  // Redo brings them back newest undone first: the move, then the same stroke.
  key("ctrl-shift-z");
  EXPECT_TRUE(settles_at(d->pdf, d->moved, {}))
      << "the first Ctrl+Shift+Z did not bring back the move: " << what_shows(d->pdf);
  key("ctrl-shift-z");
  EXPECT_TRUE(settles_at(d->pdf, d->moved, {d->stroke}))
      << "the second Ctrl+Shift+Z did not bring back the stroke: " << what_shows(d->pdf);
}

// A third act with Ctrl+Z pressed while it is still under way: the move's as the button is
// released, the stroke's with the pen still down.
TEST_F(UndoInClass, CtrlZWhileTheLastActIsUnderWayTakesBackThatActNotTheOneBefore) {
  const auto d = move_then_draw();
  ASSERT_TRUE(d);
  enum class Last { Move, Stroke };
  for (const Last last : {Last::Move, Last::Stroke}) {
    SCOPED_TRACE(last == Last::Move ? "a second move" : "a second stroke, the pen down");
    const gui::Point at = on_screen({d->moved.x + 60, d->moved.y + 300});
    if (last == Last::Move) {
      click(teacher, "select");
      ASSERT_NO_FATAL_FAILURE(drag_title(d->pdf, 50, 50));
      key("ctrl-z");
    } else {
      click(teacher, "pen");
      teacher.driver->mouse_down(at);
      teacher.driver->mouse_move({at.x + 40, at.y + 20}, gui::MouseButton::Left);
      teacher.driver->mouse_move({at.x + 80, at.y + 30}, gui::MouseButton::Left);
      key("ctrl-z");
      // The press ended the stroke: the pen going on draws nothing more.
      teacher.driver->mouse_move({at.x + 120, at.y + 60}, gui::MouseButton::Left);
      teacher.driver->mouse_up({at.x + 120, at.y + 60});
      teacher.driver->draw();
      EXPECT_LE(strokes().size(), 2u);
    }
    // A press the history could not take yet says so; once saved, the next one takes the act.
    EXPECT_TRUE(until([&] { return saved(); })) << what_shows(d->pdf);
    if (strokes().size() != 1 || !near(*shown(d->pdf), d->moved)) {
      EXPECT_NE(board().notice.find("保存完成后再撤销"), std::string::npos) << board().notice;
      key("ctrl-z");
    }
    EXPECT_TRUE(settles_at(d->pdf, d->moved, {d->stroke}))
        << "Ctrl+Z did not take back the act under way alone: " << what_shows(d->pdf);
  }
  // The acts before them are next, newest first.
  key("ctrl-z");
  EXPECT_TRUE(settles_at(d->pdf, d->moved, {}))
      << "the stroke before was not the next: " << what_shows(d->pdf);
  key("ctrl-z");
  EXPECT_TRUE(settles_at(d->pdf, d->seeded, {}))
      << "the first move was not the next: " << what_shows(d->pdf);
}

}  // namespace
}  // namespace room::testing
