// The paste's key, file lists, texts, points and the self-checks' fixed point.
#include "desktop/workspace/paste/paste_input.hpp"
#include <gtest/gtest.h>

namespace {

namespace paste = workspace::paste;

// Runs tables of inputs through the functions that recognise the paste key, turn clipboard text
// into paths or a bounded string, and work out where on the board a paste lands. Expected values
// are compared exactly, so a change in rounding, limits or messages shows up here. The paste point
// override outlives the call that sets it, so the test that uses it has to put it back to unset.
TEST(PasteInput, OnlyControlVWithoutAltPastes) {
  const struct {
    gui::Modifiers modifiers;
    const char* key;
    bool pastes;
  } cases[] = {
      {{.control = true}, "v", true},
      {{.control = true, .shift = true}, "v", true},
      {{.control = true, .alt = true}, "v", false},
      {{}, "v", false},
      {{.platform = true}, "v", false},  // the command key alone is not Ctrl
      {{.control = true}, "c", false},
  };
  for (const auto& c : cases)
    EXPECT_EQ(paste::is_paste_key({c.key, c.modifiers}), c.pastes) << c.key << c.modifiers.shift;
}

TEST(PasteInput, FileListLines) {
  using P = std::filesystem::path;
  EXPECT_EQ(paste::pasted_paths("/a/b.pdf\n/c d/e.png"),
            (std::vector<P>{"/a/b.pdf", "/c d/e.png"}));
  EXPECT_EQ(paste::pasted_paths("/a\r\n/b\r\n\n"), (std::vector<P>{"/a", "/b"}));
  // A lone FF byte is not valid UTF-8 and comes back as EF BF BD, which is U+FFFD.
  EXPECT_EQ(paste::pasted_paths("/x\xff.png"), (std::vector<P>{"/x\xef\xbf\xbd.png"}));
  EXPECT_TRUE(paste::pasted_paths("").empty());
}

TEST(PasteInput, TextNormalisedAndBounded) {
  const struct {
    std::string in;
    std::expected<std::string, std::string_view> out;
  } cases[] = {
      {"a\r\nb\rc\n", "a\nb\nc\n"},
      {"  两行\r\n\r\n", "  两行\n\n"},  // not trimmed
      {" \r\n\t", std::unexpected(paste::kEmptyText)},
      {"", std::unexpected(paste::kEmptyText)},
      {std::string(16'384, 'x'), std::string(16'384, 'x')},
      {std::string(16'385, 'x'), std::unexpected(paste::kTextTooLong)},
      // CR LF counted once it is one byte: 16,384 bytes after normalising pass.
      {std::string(16'383, 'x') + "\r\n", std::string(16'383, 'x') + "\n"},
  };
  for (const auto& c : cases) EXPECT_EQ(paste::pasted_text(c.in), c.out) << c.in.size();
}

TEST(PasteInput, DefaultPointAndBoardUnits) {
  // A 1000 × 600 board with a 200 px camera column, at zoom 1 and 2.
  EXPECT_EQ(paste::default_paste_point(1000, 600, 200, 1), (gui::Point{390, 142.5f}));
  // The point is the top left corner of a 420 × 315 box centred in the area beside the column. At
  // zoom 2 the box covers 840 × 630 px around (200 + 400, 300), so the corner is (600 - 420, 300 -
  // 315) = (180, -15), above the board's top edge.
  EXPECT_EQ(paste::default_paste_point(1000, 600, 200, 2), (gui::Point{180, -15}));
  // Pan comes off before the division by zoom: (180 - 20) / 2 = 80 and (-15 - 5) / 2 = -10.
  EXPECT_EQ(paste::to_board_point({180, -15}, {20, 5}, 2), (gui::Point{80, -10}));
}

TEST(PasteInput, PastePointFromThePointerOrTheOverride) {
  // Results are relative to the board's corner, so (150, 60) becomes (50, 10).
  const gui::Bounds board{{100, 50}, {400, 300}};
  using O = paste::PastePointOverride;
  const struct {
    O fixed;
    std::optional<gui::Point> pointer;
    std::optional<gui::Point> point;
  } cases[] = {
      {{}, gui::Point{150, 60}, gui::Point{50, 10}},
      {{}, gui::Point{99, 60}, std::nullopt},   // left of the board
      {{}, gui::Point{500, 60}, std::nullopt},  // its right edge is outside
      {{}, std::nullopt, std::nullopt},
      {{O::Mode::At, {120, 70}}, gui::Point{150, 60}, gui::Point{20, 20}},
      {{O::Mode::At, {120, 70}}, std::nullopt, gui::Point{20, 20}},
      {{O::Mode::Nowhere, {}}, gui::Point{150, 60}, std::nullopt},
  };
  for (const auto& c : cases) {
    paste::set_paste_point(c.fixed);
    EXPECT_EQ(paste::paste_point(c.pointer, board), c.point);
  }
  paste::set_paste_point({});
  EXPECT_EQ(paste::paste_point_override().mode, O::Mode::Unset);
}

}  // namespace
