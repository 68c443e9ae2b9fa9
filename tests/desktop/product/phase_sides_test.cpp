// The live-class check's phase comparison over two recorded sides: each case changes a side
// from two agreeing, settled, empty boards and says whether the phase has converged.
#include <gtest/gtest.h>

#include <bit>
#include <functional>

#include "desktop/product/check/phase_sides.hpp"

namespace product::check::phase {
namespace {

using cloud_scene::courseware::InstanceRow;
using control::scene_replica::ListedObject;
using Row = InstanceRow;

// Puts n in the last byte of the uuid, so a small number names an object and the same number means
// the same object on both sides. The helpers below use separate numbers for videos, pages, PDFs
// and courseware, so one case can combine them without a clash.
Uuid id(std::uint8_t n) {
  Uuid u{};
  u.bytes[15] = n;
  return u;
}

// Adds one to the bit pattern, which gives the adjacent larger float for positive finite input:
// 1.5f becomes a value about 0.00000012 higher. Negative input would move away from zero instead.
// The cases use it to show that a comparison is exact and has no tolerance.
float next_float(float f) {
  return std::bit_cast<float>(std::bit_cast<std::uint32_t>(f) + 1);
}

// An ordinary settled side: equal sequences, nothing on the boards, one page-update pass.
Side plain() {
  Side s;
  // The cases for phase 30 depend on this 7: a sequence baseline of 7 is not yet passed, a
  // baseline of 6 is.
  s.applied_sequence = 7;
  s.web_sync_passes = 1;
  s.content_rect = scene::Rect{{0, 28}, {1600, 840}};
  return s;
}

// The number serves as both id and z-index, so objects built from the same arguments are equal on
// both sides until a case changes one field.
ListedObject object(std::uint8_t n, float x, float y, float w, float h) {
  ListedObject o;
  o.id = id(n);
  o.placement.x = x;
  o.placement.y = y;
  o.placement.width = w;
  o.placement.height = h;
  o.placement.z_index = n;
  o.title = "课堂素材";
  return o;
}

// One row of the table. The change is applied to two agreeing sides, so a row spells out only what
// differs. It is a std::function because some rows capture the shared playing and page values.
struct Case {
  const char* name;
  std::uint64_t phase;
  std::function<void(Side& teacher, Side& student, Phase& phase)> change;
  bool converged;
};

// Applies the same edit to each side separately, leaving them equal. Rows that need a difference
// call this first and then alter one side alone.
void both(Side& t, Side& s, const std::function<void(Side&)>& f) {
  f(t);
  f(s);
}

// Both players get the same id, so the rows test the comparison of their states. A player present
// on one side only is written directly in its row.
void videos(Side& t, Side& s, VideoState tv, VideoState sv) {
  t.videos[id(1)] = tv;
  s.videos[id(1)] = sv;
}

void pages(Side& t, Side& s, PageState tp, PageState sp) {
  t.pages[id(2)] = tp;
  s.pages[id(2)] = sp;
}

// Assigning replaces the whole list, leaving one view on each side. Only the zoom can differ; the
// other values are the same on both.
void pdf(Side& t, Side& s, float zoom_t, float zoom_s) {
  t.pdf_views = {PdfView{id(3), 1, {0, 0, zoom_t, 1, 1}}};
  s.pdf_views = {PdfView{id(3), 1, {0, 0, zoom_s, 1, 1}}};
}

// The courseware row and its state share id(4), which ties the state to the row. The given value
// is wrapped under a "data" key, so a row of the table passes only the inner part, such as
// {"step": 1}.
void courseware_state(Side& t, Side& s, Json data) {
  both(t, s, [&](Side& x) {
    x.courseware = {Row{id(4), std::nullopt, "hash", 3, std::nullopt}};
    x.courseware_states = {{id(4), Json{{"data", data}}}};
  });
}

// A courseware object at (x, y, w, h) on both sides, one instance each, on a board whose content
// rectangle is 1600 × 900 below a 28 px bar: 4:3 fits by its height at 1200 wide, 16:9 fills it.
void fitted(Side& t, Side& s, float x, float y, float w, float h) {
  both(t, s, [&](Side& side) {
    // This replaces the 840 height from plain(). With 900, a 4:3 deck is 900 × 4 / 3 = 1200 wide
    // and centred at (1600 − 1200) / 2 = 200, which is where the fitted rows place it.
    side.content_rect = scene::Rect{{0, 28}, {1600, 900}};
    side.listed = {object(5, x, y, w, h)};
    side.courseware = {Row{id(5), std::nullopt, "hash", 1, std::nullopt}};
  });
}

TEST(PhaseSides, EachPhaseAgreesOnlyWhenBothSidesShowTheSameClass) {
  // Position in seconds, playing, still seeking.
  const VideoState playing{3.0, true, false};
  // Frame count, page shown, interactive, title. The rows for phases 16 to 18 change one of these
  // at a time on the teacher's side.
  const PageState page{3, true, false, "课件"};
  const Case cases[] = {
      {"nothing on either board", 1, [](Side&, Side&, Phase&) {}, true},
      {"videos 0.49 s apart", 1, [&](Side& t, Side& s, Phase&) {
         videos(t, s, playing, {3.49, true, false}); }, true},
      {"videos 0.5 s apart", 1, [&](Side& t, Side& s, Phase&) {
         // 3.0 and 3.5 are exact in binary, so this row lands on the limit itself: a gap of
         // exactly 0.5 s already counts as apart.
         videos(t, s, playing, {3.5, true, false}); }, false},
      {"a player still seeking", 1, [&](Side& t, Side& s, Phase&) {
         videos(t, s, playing, {3.0, true, true}); }, false},
      {"one side has no player", 1, [&](Side& t, Side&, Phase&) { t.videos[id(1)] = playing; }, false},
      {"13 playing", 13, [&](Side& t, Side& s, Phase&) { videos(t, s, playing, playing); }, true},
      {"13 paused", 13, [](Side& t, Side& s, Phase&) {
         videos(t, s, {3.0, false, false}, {3.0, false, false}); }, false},
      {"14 at 7.0 s", 14, [](Side& t, Side& s, Phase&) {
         videos(t, s, {7.0, true, false}, {7.1, true, false}); }, true},
      {"14 at 6.79 s", 14, [](Side& t, Side& s, Phase&) {
         // Both sides agree here, so the refusal comes from the position alone, not from a gap
         // between the players.
         videos(t, s, {6.79, true, false}, {6.79, true, false}); }, false},
      {"15 paused at 6.8 s", 15, [](Side& t, Side& s, Phase&) {
         // 6.8 itself is accepted and 6.79 in the next row is not, which fixes the lower bound for
         // the paused video.
         videos(t, s, {6.8, false, false}, {6.8, false, false}); }, true},
      {"15 paused at 6.79 s", 15, [](Side& t, Side& s, Phase&) {
         videos(t, s, {6.79, false, false}, {6.79, false, false}); }, false},
      {"15 still playing", 15, [](Side& t, Side& s, Phase&) {
         videos(t, s, {7.0, true, false}, {7.0, true, false}); }, false},
      {"pages shown on both", 1, [&](Side& t, Side& s, Phase&) { pages(t, s, page, page); }, true},
      {"a blank student page", 1, [&](Side& t, Side& s, Phase&) {
         pages(t, s, page, {3, false, false, "课件"}); }, false},
      {"16 interactive", 16, [&](Side& t, Side& s, Phase&) {
         // The student's page stays non-interactive and the phase still converges, so this flag is
         // not required to match across the sides.
         pages(t, s, {3, true, true, "课件"}, page); }, true},
      {"16 not yet interactive", 16, [&](Side& t, Side& s, Phase&) { pages(t, s, page, page); }, false},
      {"17 done on the teacher's page only", 17, [&](Side& t, Side& s, Phase&) {
         // The titles differ and this still converges; the next row shows that the student's page
         // having the done title as well is refused.
         pages(t, s, {3, true, true, kPageDoneTitle}, page); }, true},
      {"17 done on both pages", 17, [](Side& t, Side& s, Phase&) {
         pages(t, s, {3, true, true, kPageDoneTitle}, {3, true, false, kPageDoneTitle}); }, false},
      {"18 two frames, operation over", 18, [&](Side& t, Side& s, Phase&) {
         // Two frames against the student's three is enough: the counts need not be equal, but the
         // teacher's must be above one.
         pages(t, s, {2, true, false, "课件"}, page); }, true},
      {"18 one frame", 18, [&](Side& t, Side& s, Phase&) {
         pages(t, s, {1, true, false, "课件"}, page); }, false},
      {"PDF views equal", 19, [](Side& t, Side& s, Phase&) { pdf(t, s, 1.5f, 1.5f); }, true},
      {"PDF views one float bit apart", 22, [](Side& t, Side& s, Phase&) {
         pdf(t, s, 1.5f, next_float(1.5f)); }, false},
      {"PDF phase without a PDF", 25, [](Side&, Side&, Phase&) {}, false},
      {"PDF views apart outside the PDF phases", 31, [](Side& t, Side& s, Phase&) {
         // The same one-bit difference that fails phase 22 is ignored here, so the exact view
         // comparison is bound to certain phases.
         pdf(t, s, 1.5f, next_float(1.5f)); }, true},
      {"60 a 4:3 deck fitted", 60, [&](Side& t, Side& s, Phase&) {
         fitted(t, s, 200, 28, 1200, 900); }, true},
      {"60 0.4 wider than the fit", 60, [&](Side& t, Side& s, Phase&) {
         // Together with the next row this brackets the tolerance on the width: 0.4 off the 1200
         // fit passes, 0.6 off does not.
         fitted(t, s, 200, 28, 1200.4f, 900); }, true},
      {"60 0.6 narrower than the fit", 60, [&](Side& t, Side& s, Phase&) {
         fitted(t, s, 200, 28, 1199.4f, 900); }, false},
      {"60 a 16:9 deck for a fixture that is not PPTX", 60, [](Side& t, Side& s, Phase&) {
         fitted(t, s, 0, 28, 1600, 900); }, false},
      {"60 a 16:9 deck for a PPTX", 60, [](Side& t, Side& s, Phase& p) {
         // The placement is the same as in the row before; only this flag turns the expected
         // answer from false to true.
         p.pptx_fixture = true;
         fitted(t, s, 0, 28, 1600, 900); }, true},
      {"60 a shape 0.011 off", 60, [&](Side& t, Side& s, Phase&) {
         fitted(t, s, 200, 28, 1200, 892); }, false},
      {"60 above the content rectangle", 60, [&](Side& t, Side& s, Phase&) {
         fitted(t, s, 200, 27, 1200, 900); }, false},
      {"60 two instances", 60, [&](Side& t, Side& s, Phase&) {
         fitted(t, s, 200, 28, 1200, 900);
         both(t, s, [](Side& x) { x.courseware.push_back(x.courseware.front()); });
         // The copied row needs an id of its own to be a second instance. The listed object stays
         // single and still fits, so the extra instance is the only thing wrong.
         both(t, s, [](Side& x) { x.courseware.back().id = id(6); }); }, false},
      {"61 step 1", 61, [](Side& t, Side& s, Phase&) { courseware_state(t, s, {{"step", 1}}); }, true},
      {"61 step 1.0", 61, [](Side& t, Side& s, Phase&) { courseware_state(t, s, {{"step", 1.0}}); }, false},
      {"61 no courseware state", 61, [](Side&, Side&, Phase&) {}, false},
      {"62 an editing student", 62, [](Side& t, Side& s, Phase&) {
         courseware_state(t, s, Json::object());
         // The helper has to run first: it creates the row that front() refers to, and front() on
         // an empty list is undefined.
         both(t, s, [](Side& x) { x.courseware.front().editing_student = "学生"; }); }, true},
      {"62 no editing student", 62, [](Side& t, Side& s, Phase&) { courseware_state(t, s, Json::object()); }, false},
      {"63 picked 脑", 63, [](Side& t, Side& s, Phase&) {
         courseware_state(t, s, {{"picked", Json::array({"脑"})}}); }, true},
      {"65 page 2", 65, [](Side& t, Side& s, Phase&) {
         courseware_state(t, s, {{"steps", Json::array()}, {"page", 2}}); }, true},
      {"65 page 2.0", 65, [](Side& t, Side& s, Phase&) {
         // Numerically this equals the page 2 accepted above, yet a number held as floating point
         // is refused, as with step 1.0 in phase 61.
         courseware_state(t, s, {{"page", 2.0}, {"steps", Json::array()}}); }, false},
      {"66 still page 2", 66, [](Side& t, Side& s, Phase&) {
         courseware_state(t, s, {{"page", 2}, {"steps", Json::array()}}); }, false},
      {"courseware revisions apart", 1, [](Side& t, Side& s, Phase&) {
         courseware_state(t, s, Json::object());
         s.courseware.front().revision = 4; }, false},
      {"courseware shown states apart", 1, [](Side& t, Side& s, Phase&) {
         courseware_state(t, s, Json::object());
         t.courseware.front().shown = R"({"page":2})";
         // The two texts differ only in how the number is written, and that is enough to keep the
         // sides apart.
         s.courseware.front().shown = R"({"page":2.0})"; }, false},
      {"50 two pictures added and loaded", 50, [](Side& t, Side& s, Phase& p) {
         p.picture_baseline = 1;
         // Three pictures against a baseline of one means two were added, and the second 3 says
         // all of them have loaded. The following rows break one half each: {3, 2} has one
         // unloaded, {2, 2} has only one added.
         both(t, s, [](Side& x) { x.pictures = {3, 3}; }); }, true},
      {"50 one still loading", 50, [](Side& t, Side& s, Phase& p) {
         p.picture_baseline = 1;
         t.pictures = {3, 3};
         s.pictures = {3, 2}; }, false},
      {"50 one picture added", 50, [](Side& t, Side& s, Phase& p) {
         p.picture_baseline = 1;
         both(t, s, [](Side& x) { x.pictures = {2, 2}; }); }, false},
      {"30 at the sequence baseline", 30, [](Side& t, Side& s, Phase& p) {
         p.sequence_baseline = 7;
         // The equal PDF views are there so that the baseline alone decides: the next row has the
         // same views and converges.
         pdf(t, s, 1, 1); }, false},
      {"30 past the sequence baseline", 30, [](Side& t, Side& s, Phase& p) {
         p.sequence_baseline = 6;
         pdf(t, s, 1, 1); }, true},
      {"sequences apart", 1, [](Side&, Side& s, Phase&) { s.applied_sequence = 8; }, false},
      {"a board not settled", 1, [](Side&, Side& s, Phase&) { s.unsettled = "ink on the way"; }, false},
      {"the student's board never drawn", 1, [](Side&, Side& s, Phase&) { s.web_sync_passes = 0; }, false},
      {"objects apart only in their titles", 1, [](Side& t, Side& s, Phase&) {
         both(t, s, [](Side& x) { x.listed = {object(1, 10, 10, 100, 80)}; });
         s.listed.front().title = "通话画面"; }, true},
      {"objects one float bit apart", 1, [](Side& t, Side& s, Phase&) {
         both(t, s, [](Side& x) { x.listed = {object(1, 10, 10, 100, 80)}; });
         s.listed.front().placement.y = next_float(10); }, false},
      {"a live video's source apart", 1, [](Side& t, Side& s, Phase&) {
         // The object is marked live on both sides, so the source id set on the student's side is
         // the only difference.
         both(t, s, [](Side& x) { x.listed = {object(1, 10, 10, 100, 80)}; x.listed[0].live = true; });
         s.listed.front().source_id = id(8); }, false},
      {"PDF pages apart", 1, [](Side& t, Side& s, Phase&) {
         t.pdf_pages = {{id(3), 1}};
         s.pdf_pages = {{id(3), 0}}; }, false},
      {"equal ink", 1, [](Side& t, Side& s, Phase&) {
         both(t, s, [](Side& x) { x.ink = {InkStroke{id(7), scene::Attachment{1, id(3), {100, 80}}, {{1, 2}, {30, 40}}}}; }); }, true},
      {"ink on another attachment", 1, [](Side& t, Side& s, Phase&) {
         t.ink = {InkStroke{id(7), scene::Attachment{1, id(3), {100, 80}}, {{1, 2}, {30, 40}}}};
         // The stroke's id and points match the teacher's; only the first value of the attachment
         // differs, 0 against 1.
         s.ink = {InkStroke{id(7), scene::Attachment{0, id(3), {100, 80}}, {{1, 2}, {30, 40}}}}; }, false},
      {"a stroke missing", 1, [](Side& t, Side&, Phase&) {
         t.ink = {InkStroke{id(7), std::nullopt, {{1, 2}, {30, 40}}}}; }, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Both sides and the phase are built anew for each row, so no change leaks into the next one.
    Side teacher = plain(), student = plain();
    Phase phase{c.phase, false, 0, std::nullopt};
    c.change(teacher, student, phase);
    EXPECT_EQ(phase_converged(teacher, student, phase), c.converged);
  }
}

// The name a phase that never converged logs: the first thing still apart, with what a board
// still waits for.
TEST(PhaseDifference, NamesTheFirstThingStillApart) {
  // This local type hides the Row alias for courseware rows declared at the top of the namespace.
  // Its rows capture nothing, so a plain function pointer is enough.
  struct Row {
    const char* name;
    void (*change)(Side&, Side&);
    std::string_view difference;
  };
  const Row rows[] = {
      {"agreed", [](Side&, Side&) {}, ""},
      {"a board waiting", [](Side&, Side& s) { s.unsettled = "courseware page not connected"; },
       "the student's board: courseware page not connected"},
      {"sequences before boards",
       [](Side& t, Side& s) {
         // Two things are apart at once. The expected name is that of the sequences, which fixes
         // the order of reporting: a sequence gap is named before a board that is still waiting.
         t.unsettled = "ink on the way";
         s.applied_sequence = 8;
       },
       "applied revision"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    Side teacher = plain(), student = plain();
    row.change(teacher, student);
    EXPECT_EQ(phase_difference(teacher, student, Phase{1, false, 0, std::nullopt}), row.difference);
  }
}

}  // namespace
}  // namespace product::check::phase
