// What the paste sync expects of the teacher's class after each paste: the visible centre the
// picture must sit on, the topmost window it must be, its title, and the file's and the text's
// corner at the paste point, each within strictly less than one board unit.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "desktop/paste_check/sync_judges.hpp"
#include "desktop/workspace/paste/paste_input.hpp"

namespace {

using paste_check::ListedObject;

// Places made-up windows on a board and checks the judges that compare them with a wanted name or
// point. A judge gives no value when satisfied and a failure sentence otherwise. The tests follow
// the order of a check: find the visible centre, pick the topmost window, then judge its title and
// position. Everything is a plain value, so no window or clipboard is involved.
ListedObject placed(std::uint8_t id, float x, float y, float w, float h, std::int32_t z,
                    std::string title) {
  ListedObject o;
  o.id.bytes[0] = id;
  o.placement.x = x;
  o.placement.y = y;
  o.placement.width = w;
  o.placement.height = h;
  o.placement.z_index = z;
  o.title = std::move(title);
  return o;
}

TEST(PasteSyncJudges, TheVisibleCentreIsRightOfTheSideColumnInBoardUnits) {
  // The centre lies halfway across what the column leaves free: 236 + (1236 - 236) / 2 = 736. In
  // the panned case below, (736 + 200) / 2 = 468 and (400 - 100) / 2 = 150.
  EXPECT_EQ(paste_check::visible_centre(1236, 800, 236, {0, 0}, 1), (gui::Point{736, 400}));
  EXPECT_EQ(paste_check::visible_centre(1236, 800, 0, {0, 0}, 1), (gui::Point{618, 400}));
  // Panned and zoomed the same way as the paste points: (p − pan) / zoom.
  EXPECT_EQ(paste_check::visible_centre(1236, 800, 236, {-200, 100}, 2), (gui::Point{468, 150}));
  EXPECT_EQ(workspace::paste::to_board_point(paste_check::kTextPoint, {0, 0}, 1),
            paste_check::kTextPoint);
}

TEST(PasteSyncJudges, TheTopmostIsTheHighestZIndexAndTheLaterOnATie) {
  const std::vector<ListedObject> listed = {
      placed(1, 0, 0, 10, 10, 2, "a"), placed(2, 0, 0, 10, 10, 5, "b"),
      placed(3, 0, 0, 10, 10, 5, "c"), placed(4, 0, 0, 10, 10, 1, "d")};
  ASSERT_TRUE(paste_check::topmost(listed));
  // Windows 2 and 3 share z-index 5 and the later one wins; window 4 comes last in the list but is
  // lower.
  EXPECT_EQ(paste_check::topmost(listed)->title, "c");
  // An empty class has no topmost window, so callers must test the result before using it.
  EXPECT_FALSE(paste_check::topmost({}));
}

TEST(PasteSyncJudges, ThePictureIsNamedAsPastedAndCentredWithinAUnit) {
  const gui::Point centre{736, 400};
  // A 420 × 300 picture centred at (736 + dx, 400 + dy).
  auto picture = [](float dx, float dy, std::string title = "粘贴图片 20261230-061500.png") {
    // Placement holds the top left corner, so half the size comes off the centre: 736 - 210 = 526
    // and 400 - 150 = 250.
    return placed(1, 526 + dx, 250 + dy, 420, 300, 3, std::move(title));
  };
  struct Case {
    const char* name;
    ListedObject top;
    std::optional<std::string> failure;
  };
  // The limit is strict on each axis: 0.99 passes and 1.0 fails. The title needs the prefix with
  // its blank and a lower-case .png, but nothing in between.
  const std::vector<Case> cases = {
      {"centred", picture(0, 0), std::nullopt},
      {"0.99 off on both axes", picture(0.99f, -0.99f), std::nullopt},
      {"1.0 off across", picture(1.0f, 0), "the screenshot is not centred in view: "},
      {"1.0 off down", picture(0, -1.0f), "the screenshot is not centred in view: "},
      {"a JPEG", picture(0, 0, "粘贴图片 1.jpg"), "the screenshot went as 粘贴图片 1.jpg"},
      {"a capital extension", picture(0, 0, "粘贴图片 1.PNG"),
       "the screenshot went as 粘贴图片 1.PNG"},
      {"no blank after the prefix", picture(0, 0, "粘贴图片1.png"),
       "the screenshot went as 粘贴图片1.png"},
      {"the prefix and the extension alone", picture(0, 0, "粘贴图片 .png"), std::nullopt},
      {"another material", picture(0, 0, "一.png"), "the screenshot went as 一.png"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const auto failure = paste_check::screenshot_failure(c.top, centre);
    if (!c.failure) {
      EXPECT_EQ(failure, std::nullopt);
      continue;
    }
    ASSERT_TRUE(failure);
    // Looking for the text at position 0 only is a starts-with test, as some sentences go on with
    // measured values.
    EXPECT_EQ(failure->rfind(*c.failure, 0), 0u) << *failure;
  }
}

TEST(PasteSyncJudges, TheFileKeepsItsNameAndItsCornerAtThePointer) {
  const gui::Point at = paste_check::kFilePoint;
  struct Case {
    const char* name;
    ListedObject top;
    std::optional<std::string> failure;
  };
  // A 400 × 300 window centred on the pointer has its corner at (560 - 200, 24 - 150) = (360,
  // -126), which must fail.
  const std::vector<Case> cases = {
      {"at the pointer", placed(1, 560, 24, 400, 300, 4, "课件.pdf"), std::nullopt},
      {"0.5 off", placed(1, 560.5f, 23.5f, 400, 300, 4, "课件.pdf"), std::nullopt},
      {"its centre at the pointer, not its corner", placed(1, 360, -126, 400, 300, 4, "课件.pdf"),
       "the file is not at the pointer: "},
      {"a unit off", placed(1, 561, 24, 400, 300, 4, "课件.pdf"),
       "the file is not at the pointer: "},
      {"another name", placed(1, 560, 24, 400, 300, 4, "课件 (1).pdf"),
       "the copied file went under another name"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const auto failure = paste_check::file_failure(c.top, "课件.pdf", at);
    if (!c.failure) {
      EXPECT_EQ(failure, std::nullopt);
      continue;
    }
    ASSERT_TRUE(failure);
    EXPECT_EQ(failure->rfind(*c.failure, 0), 0u) << *failure;
  }
  // A square file fitted into the 420 × 315 drop box at the pointer sits centred across it.
  const gui::Point corner = paste_check::fitted_corner(at, {420, 315}, 315, 315);
  // The spare width is split evenly, 560 + (420 - 315) / 2 = 612.5; the height fills the box, so y
  // stays 24.
  EXPECT_EQ(corner, (gui::Point{612.5f, 24}));
  EXPECT_EQ(
      paste_check::file_failure(placed(1, 612.5f, 24, 315, 315, 4, "课件.pdf"), "课件.pdf", corner),
      std::nullopt);
  // The same square at the raw pointer is 52.5 units from its fitted corner and fails.
  EXPECT_TRUE(
      paste_check::file_failure(placed(1, 560, 24, 315, 315, 4, "课件.pdf"), "课件.pdf", corner));
  EXPECT_EQ(paste_check::text_failure({300.9f, 219.1f}, paste_check::kTextPoint), std::nullopt);
  // One whole unit off on a single axis is enough to fail, and the sentence gives the found point
  // before the expected one.
  EXPECT_EQ(paste_check::text_failure({301, 220}, paste_check::kTextPoint),
            "the text is not at the pointer: (301, 220) vs (300, 220)");
}

}  // namespace
