// The rules the board scene's scenarios judge by: where a rejoined deck must be, when the window
// has seen the pointer, when a pen drag over the deck counts, how far the deck must narrow and
// how opaque it must stay, and where the class's imports must be filed.
#include <gtest/gtest.h>

#include <QImage>
#include <cmath>
#include <limits>

#include "desktop/product/check/deck_ink_check.hpp"
#include "desktop/product/check/import_check.hpp"
#include "desktop/product/check/page_click_check.hpp"
#include "desktop/product/check/rejoin_check.hpp"
#include "desktop/scene/web/see_through.hpp"

namespace product::testing {
namespace {

using base::json::Json;
using model::preparation::LessonStage;

// Feeds hand-made values to the small predicates that judge a board scene, with cases placed just
// inside and just outside each limit. Each test is a table of inputs and expected verdicts, run
// without a window or a classroom. This helper builds a rejoined deck with one state holding the
// given JSON under "data" and two equal hashes, so that a page test varies the data alone. Missing
// readings, such as an absent hash, colour or pixel count, must give a negative verdict.
check::RejoinedDeck deck_with(const char* data) {
  check::RejoinedDeck deck;
  deck.states.emplace_back(base::Uuid::new_v4(), Json{{"data", Json::parse(data)}});
  deck.applied_hash = deck.shared_hash = "h1";
  return deck;
}

TEST(BoardSceneRules, TheRejoinedDeckMustShowTheThirdPageWithNoSteps) {
  const struct {
    const char* data;
    bool third;
  } cases[] = {
      {R"({"page": 3, "steps": []})", true},
      {R"({"steps": [], "page": 3})", true},  // member order is not significant
      {R"({"page": 2, "steps": []})", false},
      {R"({"page": 3.0, "steps": []})", false},
      {R"({"page": "3", "steps": []})", false},
      {R"({"page": 3, "steps": [1]})", false},
      {R"({"page": 3})", false},
      {R"({"page": 3, "steps": [], "zoom": 1})", false},
      {R"(null)", false},
  };
  // The verdict is an exact comparison of texts, so 3.0 and "3" are not page 3, and an additional
  // member such as zoom is enough to fail.
  for (const auto& c : cases)
    EXPECT_EQ(check::first_deck_data_text(deck_with(c.data)) == check::kThirdPageData, c.third)
        << c.data << " read as " << check::first_deck_data_text(deck_with(c.data));
  // Only the first deck counts, and a room without a deck shows none.
  auto two = deck_with(R"({"page": 1, "steps": []})");
  two.states.emplace_back(base::Uuid::new_v4(), Json{{"data", Json{{"page", 3}, {"steps", {}}}}});
  EXPECT_NE(check::first_deck_data_text(two), check::kThirdPageData);
  // A default deck has no states; it must read as the text null instead of reaching for a first
  // entry.
  EXPECT_EQ(check::first_deck_data_text({}), "null");
}

TEST(BoardSceneRules, TheRejoinedDeckShowsTheSharedStateOnlyWhenBothHashesAgree) {
  // Comparing the two optionals directly would not do: two missing hashes are equal but must not
  // pass. Two empty strings do pass, because presence is what counts, not content.
  const struct {
    std::optional<std::string> applied, shared;
    bool same;
  } cases[] = {
      {"abc", "abc", true},
      {"abc", "abd", false},
      {std::nullopt, "abc", false},  // the page has applied nothing yet
      {"abc", std::nullopt, false},
      {std::nullopt, std::nullopt, false},
      {"", "", true},
  };
  for (const auto& c : cases) {
    check::RejoinedDeck deck;
    deck.applied_hash = c.applied;
    deck.shared_hash = c.shared;
    EXPECT_EQ(check::deck_shows_shared_state(deck), c.same)
        << c.applied.value_or("none") << " / " << c.shared.value_or("none");
  }
}

TEST(BoardSceneRules, ThePointerIsSeenOnlyWithinOneLogicalPixel) {
  const gui::Point at{412.0f, 96.0f};
  // The limit applies to each axis separately and excludes 1 itself. An offset of (0.99, -0.99)
  // passes although it is about 1.4 away in a straight line. NaN must fail, so a test written as
  // "not too far" would let it through.
  const struct {
    float dx, dy;
    bool seen;
  } cases[] = {
      {0, 0, true},         {0.99f, -0.99f, true},
      {1, 0, false},        {-1, 0, false},
      {0, 1, false},        {0, -1, false},
      {1.5f, 0.25f, false}, {std::numeric_limits<float>::quiet_NaN(), 0, false},
  };
  for (const auto& c : cases)
    EXPECT_EQ(check::pointer_reached({at.x + c.dx, at.y + c.dy}, at), c.seen)
        << c.dx << ", " << c.dy;
}

TEST(BoardSceneRules, APressReachedThePageOnlyWhenThePageReportedIt) {
  EXPECT_TRUE(check::press_reached_page(7, 8));
  // The second count only has to exceed the first; a rise of two passes, unlike the stroke count
  // in the next test, which must rise by exactly one.
  EXPECT_TRUE(check::press_reached_page(0, 2));
  EXPECT_FALSE(check::press_reached_page(7, 7));
  EXPECT_EQ(check::menu_page_click_line(65), "MENU_PAGE_CLICK_OK step=65");
}

TEST(BoardSceneRules, APenDragCountsWithOneStrokeMoreAndThePageLeftAlone) {
  // Four strokes, twelve pointer inputs taken by the page, and the deck state as text. A drag
  // counts only when the first rises to 5 and the other two stay as they were.
  const check::DeckInk before{4, 12, R"({"data":{"page":3}})"};
  const struct {
    const char* name;
    check::DeckInk after;
    bool counts;
  } cases[] = {
      {"one stroke", {5, 12, before.deck_state}, true},
      {"no stroke yet", before, false},
      {"two strokes", {6, 12, before.deck_state}, false},
      {"the page took pointer input", {5, 13, before.deck_state}, false},
      {"the page turned", {5, 12, R"({"data":{"page":4}})"}, false},
  };
  for (const auto& c : cases)
    EXPECT_EQ(check::drew_one_stroke(before, c.after), c.counts) << c.name;
}

TEST(BoardSceneRules, TheStrokeShowsWhenEveryChannelIsWithin47OfThePen) {
  // Red 224, green 60, blue 50. Each channel is judged alone and in both directions: green 107 and
  // blue 3 are both 47 away and pass, while green 108 and blue 2 are 48 away and fail. A colour
  // that could not be read does not count as the pen.
  constexpr std::uint32_t pen = 0xE03C32;
  const struct {
    std::optional<std::uint32_t> seen;
    bool shows;
  } cases[] = {
      {0xE03C32, true},      {0xFF3C32, true},   // red 31 off
      {0xE06B32, true},                          // green 47 off
      {0xE03C03, true},                          // blue 47 off
      {0xE06C32, false},                         // green 48 off
      {0xE03C02, false},                         // blue 48 off
      {0x603C32, false},     {0xF4E8C8, false},  // the page's own colour
      {std::nullopt, false},
  };
  for (const auto& c : cases)
    EXPECT_EQ(check::shows_pen_colour(c.seen, pen), c.shows) << std::hex << c.seen.value_or(0);
}

TEST(BoardSceneRules, TheDeckMustNarrowBy200ToLessThanOneUnit) {
  // The distance from 200 must stay below 1 on either side: 199.5 is 0.5 off and passes, 198.9 is
  // 1.1 off and fails, and 201 is exactly 1 off and fails.
  const struct {
    float narrowed;
    bool passes;
  } cases[] = {{200, true},  {199.5f, true}, {200.9f, true}, {198.9f, false},
               {201, false}, {0, false},     {-200, false}};
  // Starts from a width of 620, so 200 leaves 420. The case of -200 gives 820, a deck that grew,
  // and must fail although the amount matches.
  for (const auto& c : cases)
    EXPECT_EQ(check::narrowed_by_edge_drag(620.0f, 620.0f - c.narrowed), c.passes) << c.narrowed;
}

TEST(BoardSceneRules, OneSeeThroughPixelMakesTheNarrowedDeckFail) {
  native::WindowCapture capture;
  capture.image = QImage(64, 48, QImage::Format_RGBA8888);
  capture.image.fill(QColor(40, 60, 80, 255));
  EXPECT_TRUE(check::deck_window_opaque(scene::web::see_through_pixel_count(capture)));
  // Alpha 254 instead of 255 on a single pixel: there is no tolerance for nearly opaque.
  capture.image.setPixelColor(32, 20, QColor(40, 60, 80, 254));
  EXPECT_FALSE(check::deck_window_opaque(scene::web::see_through_pixel_count(capture)));
  // A stripe down the middle, where the narrowed deck no longer covers the board.
  for (int y = 0; y < 48; ++y) capture.image.setPixelColor(40, y, QColor(0, 0, 0, 0));
  EXPECT_FALSE(check::deck_window_opaque(scene::web::see_through_pixel_count(capture)));
  // No count at all means the opacity is unknown, which must not pass as zero see-through pixels.
  EXPECT_FALSE(check::deck_window_opaque(std::nullopt));
}

TEST(BoardSceneRules, ImportsMustAllBeFiledUnderReview) {
  using enum LessonStage;
  // No failure text means the imports are filed correctly. An empty list is a failure, so a class
  // that was sent nothing cannot pass, and one wrong stage is enough to fail with the whole list
  // quoted in its order.
  const struct {
    std::vector<LessonStage> stages;
    std::optional<std::string> failure;
  } cases[] = {
      {{review, review}, std::nullopt},
      {{review}, std::nullopt},
      {{}, "what the class was sent in 温故 went in []"},
      {{teach, teach}, "what the class was sent in 温故 went in [teach, teach]"},
      {{review, warmup}, "what the class was sent in 温故 went in [review, warmup]"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(check::imports_outside_review(c.stages), c.failure) << c.stages.size();
  // The two lines treat their argument differently: import_ui_line(1) reports files=2, while
  // stage_import_line(2) reports the 2 it was given.
  EXPECT_EQ(check::import_ui_line(1),
            "IMPORT_UI_OK upload=true course_preparation=true insert=true student_download=true "
            "files=2");
  EXPECT_EQ(check::stage_import_line(2), "STAGE_IMPORT_OK step=review files=2");
}

}  // namespace
}  // namespace product::testing
