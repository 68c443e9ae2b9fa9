/*
 * Checks the records that describe a shared PDF view: reading them from JSON, comparing them, and
 * limiting an anchor's numbers. Small builders produce valid text for an anchor, a controller and
 * a state, with the anchor nested in the state, and the tests then alter one part at a time.
 * read_everywhere supplies the record or the exact refusal, while Viewport and uint63 are also
 * called through their own entry points. Range checking is separate from reading: check_anchor
 * works on an anchor already built.
 */
#include "core/model/pdf_view.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "core/model/uint63.hpp"
#include "read_everywhere.hpp"

namespace model::pdf_view {
namespace {

using model::testing::read_everywhere;
using wire::Failure;

// Both ids are in lower-case hyphenated form because a test compares to_string output with this
// very text. They differ so that swapped fields could show up.
constexpr const char* kPage = "6f1c2b1e-4d6e-4a51-9b0e-2f9d3c8a7b11";
constexpr const char* kOther = "a3d5e7f9-1b2c-4d3e-8f4a-5b6c7d8e9f00";

// The viewport carries width and height on purpose: an Anchor keeps just x and y, so each test
// using this text also exercises skipping the other two.
std::string anchor_text() {
  return std::string(R"({"pageId":")") + kPage +
         R"(","point":{"x":0.5,"y":0.25},"viewport":{"x":0,"y":0,"width":1,"height":1},"zoom":1})";
}

// The expiry is inserted without escaping, so it must not contain quotes or backslashes. The
// default ends in Z, which the equality test sets against an offset spelling.
std::string controller_text(const char* expires = "2026-12-21T17:00:00Z") {
  return std::string(R"({"participantId":")") + kOther +
         R"(","participantVersion":"3","connectionId":")" + kPage +
         R"(","leaseTerm":"9","expiresAt":")" + expires + R"("})";
}

// The extra text goes in right after the anchor and before the closing brace, so it must be empty
// or start with a comma, as in ,"controller":null. The three counters are JSON strings, not
// numbers.
std::string state_text(const std::string& extra = "") {
  return std::string(R"({"instanceId":")") + kPage + R"(","assetVersionId":")" + kOther +
         R"(","classSessionId":")" + kPage +
         R"(","revision":"3","controlEpoch":"1","sequence":"0","anchor":)" + anchor_text() + extra +
         "}";
}

TEST(PdfViewRecords, AnchorReadsBothShapesAndSkipsViewportSize) {
  const auto object = read_everywhere<Anchor>(anchor_text());
  ASSERT_TRUE(object) << object.error().text();
  EXPECT_EQ(object->page_id.to_string(), kPage);
  EXPECT_EQ(object->point.x, 0.5);
  EXPECT_EQ(object->viewport.x, 0.0);
  // In array form the viewport has two places, x and y. The sizes skipped in the object form have
  // no place here, yet both shapes must give equal anchors.
  const auto array = read_everywhere<Anchor>(std::string("[\"") + kPage + "\",[0.5,0.25],[0,0],1]");
  ASSERT_TRUE(array) << array.error().text();
  EXPECT_TRUE(Anchor::eq(*object, *array));

  const auto short_viewport =
      read_everywhere<Anchor>(std::string(R"({"pageId":")") + kPage +
                              R"(","point":{"x":0.5,"y":0.25},"viewport":{"x":0},"zoom":1})");
  ASSERT_FALSE(short_viewport);
  EXPECT_EQ(short_viewport.error().message, "missing field `y`");
  // The message gives the real count, 5, so the extra element is counted and not merely noticed.
  const auto long_array =
      read_everywhere<Anchor>(std::string("[\"") + kPage + "\",[0.5,0.25],[0,0],1,2]");
  ASSERT_FALSE(long_array);
  EXPECT_EQ(long_array.error().message, "invalid length 5, expected struct Anchor with 4 elements");
}

TEST(PdfViewRecords, StateControllerPresence) {
  const auto without = read_everywhere<State>(state_text());
  ASSERT_TRUE(without) << without.error().text();
  EXPECT_FALSE(without->controller);
  EXPECT_EQ(without->revision, 3u);
  // An explicit null controller and an absent one must yield the same state.
  const auto with_null = read_everywhere<State>(state_text(R"(,"controller":null)"));
  ASSERT_TRUE(with_null);
  EXPECT_TRUE(State::eq(*without, *with_null));
  const auto with = read_everywhere<State>(state_text(",\"controller\":" + controller_text()));
  ASSERT_TRUE(with) << with.error().text();
  ASSERT_TRUE(with->controller);
  EXPECT_EQ(with->controller->lease_term, 9u);
  EXPECT_FALSE(State::eq(*without, *with));

  // The other controller members are missing too, but the malformed id is met first while reading,
  // so the refusal is invalid_value and not missing_field.
  const auto bad_controller =
      read_everywhere<State>(state_text(R"(,"controller":{"participantId":"x"})"));
  ASSERT_FALSE(bad_controller);
  EXPECT_EQ(bad_controller.error().failure, Failure::invalid_value);
}

TEST(PdfViewRecords, StateArrayMayEndBeforeController) {
  // Holds the first six places and leaves the bracket open, so each case below can append the
  // anchor, the controller or nothing.
  const std::string head =
      std::string("[\"") + kPage + "\",\"" + kOther + "\",\"" + kPage + "\",\"3\",\"1\",\"0\"";
  const auto seven = read_everywhere<State>(head + "," + anchor_text() + "]");
  ASSERT_TRUE(seven) << seven.error().text();
  EXPECT_FALSE(seven->controller);
  const auto eight = read_everywhere<State>(head + "," + anchor_text() + ",null]");
  ASSERT_TRUE(eight);
  // Just the trailing controller may be left out. With 6 elements the anchor is missing as well,
  // and it has no default, so the length is refused against the full 8.
  const auto six = read_everywhere<State>(head + "]");
  ASSERT_FALSE(six);
  EXPECT_EQ(six.error().message, "invalid length 6, expected struct State with 8 elements");
}

TEST(PdfViewRecords, RevisionFormsAreStrict) {
  struct Row {
    const char* revision;
    Failure failure;
  };
  // Each form fails in its own way: a bare number has the wrong type, a leading zero or plus sign
  // is a malformed uint63, and empty text is an invalid value. Callers that branch on the failure
  // depend on these staying distinct.
  const Row rows[] = {{"3", Failure::invalid_type},
                      {R"("01")", Failure::invalid_uint63},
                      {R"("+1")", Failure::invalid_uint63},
                      {R"("")", Failure::invalid_value}};
  for (const auto& row : rows) {
    SCOPED_TRACE(row.revision);
    std::string text = state_text();
    // 14 is the length of "revision":"3" with its quotes: 10 for the key, 1 for the colon, 3 for
    // the value. If state_text changes its revision, find returns npos and replace throws, so the
    // case cannot pass unnoticed.
    text.replace(text.find(R"("revision":"3")"), 14, std::string("\"revision\":") + row.revision);
    const auto result = read_everywhere<State>(text);
    ASSERT_FALSE(result);
    EXPECT_EQ(result.error().failure, row.failure) << result.error().text();
  }
}

TEST(PdfViewRecords, Uint63HasOneTwinPerReader) {
  // Spaces around the value are accepted in text input; the value itself must still be a quoted
  // string. The lines below expect the same 42 from a parsed value and from a stream fed one byte
  // at a time.
  EXPECT_EQ(uint63::from_slice(R"( "42" )").value(), 42u);
  EXPECT_EQ(uint63::from_value(base::json::Json("42")).value(), 42u);
  wire::ChunkedText stream(R"("42")", 1);
  EXPECT_EQ(uint63::from_reader(stream).value(), 42u);
  EXPECT_EQ(uint63::from_value(base::json::Json(42)).error().failure, Failure::invalid_type);
  EXPECT_EQ(uint63::from_value(base::json::Json("042")).error().message, "invalid uint63");
  // This is 2^63 - 1, the largest value that fits in 63 bits.
  EXPECT_EQ(uint63::to_text(9223372036854775807ull), "9223372036854775807");
}

TEST(PdfViewRecords, ViewportNeedsAllFourAndSkipsOthers) {
  // Unlike the viewport inside an Anchor, a Viewport of its own requires width and height; here
  // height is missing.
  EXPECT_FALSE(Viewport::from_value(base::json::Json::parse(R"({"x":1,"y":2,"width":3})")));
  const auto extra = Viewport::from_value(
      base::json::Json::parse(R"({"x":1,"y":2,"width":3,"height":4,"zoom":9})"));
  ASSERT_TRUE(extra);
  EXPECT_EQ(extra->height, 4.0f);
  // A trailing newline, as text files usually have, must not be refused. A second object after the
  // first is refused below.
  const auto file =
      Viewport::from_slice("{\"x\": 0, \"y\": 0, \"width\": 1777.7778, \"height\": 1000}\n");
  ASSERT_TRUE(file);
  // The float suffix matters: 1777.7778 has no exact binary form, so the value rounded to float
  // would not equal the double literal.
  EXPECT_EQ(file->width, 1777.7778f);
  EXPECT_FALSE(Viewport::from_slice(R"({"x":0,"y":0,"width":1,"height":1}{"x":0})"));
}

TEST(PdfViewRecords, EqualityComparesNumbersAndTextsExactly) {
  auto a = read_everywhere<Anchor>(anchor_text()).value();
  auto b = a;
  // Numbers compare by value, as with the == operator, and not by their bits: 0.0 equals -0.0,
  // while NaN differs from NaN even when both sides were assigned the same one.
  a.point.x = 0.0;
  b.point.x = -0.0;
  EXPECT_TRUE(Anchor::eq(a, b));
  a.zoom = b.zoom = std::nan("");
  EXPECT_FALSE(Anchor::eq(a, b));

  // Both expiry texts name the same instant, but Z and +00:00 are different spellings. Equality
  // works on the text, so the states differ; the self-comparison shows that nothing else causes
  // it.
  const auto z = read_everywhere<State>(state_text(",\"controller\":" + controller_text()));
  const auto offset = read_everywhere<State>(
      state_text(",\"controller\":" + controller_text("2026-12-21T17:00:00+00:00")));
  ASSERT_TRUE(z && offset);
  EXPECT_TRUE(State::eq(*z, *z));
  EXPECT_FALSE(State::eq(*z, *offset));
}

TEST(PdfViewLimits, AnchorBoundsAreInclusiveAndFinite) {
  struct Case {
    double px, py, vx, vy, zoom;
    bool ok;
  };
  const double nan = std::nan("");
  // The first two rows sit exactly on the limits: points run from 0 to 1, viewport offsets from
  // -128 to 129, zoom from 0.5 to 8. Each refused row breaks a single field. NaN needs its own row
  // because it compares false with both limits, so a test for "too low or too high" would let it
  // through.
  const Case cases[] = {
      {0, 0, -128, -128, 0.5, true},   {1, 1, 129, 129, 8, true},
      {-0.01, 0.5, 0, 0, 1, false},    {0.5, 1.01, 0, 0, 1, false},
      {0.5, 0.5, -128.5, 0, 1, false}, {0.5, 0.5, 0, 129.5, 1, false},
      {0.5, 0.5, 0, 0, 0.49, false},   {0.5, 0.5, 0, 0, 8.01, false},
      {nan, 0.5, 0, 0, 1, false},      {0.5, 0.5, 0, 0, INFINITY, false},
  };
  for (const Case& c : cases) {
    // The page id keeps its default value, so the accepted rows also show that check_anchor does
    // not depend on it.
    Anchor a;
    a.point.x = c.px;
    a.point.y = c.py;
    a.viewport.x = c.vx;
    a.viewport.y = c.vy;
    a.zoom = c.zoom;
    const auto checked = check_anchor(a);
    EXPECT_EQ(checked.has_value(), c.ok)
        << c.px << " " << c.py << " " << c.vx << " " << c.vy << " " << c.zoom;
    if (!checked) {
      EXPECT_EQ(checked.error(), "PDF 视野锚点超出范围");
    }
  }
}

}  // namespace
}  // namespace model::pdf_view
