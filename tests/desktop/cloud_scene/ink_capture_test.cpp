// The board's ink edits into pending shared work, on a real board model: pen strokes, eraser
// passes, moves and deletions compared against the held shared ink.
#include <gtest/gtest.h>

#include <fmt/format.h>

#include <cmath>
#include <set>

#include "core/base/json.hpp"
#include "core/scene/eraser.hpp"
#include "core/scene/model.hpp"
#include "desktop/cloud_scene/ink/capture.hpp"
#include "ink_records.hpp"

namespace cloud_scene::ink::testing {
namespace {

const Uuid kParent = ink_id(500);

// Everything one capture pass reads: a board model, the held shared ink, and plain fields from
// which the callbacks answer. A test edits the model or the ink first and then calls run(), which
// turns the difference into changes and pending strokes.
struct Board {
  scene::SceneModel model;
  InkSync ink;
  bool teacher = false;
  // Parents the shared document lists. It starts empty, so a stroke attached to a material waits
  // unless the case adds its parent.
  std::vector<Uuid> listed;
  // One page list, given for whichever parent is asked about. With nullopt a stroke on page 2 is
  // still recorded; a list limits which pages can be.
  std::optional<std::vector<Uuid>> pages;
  std::vector<std::string> events;

  Board() {
    model.viewport = {1600, 900};
    ink.own_participant = kMe;
    ink.enabled = true;
  }

  // A stroke the document holds, drawn on the board as the projection drew it.
  void hold(int n, const Uuid& author, Placement p, bool on_board = true) {
    // The head repeats the placement and size of the drawn stroke, so that a stroke nobody touched
    // compares as unchanged.
    const PendingStroke s = line_stroke(ink_id(n), p);
    Head head;
    head.id = ink_id(n);
    head.author_participant_id = author;
    head.placement = p;
    head.size.x = p.width;
    head.size.y = p.height;
    head.width = 8;
    head.color = 0xDF8A72u;
    head.revision = "3";
    ink.confirm(head.id, head);
    ink.keep_points(head.id, s.object.as<scene::InkContent>()->points);
    // Without this the stroke is held and projected but absent from the board, just as after a
    // deletion there.
    if (on_board) model.doc.objects.push_back(s.object);
    // The list keeps the projected order and the set answers membership; both must receive the id,
    // or the two would disagree.
    ink.projected.push_back(head.id);
    ink.projected_set.insert(head.id);
  }

  // Draws through the pen gesture itself, so the stroke gets its id and frame from the model. The
  // list must not be empty; a single point is a press and a release with no move.
  void draw(std::vector<scene::Vec2> points) {
    model.set_tool(scene::Tool::Pen);
    model.pointer_down(points.front().x, points.front().y);
    for (std::size_t i = 1; i < points.size(); ++i) model.pointer_move(points[i].x, points[i].y);
    model.finish_gesture();
  }

  void erase(scene::Vec2 from, scene::Vec2 to) {
    model.set_tool(scene::Tool::Eraser);
    model.pointer_down(from.x, from.y);
    // The model may erase any stroke here, so who may change which ink is left for capture to
    // decide.
    const scene::Erasable all = [](const scene::Id&) { return true; };
    model.erase_to(from.x, from.y, all);
    model.erase_to(to.x, to.y, all);
    model.finish_gesture();
  }

  // Changes a copy of the objects and assigns the whole list back, so the frame changes without a
  // gesture or a selection.
  void move_frame(int n, scene::Rect frame) {
    std::vector<scene::SceneObject> objects = model.doc.objects.items();
    for (auto& o : objects)
      if (o.id == ink_id(n)) o.frame = frame;
    model.doc.objects.assign(std::move(objects));
  }

  void run() {
    capture(ink, {model.doc.objects, model.selected(), model.cut_origins(), teacher,
                  [this](const Uuid& parent) {
                    return std::ranges::find(listed, parent) != listed.end();
                  },
                  [this](const Uuid&) { return pages; },
                  [this](std::string_view event, Json fields) {
                    // The event name and its JSON are joined without a gap, as in
                    // ink-create-known{...}.
                    events.push_back(std::string(event) + base::json::dump(fields));
                  }});
  }
};

// A material the strokes attach to.
scene::SceneObject parent() {
  scene::SceneObject o;
  o.id = kParent;
  o.content = scene::ImageContent{};
  o.frame = scene::make_rect(0, 0, 400, 300);
  return o;
}

// Looks the number up again by trying 1 to 599. An id the board made for itself matches none and
// prints as "new", since it cannot be known in advance.
std::string name_of(const Uuid& id) {
  for (int n = 1; n < 600; ++n)
    if (ink_id(n) == id) return std::to_string(n);
  return "new";
}

// The recorded work: changes in id order ("move 1 x=.. z=..", "remove 1"), then pending strokes
// with their cut source and zIndex.
std::string work(const InkSync& ink) {
  std::string out;
  // Sorting the finished lines makes the result independent of the ids the board makes up, and a
  // multiset keeps equal lines, such as the two pending pieces of one cut.
  std::multiset<std::string> lines;
  for (const auto& [id, change] : ink.changes) {
    if (change.is_remove())
      lines.insert("remove " + name_of(id));
    else
      lines.insert(fmt::format("move {} x={} w={} z={}", name_of(id), change.move_to->x,
                               change.move_to->width, change.move_to->z_index));
  }
  for (const auto& [id, stroke] : ink.pending) {
    // Null when the stroke is not a piece of a held one; otherwise the source id is turned back
    // into its test number.
    const Json* cut = base::json::member(stroke.record, "cut");
    lines.insert(fmt::format(
        "pending {} z={}{}{}", name_of(id), stroke.record["placement"]["zIndex"].get<int>(),
        cut ? " cut of " + name_of(*Uuid::parse((*cut)["source"].get<std::string>())) : "",
        stroke.record.contains("pageId") ? " paged" : ""));
  }
  for (const auto& l : lines) out += (out.empty() ? "" : "; ") + l;
  return out;
}

// Each act receives a fresh Board and only prepares it; the capture follows afterwards. An empty
// expected text means neither changes nor pending strokes may remain.
struct CaptureCase {
  const char* name;
  std::function<void(Board&)> act;
  std::string expected;
};

std::vector<CaptureCase> capture_cases() {
  return {
      {"a new stroke is pending with its move",
       [](Board& b) {
         // The points span x 100 to 180, and the stroke's frame reaches 3.5 further on each side:
         // it starts at 96.5 and is 80 + 7 = 87 wide.
         b.draw({{100, 100}, {140, 120}, {180, 100}});
       },
       "move new x=96.5 w=87 z=0; pending new z=0"},
      {"a moved held stroke",
       [](Board& b) {
         b.hold(1, kMe, at(10, 4));
         b.move_frame(1, scene::make_rect(50, 10, 20, 20));
       },
       "move 1 x=50 w=20 z=4"},
      {"a resized held stroke",
       [](Board& b) {
         b.hold(1, kMe, at(10, 4));
         // The corner stays at 10, 10, and only the width goes from 20 to 40: a new size counts as
         // a move too.
         b.move_frame(1, scene::make_rect(10, 10, 40, 20));
       },
       "move 1 x=10 w=40 z=4"},
      {"an unchanged held stroke records nothing", [](Board& b) { b.hold(1, kMe, at(10, 4)); }, ""},
      {"a removed held stroke",
       [](Board& b) {
         b.hold(1, kMe, at(10, 4));
         b.model.doc.objects.erase(0);
       },
       "remove 1"},
      {"an eraser cut of a held stroke is a removal and one piece per survivor at its zIndex",
       [](Board& b) {
         // The stroke runs from x 100 to 300 and the eraser crosses it at 200. The pieces' frames
         // are 94 to 198 and 202 to 306, each 104 wide, and both keep zIndex 7.
         b.hold(1, kMe, Placement{{}, 100, 100, 200, 40, 7});
         b.erase({200, 80}, {200, 160});
       },
       "move new x=202 w=104 z=7; move new x=94 w=104 z=7; pending new z=7 cut of 1; "
       "pending new z=7 cut of 1; remove 1"},
      {"a cut of a stroke known only as removed uploads plain strokes",
       [](Board& b) {
         b.hold(1, kMe, Placement{{}, 100, 100, 200, 40, 7});
         // The head has to be copied into removed before confirm_all({}) empties the confirmed
         // ones it is read from. With no confirmed source left, the pieces carry no cut and no
         // removal is sent.
         b.ink.removed[ink_id(1)] = b.ink.confirmed().at(ink_id(1));
         b.ink.confirm_all({});
         b.erase({200, 80}, {200, 160});
       },
       "move new x=202 w=104 z=7; move new x=94 w=104 z=7; pending new z=7; pending new z=7"},
      {"orphans of a deleted parent drop their work and send no removal",
       [](Board& b) {
         // Neither the stroke nor its parent is on the board. Stroke 1 has a waiting move and
         // stroke 2 is still pending; both must be dropped, and the missing held stroke must not
         // be read as a removal.
         b.hold(1, kMe, at(10, 4), false);
         edit_head(b.ink, ink_id(1), [](Head& h) { h.parent_id = kParent; });
         b.ink.changes[ink_id(1)] = PendingChange::move(at(30, 4));
         PendingStroke p = stroke_with(ink_id(2), 3, at(60, 5));
         p.object.attachment = scene::Attachment{std::nullopt, kParent, {100, 100}};
         b.ink.pending[ink_id(2)] = p;
         b.ink.changes[ink_id(2)] = PendingChange::move(at(60, 5));
       },
       ""},
      {"a student's move of the teacher's stroke records nothing",
       [](Board& b) {
         // The stroke belongs to another participant and teacher stays false, so its changed frame
         // must not become a change.
         b.hold(1, kPeer, at(10, 4));
         b.move_frame(1, scene::make_rect(50, 10, 20, 20));
         b.erase({0, 0}, {0, 1});
       },
       ""},
      {"the teacher's move of a student's stroke is recorded",
       [](Board& b) {
         b.teacher = true;
         b.hold(1, kPeer, at(10, 4));
         b.move_frame(1, scene::make_rect(50, 10, 20, 20));
       },
       "move 1 x=50 w=20 z=4"},
      {"a stroke on a parent not listed yet waits",
       [](Board& b) {
         PendingStroke s = stroke_with(ink_id(3), 3, at(10));
         s.object.attachment = scene::Attachment{std::nullopt, kParent, {100, 100}};
         // The parent is on the board, but listed is empty: being drawn locally is not enough for
         // a stroke to refer to it.
         b.model.doc.objects.push_back(parent());
         b.model.doc.objects.push_back(s.object);
       },
       ""},
      {"a stroke on a listed parent carries it",
       [](Board& b) {
         PendingStroke s = stroke_with(ink_id(3), 3, at(10));
         // The attachment names page 2, which must reach the record as a pageId; work() shows that
         // as "paged".
         s.object.attachment = scene::Attachment{2, kParent, {100, 100}};
         b.listed = {kParent};
         b.model.doc.objects.push_back(parent());
         b.model.doc.objects.push_back(s.object);
       },
       "move 3 x=10 w=20 z=0; pending 3 z=0 paged"},
      {"a stroke on a page beyond the parent's page list waits",
       [](Board& b) {
         PendingStroke s = stroke_with(ink_id(3), 3, at(10));
         s.object.attachment = scene::Attachment{3, kParent, {100, 100}};
         b.listed = {kParent};
         // Pages count from 0, so three ids cover pages 0 to 2 and page 3 has no id to refer to
         // yet.
         b.pages = std::vector<Uuid>{ink_id(501), ink_id(502), ink_id(503)};
         b.model.doc.objects.push_back(s.object);
       },
       ""},
      {"a stroke the document dropped while the board still shows it is not written back",
       [](Board& b) {
         b.hold(1, kPeer, at(10, 4));
         // The board and the projection still have the stroke, but no head confirms it any more.
         // Without the entry in removed it could pass for a newly drawn one.
         b.ink.removed[ink_id(1)] = b.ink.confirmed().at(ink_id(1));
         b.ink.confirm_all({});
       },
       ""},
      {"writing turned off records nothing",
       [](Board& b) {
         // The model knows nothing of this flag and draws as usual; capture alone has to leave the
         // stroke out.
         b.ink.enabled = false;
         b.draw({{100, 100}, {140, 120}});
       },
       ""},
  };
}

TEST(InkCapture, BoardEditsBecomeTheRightPendingWork) {
  for (const CaptureCase& c : capture_cases()) {
    SCOPED_TRACE(c.name);
    Board b;
    c.act(b);
    b.run();
    EXPECT_EQ(work(b.ink), c.expected);
  }
}

// The document derives a piece's points from the source's (its kept part, each point minus the
// offset): they must be the piece's points on the author's board, float for float.
TEST(InkCapture, ThePointsTheDocumentDerivesForAPieceAreTheAuthorsOwn) {
  Board b;
  b.hold(1, kMe, Placement{{}, 100, 100, 200, 40, 7});
  b.erase({200, 80}, {200, 160});
  b.run();
  ASSERT_EQ(b.ink.pending.size(), 2u);
  // Read after the capture: the source is recorded as removed by then, yet its points must still
  // be held, since the pieces are derived from them.
  const auto source = scene::eraser::widen(*b.ink.contents().at(ink_id(1)));
  for (const auto& [id, stroke] : b.ink.pending) {
    const Json& cut = stroke.record["cut"];
    const scene::Vec2 offset{cut["offset"]["x"].get<float>(), cut["offset"]["y"].get<float>()};
    const auto derived = scene::eraser::rebase_points(
        scene::eraser::sub_polyline(source, cut["from"].get<double>(), cut["to"].get<double>()),
        offset);
    const auto& own = *stroke.object.as<scene::InkContent>()->points;
    // Equal lengths are asserted first, because the loop below indexes both lists by the length of
    // one.
    ASSERT_EQ(derived.size(), own.size()) << base::json::dump(cut);
    for (std::size_t i = 0; i < own.size(); ++i) {
      // Exact equality on purpose: a tolerance would hide a difference in rounding between the two
      // ways of computing a point.
      EXPECT_EQ(derived[i].x, own[i].x) << i;
      EXPECT_EQ(derived[i].y, own[i].y) << i;
    }
  }
}

TEST(InkCapture, OnePointIsWrittenTwiceAndAKnownIdIsReported) {
  Board b;
  b.draw({{100, 100}});
  const Uuid id = b.model.doc.objects[0].id;
  // An empty head is enough, as it is the id's presence among the removed that must be reported.
  b.ink.removed[id] = Head{};
  b.run();
  ASSERT_TRUE(b.ink.pending.contains(id));
  const Json& points = b.ink.pending.at(id).record["points"];
  ASSERT_EQ(points.size(), 2u);
  EXPECT_EQ(points[0], points[1]);
  ASSERT_EQ(b.events.size(), 1u);
  EXPECT_TRUE(b.events[0].starts_with("ink-create-known{"));
  EXPECT_NE(b.events[0].find("\"removedByRoom\":true"), std::string::npos);
  EXPECT_TRUE(b.ink.projected_set.contains(id));
}

// A raise gives the top zIndex plus one, so 5 becomes 6. At 2147483647, the largest 32-bit value,
// adding one would overflow, so the value must stay.
TEST(InkCapture, BringingToFrontSaturatesAtTheLargestZIndex) {
  struct Row {
    std::int32_t top;
    std::int32_t expected;
  };
  for (const Row row : {Row{5, 6}, Row{2147483647, 2147483647}}) {
    Board b;
    b.hold(1, kMe, at(10, row.top));
    b.hold(2, kMe, at(40, 1));
    // The board drew stroke 2 on top while the projection ended with stroke 1.
    std::swap(b.ink.projected[0], b.ink.projected[1]);
    // Capture is given the selected object, and stroke 2 is the one that was raised, from zIndex 1
    // to above stroke 1.
    b.model.selection = {ink_id(2)};
    b.run();
    ASSERT_TRUE(b.ink.changes.contains(ink_id(2)));
    EXPECT_EQ(b.ink.changes.at(ink_id(2)).move_to->z_index, row.expected);
  }
}

}  // namespace
}  // namespace cloud_scene::ink::testing
