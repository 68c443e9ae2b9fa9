// What the board scenarios of the two-process media check judge: whether a board has reached
// the teacher's published view (and what counts as a published view), whether the observer
// sees the actor's pointer, whether a live cut shows before its commit, and the raise check's
// windows and front window.
#include <gtest/gtest.h>

#include <chrono>
#include <optional>
#include <string>
#include <vector>

#include "core/base/json.hpp"
#include "core/scene/document.hpp"
#include "desktop/room_checks/board_view_check.hpp"
#include "desktop/room_checks/pen_live_check.hpp"
#include "desktop/room_checks/raise_check.hpp"

namespace {

using base::json::Json;
using room_checks::board_view_check::follow_converged;
using room_checks::board_view_check::parse_viewport;
using scene::Id;
using scene::SceneObject;
using scene::Viewport;
using scene::live::RemotePointer;

// Only byte 0 is set and the other bytes stay zero. The ids_text expectation at the end of the
// windows test relies on this: id_of(2) must print as 02000000-0000-0000-0000-000000000000.
Id id_of(std::uint8_t first) {
  Id id;
  id.bytes[0] = first;
  return id;
}

// The view goes through viewport_text and is parsed back, so its numbers take the same text form
// as a published view. The teacher's exact case therefore also needs that round trip to keep each
// float unchanged.
Json shared(const Viewport& v) {
  return Json{
      {"viewport", {{"view", Json::parse(room_checks::board_view_check::viewport_text(v))}}}};
}

// The two roles are judged differently. The teacher must show the shared view exactly, while a
// student may show more of the board around it, as a window of another shape does, as long as the
// shared area stays covered and centred to within half a unit.
TEST(BoardViewFollow, ConvergesOnlyOnTheSharedViewWithinHalfAUnit) {
  const Viewport v{100, 5000, 1600, 900};
  struct Case {
    const char* name;
    std::optional<Viewport> published;
    Json scene;
    Viewport shown;
    bool teacher;
    bool converged;
  };
  // Worked numbers for the student: the shared view spans x 100 to 1700. Starting at 100.4 with
  // width 1599.2 ends at 1699.6, short by 0.4 a side, and passes; 100.6 with 1598.8 ends at
  // 1699.4, short by 0.6, and fails. For the centre, 0.5 + 1800 / 2 = 900.5 against 900 is already
  // too far, while 900.4 is accepted. A missing published view, or a scene that holds another view
  // or none, answers no whatever is shown.
  const std::vector<Case> cases = {
      {"teacher exactly on it", v, shared(v), v, true, true},
      {"teacher off by the last bit", v, shared(v), {100, 5000, 1600, 900.0001f}, true, false},
      {"student exactly on it", v, shared(v), v, false, true},
      {"student wider, centred", v, shared(v), {0, 5000, 1800, 900}, false, true},
      {"student taller, centred", v, shared(v), {100, 4900, 1600, 1100}, false, true},
      {"student inside by 0.4 a side",
       v,
       shared(v),
       {100.4f, 5000.4f, 1599.2f, 899.2f},
       false,
       true},
      {"student short by 0.6 a side",
       v,
       shared(v),
       {100.6f, 5000.6f, 1598.8f, 898.8f},
       false,
       false},
      {"student centre off by 0.5", v, shared(v), {0.5f, 5000, 1800, 900}, false, false},
      {"student centre off by 0.4", v, shared(v), {0.4f, 5000, 1800, 900}, false, true},
      {"no file", std::nullopt, shared(v), v, false, false},
      {"no shared viewport", v, Json::object(), v, false, false},
      {"shared view of another step", v, shared({100, 4000, 1600, 900}), v, true, false},
      {"shared view not an object", v, Json{{"viewport", {{"view", "x"}}}}, v, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(follow_converged(c.published, c.scene, c.shown, c.teacher), c.converged);
  }
}

// Pan is in screen units and has the opposite sign to the board position: 200 / 2 = 100 and 100 /
// 2 = 50 give the corner, 800 / 2 = 400 and 600 / 2 = 300 the size.
TEST(BoardViewFollow, VisibleAreaIsMinusPanOverZoomAndViewOverZoom) {
  scene::SceneModel m;
  m.zoom = 2;
  m.pan = {-200, -100};
  m.viewport = {800, 600};
  EXPECT_EQ(room_checks::board_view_check::visible_viewport(m), (Viewport{100, 50, 400, 300}));
}

TEST(BoardViewFile, OnlyAWholeObjectOfFourFiniteNumbersIsAView) {
  // 1333.3334f and 750.1f have no exact short decimal form, so equality after parsing holds only
  // if the writer prints enough digits to restore the same float.
  const Viewport v{-12.5f, 4321.25f, 1333.3334f, 750.1f};
  const std::string text = room_checks::board_view_check::viewport_text(v);
  EXPECT_EQ(parse_viewport(text), v) << text;
  EXPECT_EQ(text.find(' '), std::string::npos) << text;
  struct Case {
    const char* name;
    std::string text;
  };
  // Each text must be refused as a whole, with no partly filled view. The torn one is the first
  // half of a valid text, as a reader would get from an unfinished write. 1e300 is a finite double
  // but lies outside the range of float, so checking the parsed double for finiteness is not
  // enough.
  const std::vector<Case> none = {
      {"empty", ""},
      {"torn", text.substr(0, text.size() / 2)},
      {"an array", "[1,2,3,4]"},
      {"a key missing", R"({"x":1,"y":2,"width":3})"},
      {"a number as text", R"({"x":"1","y":2,"width":3,"height":4})"},
      {"null", R"({"x":null,"y":2,"width":3,"height":4})"},
      {"too large for a float", R"({"x":1e300,"y":2,"width":3,"height":4})"},
      {"trailing bytes", text + "x"},
  };
  for (const Case& c : none) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(parse_viewport(c.text), std::nullopt);
  }
}

TEST(PenLivePointer, OneFreshPointerWithTheActorsLabelToolAndPlace) {
  using room_checks::pen_live_check::pen_steps;
  using room_checks::pen_live_check::pointer_seen;
  // The steps are taken by position, so reordering pen_steps() changes what the cases below test.
  // The place and tool noted beside each line are what the matching case must show.
  const auto& teacher_pen = pen_steps()[0];     // (300, 260), pen
  const auto& student_pen = pen_steps()[3];     // (640, 330), pen
  const auto& teacher_eraser = pen_steps()[5];  // (420, 300), eraser
  const auto& student_arrow = pen_steps()[7];   // (500, 350), select
  const auto& put_down = pen_steps()[2];
  // The fields are label, x, y, colour, eraser flag and arrow flag. Several passing cases below
  // leave the colour at 0, so pointer_seen does not judge it; only the printed text at the end
  // checks it.
  const RemotePointer at_pen{"老师", 300, 260, 0xFFDF8A72, false, false};
  struct Case {
    const char* name;
    // A reference, so the step has to outlive the table. The named references above bind to
    // elements of what pen_steps() returns.
    const room_checks::pen_live_check::PenStep& step;
    std::uint64_t packets;
    std::vector<RemotePointer> pointers;
    bool seen;
  };
  // The place is compared axis by axis: 0.0099 off on both x and y passes, although the straight
  // distance is about 0.014. 260.01f is stored slightly more than 0.01 above 260 and fails. A
  // matching pointer with a packet count of 0 is refused, since nothing has arrived that could
  // have drawn it. For the put-down step the sense turns round: an empty list is the success, and
  // a pointer that remains is the failure.
  const std::vector<Case> cases = {
      {"the teacher's pen", teacher_pen, 3, {at_pen}, true},
      {"no packet yet", teacher_pen, 0, {at_pen}, false},
      {"two pointers", teacher_pen, 3, {at_pen, at_pen}, false},
      {"none", teacher_pen, 3, {}, false},
      {"0.0099 away", teacher_pen, 3, {{"老师", 300.0099f, 259.9901f, 0, false, false}}, true},
      {"0.01 away", teacher_pen, 3, {{"老师", 300, 260.01f, 0, false, false}}, false},
      {"the student's label", teacher_pen, 3, {{"学生", 300, 260, 0, false, false}}, false},
      {"the student's pen", student_pen, 1, {{"学生", 640, 330, 0, false, false}}, true},
      {"the eraser", teacher_eraser, 1, {{"老师", 420, 300, 0, true, false}}, true},
      {"the eraser shown as a pen",
       teacher_eraser,
       1,
       {{"老师", 420, 300, 0, false, false}},
       false},
      {"the arrow", student_arrow, 1, {{"学生", 500, 350, 0, false, true}}, true},
      {"the arrow shown as an eraser",
       student_arrow,
       1,
       {{"学生", 500, 350, 0, true, true}},
       false},
      {"put down, gone", put_down, 4, {}, true},
      {"put down, still there", put_down, 4, {at_pen}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(pointer_seen(c.step, c.packets, c.pointers), c.seen);
  }
  // This text is what a failed check prints, so it has to carry place, label, colour and both tool
  // flags. The colour is expected as lower-case hex with its alpha byte.
  const std::string shown = room_checks::pen_live_check::pointers_text({at_pen});
  for (const char* part : {"300", "260", "老师", "0xffdf8a72", "eraser: false", "arrow: false"})
    EXPECT_NE(shown.find(part), std::string::npos) << shown;
}

// A free stroke 300 wide and 4 high, from x 300 to 600. The eraser points in the erase test have x
// 450, the middle of it.
SceneObject ink(Id id) {
  SceneObject o;
  o.id = id;
  o.content = scene::InkContent{};
  o.frame = {{300, 300}, {300, 4}};
  return o;
}

// Stands for board content that is neither ink nor text: the erase check must ignore it, and the
// raise check must count it as a window.
SceneObject picture(Id id) {
  SceneObject o;
  o.id = id;
  o.content = scene::ImageContent{};
  o.frame = {{10, 10}, {400, 300}};
  return o;
}

// The live cut has to be caught before its commit. Once the commit lands, the stroke is replaced
// by two new ones, so finding the original id as the sole ink shows that the cut on screen is
// still a preview.
TEST(PenLiveErase, SeenOnlyWhileTheWholeStrokeIsTheOnlyInkAndThePassHasPoints) {
  const Id stroke = id_of(1);
  scene::live::Previews with_points;
  with_points.erasers.resize(1, scene::live::LiveEraserRecord{scene::EraserPass(4), id_of(9), 0});
  with_points.erasers[0].preview.points = {{450, 250}, {450, 260}};
  // The same eraser record as above but with no points, so the case using it can fail only on the
  // missing points.
  scene::live::Previews empty_pass;
  empty_pass.erasers.resize(1, scene::live::LiveEraserRecord{scene::EraserPass(4), id_of(9), 0});
  struct Case {
    const char* name;
    const scene::live::Previews& previews;
    std::vector<SceneObject> objects;
    bool seen;
  };
  // Named here because Case keeps a reference to its previews. A temporary written inside the
  // table would be gone by the time the loop reads it.
  const scene::live::Previews none;
  const std::vector<Case> cases = {
      {"the live cut over the stroke", with_points, {picture(id_of(5)), ink(stroke)}, true},
      {"no live eraser", none, {ink(stroke)}, false},
      {"a live eraser without points", empty_pass, {ink(stroke)}, false},
      {"already split into two ends", with_points, {ink(id_of(2)), ink(id_of(3))}, false},
      {"another stroke", with_points, {ink(id_of(4))}, false},
      {"the stroke and another", with_points, {ink(stroke), ink(id_of(4))}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(room_checks::pen_live_check::erase_seen_live(c.previews, scene::ObjectList(c.objects),
                                                           stroke),
              c.seen);
  }
  using room_checks::pen_live_check::both_ends;
  // After the commit the count must be exactly two and neither id may be the original's: one end,
  // three pieces, or a pair that still holds the old stroke are all refused.
  EXPECT_TRUE(both_ends({id_of(2), id_of(3)}, stroke));
  EXPECT_FALSE(both_ends({stroke, id_of(3)}, stroke));
  EXPECT_FALSE(both_ends({id_of(2)}, stroke));
  EXPECT_FALSE(both_ends({id_of(2), id_of(3), id_of(4)}, stroke));
}

TEST(RaiseWindows, TheWindowsAreWhatIsNeitherInkNorText) {
  SceneObject text;
  text.id = id_of(7);
  text.content = scene::TextContent{"字", 18, 0, false, scene::TextFont::Song};
  using room_checks::raise_check::material_ids;
  EXPECT_TRUE(material_ids(scene::ObjectList{}).empty());
  EXPECT_TRUE(material_ids(scene::ObjectList({ink(id_of(1)), text})).empty());
  // The order of the result is the order of the object list, with ink and text left out.
  // front_seen reads such a list from back to front, so that order matters.
  EXPECT_EQ(
      material_ids(scene::ObjectList({picture(id_of(2)), ink(id_of(1)), text, picture(id_of(3))})),
      (std::vector<Id>{id_of(2), id_of(3)}));

  using room_checks::raise_check::two_windows_ready;
  const std::vector<Id> two = {id_of(2), id_of(3)};
  // The first number is how many windows are listed and the second how many have loaded. Both, and
  // the number of ids, must be two; agreement between the first two is not enough, as the 3, 3
  // case shows.
  EXPECT_TRUE(two_windows_ready(2, 2, two));
  EXPECT_FALSE(two_windows_ready(2, 1, two));  // one still loading
  EXPECT_FALSE(two_windows_ready(3, 3, two));  // a third listed
  EXPECT_FALSE(two_windows_ready(2, 2, {id_of(2), id_of(3), id_of(4)}));
  EXPECT_EQ(room_checks::raise_check::ids_text(two),
            "[02000000-0000-0000-0000-000000000000, 03000000-0000-0000-0000-000000000000]");
}

TEST(RaiseWindows, TheExpectedWindowInFrontAfterTheHold) {
  using namespace std::chrono_literals;
  using room_checks::raise_check::front_seen;
  const Id lower = id_of(2), upper = id_of(3);
  struct Case {
    const char* name;
    std::vector<Id> windows;
    Id expected;
    std::chrono::nanoseconds since, hold;
    bool seen;
  };
  // The front window is the last in the list, so {lower, upper} has upper in front. The time since
  // the action must be strictly greater than the hold: 1500 ms against a hold of 1500 ms is still
  // no, 1600 ms is yes. An empty list has no front window and answers no.
  const std::vector<Case> cases = {
      {"upper in front", {lower, upper}, upper, 100ms, 0ms, true},
      {"lower in front", {upper, lower}, lower, 100ms, 0ms, true},
      {"still the other", {lower, upper}, lower, 100ms, 0ms, false},
      {"no windows", {}, upper, 100ms, 0ms, false},
      {"the student's row before its hold", {lower, upper}, upper, 1400ms, 1500ms, false},
      {"the student's row at its hold", {lower, upper}, upper, 1500ms, 1500ms, false},
      {"the student's row after its hold", {lower, upper}, upper, 1600ms, 1500ms, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(front_seen(c.windows, c.expected, c.since, c.hold), c.seen);
  }
}

}  // namespace
