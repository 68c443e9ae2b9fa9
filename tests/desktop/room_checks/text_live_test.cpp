// The live text scenario's verdicts: what the student's board must show after each typing step
// (from the board's previews and saved objects, a composition taken from a real input), and
// where the moved box must be, live and saved.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "../input/fixture.hpp"
#include "desktop/room_checks/text_check.hpp"
#include "desktop/room_checks/text_live_check.hpp"

namespace {

namespace tl = room_checks::text_live_check;
using room_checks::text_check::LiveText;
using room_checks::text_check::MarkedBytes;
using room_checks::text_check::sample_phrase;
using room_checks::text_check::TextLiveExpectation;
using scene::Id;
using scene::SceneObject;
using scene::Vec2;
using scene::live::LiveTextPreview;

// Sets byte 0 alone, so two ids from different arguments differ in that byte and compare unequal.
Id id_of(std::uint8_t first) {
  Id id;
  id.bytes[0] = first;
  return id;
}

// Builds a saved text box whose size, colour and frame extent are fixed. Id, text and position are
// the parts a test varies, so a failed verdict points at one of those.
SceneObject text_object(Id id, std::string text, Vec2 at = {40, 50}) {
  SceneObject o;
  o.id = id;
  o.content = scene::TextContent{std::move(text), 24, 0xD36D61, false, {}};
  o.frame = {at, {360, 70}};
  return o;
}

// Wraps the same box as a live preview. The defaults describe the plain accepted case, with no
// composition and the teacher's label as author, so a test names an argument just where it departs
// from that.
LiveTextPreview preview(Id id, std::string text, std::optional<gui::ByteRange> composing = {},
                        std::string author = tl::kTeacherLabel, Vec2 at = {40, 50}) {
  // Aggregate initialisation goes by position: composing range, object, author. Reordering the
  // preview's members would break or silently change this line.
  return {composing, text_object(id, std::move(text), at), std::move(author)};
}

// The box that is typed into, saved and reopened. Step 5 compares ids, so the live and saved sides
// of an accepted row must both use this one.
const Id kBox = id_of(1);
const Id kOther = id_of(2);

TEST(SamplePhrase, EveryStepsExpectationWithItsByteRange) {
  // Each row pairs the live text with the saved text, and the row's index is the step number, so
  // the order matters. In row 2 each of the two Chinese characters takes three UTF-8 bytes, so
  // "shi" covers bytes 6 to 9. In row 5 both sides are set: the box is open again while the old
  // text is still saved.
  const std::vector<TextLiveExpectation> table = {
      {LiveText{"", std::nullopt}, std::nullopt},
      {LiveText{"你好", std::nullopt}, std::nullopt},
      {LiveText{"你好shi", MarkedBytes{6, 9}}, std::nullopt},
      {LiveText{"你好世界", std::nullopt}, std::nullopt},
      {std::nullopt, "你好世界"},
      {LiveText{"改一下", std::nullopt}, "你好世界"},
      {std::nullopt, "改一下"},
  };
  for (std::uint32_t step = 0; step < table.size(); ++step)
    EXPECT_EQ(sample_phrase(step), table[step]) << "step " << step;
  // Steps past the last row repeat the final expectation; 7 is the first such step and 1000 a
  // distant one.
  EXPECT_EQ(sample_phrase(7), table[6]);
  EXPECT_EQ(sample_phrase(1000), table[6]);
}

// The teacher's typing as its input holds it, sent as the live packet carries it (bytes).
struct TypedComposition : workspace::input::testing::InputFixture {
  // Takes a snapshot of the input's text and marked range at the moment of the call, so it has to
  // follow the edit under test.
  LiveTextPreview typed_preview() {
    std::optional<gui::ByteRange> marked = t().marked_range;
    return preview(kBox, t().text(), marked);
  }
};

TEST_F(TypedComposition, AMarkedPinyinMatchesStepTwoInBytesNotUnits) {
  open_board();
  // Sets plain text without a mark, which leaves the caret at the end. The composition in the next
  // edit therefore starts at byte 6.
  edit([](workspace::input::TextInput& ti, gui::Window&, workspace::input::TextInput::Cx& cx) {
    ti.set_text("你好", cx);
    return 0;
  });
  edit([](workspace::input::TextInput& ti, gui::Window& w, workspace::input::TextInput::Cx& cx) {
    // With no replacement range the text goes in at the caret. The range {3, 3} is counted in
    // UTF-16 units within the inserted "shi", so it puts the caret after its last letter.
    ti.replace_and_mark_text_in_range(std::nullopt, "shi", gui::Utf16Range{3, 3}, w, cx);
    return 0;
  });
  const std::vector<LiveTextPreview> seen = {typed_preview()};
  EXPECT_EQ(t().marked_range, (gui::ByteRange{6, 9}));
  // One paint and no saved objects, so the verdict rests on the preview's text, mark and author.
  EXPECT_TRUE(tl::typing_step_holds(2, seen, {}, 1));
  // The same composition counted in UTF-16 units, as Qt speaks it, is another range.
  const gui::Utf16Range units = t().range_to_utf16(*t().marked_range);
  // Two units for the Chinese characters, then three letters: 2 to 5, against 6 to 9 in bytes.
  EXPECT_EQ(units, (gui::Utf16Range{2, 5}));
  // Deliberately puts unit offsets into a byte range. Text, id and author equal those of the
  // accepted preview, so a refusal can come from the range alone.
  const std::vector<LiveTextPreview> in_units = {
      preview(kBox, t().text(), gui::ByteRange{units.start, units.end})};
  EXPECT_FALSE(tl::typing_step_holds(2, in_units, {}, 1));

  // The composition ends: step 3's plain text.
  edit([](workspace::input::TextInput& ti, gui::Window& w, workspace::input::TextInput::Cx& cx) {
    // While a composition is open, no range means the marked text is replaced. "shi" gives way to
    // the final characters and the mark goes with it; a leftover of either would fail step 3.
    ti.replace_text_in_range(std::nullopt, "世界", w, cx);
    return 0;
  });
  EXPECT_TRUE(tl::typing_step_holds(3, std::vector{typed_preview()}, {}, 1));
}

TEST_F(TypedComposition, AnEmojiInTheCompositionIsMarkedWhole) {
  open_board();
  edit([](workspace::input::TextInput& ti, gui::Window&, workspace::input::TextInput::Cx& cx) {
    ti.set_text("你好", cx);
    return 0;
  });
  // "😀s" is three UTF-16 units and five bytes; the caret lands after it.
  edit([](workspace::input::TextInput& ti, gui::Window& w, workspace::input::TextInput::Cx& cx) {
    // The hex escape ends at "s" because that is no hex digit, so the literal is the emoji's four
    // bytes and one letter.
    ti.replace_and_mark_text_in_range(std::nullopt, "\xF0\x9F\x98\x80s", gui::Utf16Range{3, 3}, w,
                                      cx);
    return 0;
  });
  // The composition starts after six bytes of Chinese text and is five bytes long, hence 6 to 11.
  // In units the emoji takes 2 and 3 and the letter takes 4, so unit 3 lies inside the emoji and
  // the next whole character starts at byte 10.
  EXPECT_EQ(t().marked_range, (gui::ByteRange{6, 11}));
  EXPECT_EQ(t().range_to_utf16(*t().marked_range), (gui::Utf16Range{2, 5}));
  // Half an emoji in units never becomes half a character in bytes: it goes past the emoji.
  EXPECT_EQ(t().range_from_utf16(gui::Utf16Range{3, 5}), (gui::ByteRange{10, 11}));
  // Reduces previews and saved objects to the type sample_phrase returns, so observation and
  // expectation can be compared directly.
  const TextLiveExpectation seen = tl::observed(std::vector{typed_preview()}, {});
  // Must be an ASSERT, because the next line dereferences the optional.
  ASSERT_TRUE(seen.live);
  EXPECT_EQ(seen.live->marked, (MarkedBytes{6, 11}));
}

TEST(TypingStep, TheStudentsVerdictPerStep) {
  // One observation of the student's board: the previews it holds, the objects it has saved, and
  // the paint count passed with them.
  struct Case {
    const char* name;
    std::uint32_t step;
    std::vector<LiveTextPreview> previews;
    std::vector<SceneObject> objects;
    std::uint64_t paints;
    bool holds;
  };
  // Refused rows sit near an accepted one and mostly differ in one respect. Step 1 fails with zero
  // paints although the text has arrived, while step 0 accepts an empty box with none. Step 4
  // fails if a preview remains beside the saved text, and step 5 fails if the preview's id is not
  // that of the saved box.
  const std::vector<Case> cases = {
      {"an open empty box", 0, {preview(kBox, "")}, {}, 0, true},
      {"an empty board", 0, {}, {}, 0, false},
      {"typed and painted", 1, {preview(kBox, "你好")}, {}, 1, true},
      {"typed, arrived, never painted", 1, {preview(kBox, "你好")}, {}, 0, false},
      {"composing with another range",
       2,
       {preview(kBox, "你好shi", gui::ByteRange{2, 5})},
       {},
       1,
       false},
      {"the pinyin plain", 2, {preview(kBox, "你好shi")}, {}, 1, false},
      {"a plain text where the step wants it plain", 3, {preview(kBox, "你好世界")}, {}, 1, true},
      {"the student's label", 3, {preview(kBox, "你好世界", {}, "学生")}, {}, 1, false},
      {"a second preview by the student",
       3,
       {preview(kBox, "你好世界"), preview(kOther, "x", {}, "学生")},
       {},
       1,
       false},
      {"saved, no preview", 4, {}, {text_object(kBox, "你好世界")}, 1, true},
      {"a preview lingering after the commit",
       4,
       {preview(kBox, "你好世界")},
       {text_object(kBox, "你好世界")},
       1,
       false},
      {"the saved box reopened",
       5,
       {preview(kBox, "改一下")},
       {text_object(kBox, "你好世界")},
       1,
       true},
      {"a new box instead of the saved one",
       5,
       {preview(kOther, "改一下")},
       {text_object(kBox, "你好世界")},
       1,
       false},
      {"rewritten and saved", 6, {}, {text_object(kBox, "改一下")}, 1, true},
  };
  for (const Case& c : cases)
    EXPECT_EQ(tl::typing_step_holds(c.step, c.previews, c.objects, c.paints), c.holds) << c.name;
}

TEST(MoveStep, LiveAtTheTargetFirstThenSavedThere) {
  const Vec2 origin{40, 50};
  // Derived from the shared offset, so the rows stay right if that constant changes.
  const Vec2 target{origin.x + tl::kMoveOffset.x, origin.y + tl::kMoveOffset.y};
  // Returns an optional, so rows can use it beside std::nullopt for a missing side.
  const auto placed = [](std::string text, Vec2 at) {
    return std::optional<tl::PlacedText>(tl::PlacedText{std::move(text), at});
  };
  struct Case {
    const char* name;
    std::uint32_t step;
    std::optional<tl::PlacedText> saved;
    std::optional<tl::PlacedText> live;
    bool holds;
  };
  // Step 7 wants the live text at the target while the saved one is still at the origin; step 8
  // wants the saved one at the target. The tolerance is strict: 0.49 off on both axes holds, 0.5
  // off on one does not.
  const std::vector<Case> cases = {
      {"moving live", 7, placed("改一下", origin), placed("改一下", target), true},
      {"just inside half a unit", 7, placed("改一下", origin),
       placed("改一下", {target.x + 0.49f, target.y - 0.49f}), true},
      {"half a unit off is off", 7, placed("改一下", origin),
       placed("改一下", {target.x + 0.5f, target.y}), false},
      {"saved too early", 7, placed("改一下", target), placed("改一下", target), false},
      {"no preview", 7, placed("改一下", origin), std::nullopt, false},
      {"saved at the target", 8, placed("改一下", target), std::nullopt, true},
      {"moved live, saved at the old place", 8, placed("改一下", origin), placed("改一下", target),
       false},
      {"saved with another text", 8, placed("你好世界", target), std::nullopt, false},
  };
  for (const Case& c : cases)
    EXPECT_EQ(tl::move_step_holds(c.step, c.saved, c.live, target), c.holds) << c.name;
}

TEST(MoveStep, PlacesComeFromTheFirstTextAndTheFirstPreview) {
  SceneObject picture;
  picture.id = kOther;
  picture.content = scene::ImageContent{};
  // The picture comes first on purpose: the search has to pass over objects without text instead
  // of giving up at index 0.
  const std::vector<SceneObject> objects = {picture, text_object(kBox, "改一下", {7, 8})};
  EXPECT_EQ(tl::first_saved_text(objects), (tl::PlacedText{"改一下", {7, 8}}));
  EXPECT_EQ(tl::first_saved_text(std::vector{picture}), std::nullopt);
  const std::vector<LiveTextPreview> previews = {preview(kBox, "改一下", {}, "老师", {127, 68})};
  EXPECT_EQ(tl::first_live_text(previews), (tl::PlacedText{"改一下", {127, 68}}));
}

TEST(CallStatus, OnlyTheUnsignedPhaseTwoIsConnected) {
  using base::json::Json;
  // Turns the check into a comparable string, empty when nothing was thrown. Another exception
  // type is not caught and fails the test.
  const auto fails = [](const Json& status) {
    try {
      tl::require_call_up(status, "typing stopped RTC");
      return std::string();
    } catch (const check_support::CheckFailure& f) {
      return f.sentence;
    }
  };
  EXPECT_EQ(fails(Json{{"phase", 2}}), "");
  EXPECT_EQ(fails(Json{{"phase", 1}}),
            "assertion `left == right` failed: typing stopped RTC (left: 1, right: 2)");
  // A phase given as text, like a missing phase below, is reported as 0 and not as the value it
  // spells.
  EXPECT_EQ(fails(Json{{"phase", "2"}}),
            "assertion `left == right` failed: typing stopped RTC (left: 0, right: 2)");
  EXPECT_EQ(fails(Json::object()),
            "assertion `left == right` failed: typing stopped RTC (left: 0, right: 2)");
}

}  // namespace
