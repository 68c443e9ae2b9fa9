// The text system: UTF offsets, fonts from memory, shaped lines with fallback, x <-> index,
// wrapped paragraphs and the shaping cache.
#include <gtest/gtest.h>

#include <QPainter>
#include <fstream>
#include <iterator>
#include <set>

#include "desktop/gui/text/shaped_line.hpp"
#include "desktop/gui/text/utf.hpp"
#include "desktop/gui/text/wrapped_text.hpp"
#include "harness.hpp"

namespace gui {
namespace {

// "a" (1 byte), "é" (2), "中" (3), "👍" (4, a surrogate pair in UTF-16)
const std::string kMixed = "a\xC3\xA9\xE4\xB8\xAD\xF0\x9F\x91\x8D";

// Each row is one character boundary of kMixed, and the four functions must agree on it in both
// directions. UTF-16 and character counts part only in the last row: the emoji is one character
// but two units, so byte 10 is unit 5 and character 4.
TEST(Utf, ConversionsBetweenBytesUtf16AndCharacters) {
  struct Case {
    std::size_t byte, utf16, chars;
  };
  for (const Case& c :
       {Case{0, 0, 0}, Case{1, 1, 1}, Case{3, 2, 2}, Case{6, 3, 3}, Case{10, 5, 4}}) {
    EXPECT_EQ(utf16_from_byte(kMixed, c.byte), c.utf16) << c.byte;
    EXPECT_EQ(byte_from_utf16(kMixed, c.utf16), c.byte) << c.byte;
    EXPECT_EQ(char_count(kMixed, c.byte), c.chars) << c.byte;
    EXPECT_EQ(byte_from_chars(kMixed, c.chars), c.byte) << c.byte;
  }
  EXPECT_EQ(utf16_len(kMixed), 5u);
  // Inside the surrogate pair: after the whole emoji; beyond the text: its end.
  EXPECT_EQ(byte_from_utf16(kMixed, 4), 10u);
  EXPECT_EQ(byte_from_utf16(kMixed, 99), 10u);
  // The start, unit 1, maps to byte 1. The end, unit 4, falls between the two surrogates and moves
  // to byte 10, so the range takes in the whole emoji.
  EXPECT_EQ(from_utf16(kMixed, {1, 4}), (ByteRange{1, 10}));
  EXPECT_EQ(to_utf16(kMixed, {3, 10}), (Utf16Range{2, 5}));
  // Byte 2 is the second byte of "é", which starts at 1.
  EXPECT_FALSE(is_char_boundary(kMixed, 2));
  // The emoji starts at byte 6, so 8 goes back to there.
  EXPECT_EQ(floor_char_boundary(kMixed, 8), 6u);
  // One entry for each UTF-16 unit plus one for the end: 5 + 1 = 6. Entry 4, the low surrogate,
  // holds 10, in step with byte_from_utf16.
  const auto table = utf16_to_byte_table(kMixed);
  EXPECT_EQ(table, (std::vector<std::size_t>{0, 1, 3, 6, 10, 10}));
}

// ts is bound from app, so app must stay declared before it.
struct TextFixture : ::testing::Test {
  App app{{.manual_clock = true}};
  TextSystem& ts = app.text_system();
  FontSpec font{"", 16, 400, false};
};

TEST_F(TextFixture, FontsRegisteredFromMemory) {
  std::ifstream in("/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf", std::ios::binary);
  ASSERT_TRUE(in);
  const std::string bytes((std::istreambuf_iterator<char>(in)), {});
  auto families = ts.register_font(bytes);
  ASSERT_TRUE(families.has_value());
  ASSERT_FALSE(families->empty());
  // The file holds the bold face, yet the family is reported without "Bold".
  EXPECT_EQ((*families)[0], "DejaVu Sans");
  const auto all = ts.families();
  EXPECT_NE(std::find(all.begin(), all.end(), "DejaVu Sans"), all.end());
  EXPECT_FALSE(ts.register_font("not a font").has_value());
  EXPECT_EQ(ts.resolve_family({"DejaVu Sans", 16, 400, false}), "DejaVu Sans");
  // Only checks that some other family is substituted, not which one.
  EXPECT_NE(ts.resolve_family({"No Such Family 42", 16, 400, false}), "No Such Family 42");
}

TEST_F(TextFixture, CjkAndSymbolsFallBackToFontsThatHaveThem) {
  auto line = ts.shape_line("abc 中文 ★", {"DejaVu Sans", 16, 400, false}, {});
  std::set<std::string> families;
  std::size_t glyphs = 0;
  for (const auto& run : line->runs()) {
    families.insert(run.family);
    for (const auto& g : run.glyphs) {
      EXPECT_NE(g.id, 0u) << run.family;  // no missing-glyph boxes
      ++glyphs;
    }
  }
  // The set merges runs of the same family, so two entries mean that at least one other font
  // supplied glyphs beside DejaVu Sans.
  EXPECT_GE(families.size(), 2u);
  EXPECT_TRUE(families.contains("DejaVu Sans"));
  // The text has eight characters, counting both spaces.
  EXPECT_GE(glyphs, 8u);
}

TEST_F(TextFixture, XAndIndexOnALine) {
  const std::string text = "ab中文";
  auto line = ts.shape_line(text, font, {});
  EXPECT_EQ(line->x_for_index(0), 0);
  // Indexes are bytes: "a" and "b" take one each and the two ideographs three each, so the caret
  // stops are 0, 1, 2, 5 and 8.
  const float a = line->x_for_index(1), b = line->x_for_index(2), c = line->x_for_index(5);
  EXPECT_LT(0, a);
  EXPECT_LT(a, b);
  EXPECT_LT(b, c);
  EXPECT_LT(c, line->width());
  // Inside a character: the next caret position.
  EXPECT_EQ(line->x_for_index(3), c);
  EXPECT_EQ(line->x_for_index(99), line->width());
  for (std::size_t i : {0u, 1u, 2u, 5u, 8u})
    EXPECT_EQ(line->closest_index_for_x(line->x_for_index(i)), i) << i;
  EXPECT_EQ(line->closest_index_for_x(-50), 0u);
  EXPECT_EQ(line->closest_index_for_x(1e4f), text.size());
  // The point lies within "中", and index_for_x gives the start of the character under it, byte 2.
  // Unlike closest_index_for_x, it does not clamp: past the width it returns nothing.
  EXPECT_EQ(line->index_for_x((b + c) / 2), 2u);
  EXPECT_FALSE(line->index_for_x(line->width() + 1));
}

TEST_F(TextFixture, WrappedParagraphRowsPositionsAndClosestIndex) {
  const std::string text = "one two three four five six seven eight nine ten";
  auto wrapped = ts.shape_wrapped(text, font, 100, {});
  const float lh = 22;
  ASSERT_GT(wrapped->row_count(), 2);
  EXPECT_LE(wrapped->width(), 100);
  EXPECT_EQ(wrapped->size(lh).height, lh * static_cast<float>(wrapped->row_count()));
  auto first = wrapped->position_for_index(0, lh);
  ASSERT_TRUE(first);
  EXPECT_EQ(*first, (Point{0, 0}));
  auto end = wrapped->position_for_index(text.size(), lh);
  ASSERT_TRUE(end);
  // y is the top of the row, not its baseline or bottom: with three rows the last one starts at
  // 44.
  EXPECT_EQ(end->y, lh * static_cast<float>(wrapped->row_count() - 1));
  // The text's length is itself a valid index, the caret after the last character; one more is
  // not.
  EXPECT_FALSE(wrapped->position_for_index(text.size() + 1, lh));
  // Each row's start is found again at the left of the row.
  for (std::size_t i = 0; i <= text.size(); ++i) {
    auto p = wrapped->position_for_index(i, lh);
    ASSERT_TRUE(p);
    if (p->x == 0) {
      // x == 0 picks out the row starts. Adding 2 puts the probe inside the 22 px row instead of
      // on the edge it shares with the row above.
      EXPECT_EQ(wrapped->closest_index_for_position({0, p->y + 2}, lh), i) << i;
    }
  }
  EXPECT_EQ(wrapped->closest_index_for_position({1e4f, 1e4f}, lh), text.size());
  // Narrower wrap: more rows; an empty paragraph is one row.
  EXPECT_GT(ts.shape_wrapped(text, font, 40, {})->row_count(), wrapped->row_count());
  EXPECT_EQ(ts.shape_wrapped("", font, 40, {})->row_count(), 1);
}

TEST_F(TextFixture, ShapedRunsAreCachedByContentAndStyle) {
  auto a = ts.shape_line("hello", font, {});
  const auto count = ts.shape_count();
  EXPECT_EQ(ts.shape_line("hello", font, {}), a);
  // The unchanged count shows that the repeated call was answered without shaping again.
  EXPECT_EQ(ts.shape_count(), count);
  // Same text and font, but the first two bytes are underlined, so the styled runs must be part of
  // the cache key.
  EXPECT_NE(ts.shape_line("hello", font, {{2, true, std::nullopt}}), a);
  FontSpec bigger = font;
  bigger.size = 20;
  EXPECT_NE(ts.shape_line("hello", bigger, {}), a);
  auto w = ts.shape_wrapped("hello world", font, 50, {});
  EXPECT_EQ(ts.shape_wrapped("hello world", font, 50, {}), w);
  // The wrap width belongs to the key as well, even where the rows might come out alike.
  EXPECT_NE(ts.shape_wrapped("hello world", font, 60, {}), w);
}

TEST_F(TextFixture, UnderlinedRunPaintsUnderItsTextOnly) {
  QImage img(200, 40, QImage::Format_ARGB32_Premultiplied);
  img.fill(Qt::white);
  // Each run starts with its length in bytes: "abc" is plain and "def" underlined.
  auto line = ts.shape_line("abcdef", font, {{3, false, std::nullopt}, {3, true, std::nullopt}});
  {
    // The inner block ends the painter before the image is read.
    QPainter p(&img);
    line->paint(p, {0, 0}, 30, rgb(0x000000));
  }
  // Scan the row just under the baseline for dark pixels.
  auto dark_in = [&](float x0, float x1) {
    // Counts the pixel rows that are dark across the whole span, less a pixel or so at each end to
    // keep clear of the neighbouring run. One pixel below 80 triggers the check, then every pixel
    // must be below 128, so letter strokes with gaps between them do not count. The break keeps a
    // row from being counted twice.
    int n = 0;
    for (int y = 15; y < 30; ++y)
      for (int x = static_cast<int>(x0) + 1; x < static_cast<int>(x1) - 1; ++x)
        if (qGray(img.pixel(x, y)) < 80) {
          // a full dark row segment means an underline
          bool row = true;
          for (int xx = static_cast<int>(x0) + 1; xx < static_cast<int>(x1) - 1; ++xx)
            row = row && qGray(img.pixel(xx, y)) < 128;
          n += row;
          break;
        }
    return n;
  };
  // An underline may be more than one pixel row thick, hence a lower bound.
  EXPECT_GE(dark_in(line->x_for_index(3), line->x_for_index(6)), 1);
  EXPECT_EQ(dark_in(line->x_for_index(0), line->x_for_index(3)), 0);
}

}  // namespace
}  // namespace gui
