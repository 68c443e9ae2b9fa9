// Small rules of the product window: where a dropped material lands, and which file the
// recorder is still writing, and the homework line of a student's record.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "desktop/product/homework_label.hpp"
#include "desktop/product/material_drop.hpp"
#include "desktop/product/recording/active.hpp"

namespace product {
namespace {

TEST(MaterialDrop, ThePointInBoardUnitsAndNothingForAZoomThatIsNoScale) {
  const gui::Point pointer{500, 300}, origin{100, 50}, pan{-20, 10};
  struct Case {
    float zoom;
    std::optional<gui::Point> point;
  };
  const float inf = std::numeric_limits<float>::infinity();
  // The drop point is (pointer - origin - pan) / zoom on each axis. At zoom 1 that is 500 - 100 +
  // 20 = 420 and 300 - 50 - 10 = 240; zoom 2 halves both and 0.5 doubles them. The smallest
  // denormal is positive and finite, yet dividing by it overflows a float, so it gives no point
  // either.
  const Case cases[] = {{1, gui::Point{420, 240}},
                        {2, gui::Point{210, 120}},
                        {0.5f, gui::Point{840, 480}},
                        {0, std::nullopt},
                        {-1, std::nullopt},
                        {std::nanf(""), std::nullopt},
                        {inf, std::nullopt},
                        {-inf, std::nullopt},
                        {std::numeric_limits<float>::denorm_min(), std::nullopt}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.zoom);
    EXPECT_EQ(material_drop_point(pointer, origin, pan, c.zoom), c.point);
  }
}

TEST(RecordingPath, OnlyTheFileOfARunningRecordingComparedByComponents) {
  const std::string running = R"({"active": true, "path": "/r/s1/2026-01-01T00-00-00Z.mp4"})";
  struct Case {
    const char* status;
    const char* path;
    bool active;
  };
  // Doubled slashes and "." components do not matter, but ".." is not resolved, so the path
  // through /r/s2/.. does not match. An inactive status, a missing or empty path and text that is
  // not JSON all answer false; the empty path does so even though both sides are equal.
  const Case cases[] = {
      {running.c_str(), "/r/s1/2026-01-01T00-00-00Z.mp4", true},
      {running.c_str(), "/r//s1/./2026-01-01T00-00-00Z.mp4", true},
      {running.c_str(), "/r/s1/2026-01-01T00-00-01Z.mp4", false},
      {running.c_str(), "/r/s2/../s1/2026-01-01T00-00-00Z.mp4", false},
      {R"({"active": false, "path": "/r/s1/2026-01-01T00-00-00Z.mp4"})",
       "/r/s1/2026-01-01T00-00-00Z.mp4", false},
      {R"({"active": true})", "/r/s1/2026-01-01T00-00-00Z.mp4", false},
      {R"({"active": true, "path": ""})", "", false},
      {"not json", "/r/s1/2026-01-01T00-00-00Z.mp4", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.status) + " " + c.path);
    EXPECT_EQ(recording::is_recording_path_in(c.status, c.path), c.active);
  }
  // Nothing records in this process.
  EXPECT_FALSE(recording::active_recording());
  // This path matched in the table, where the status was passed in; without one the answer rests
  // on this process alone.
  EXPECT_FALSE(recording::is_recording_path("/r/s1/2026-01-01T00-00-00Z.mp4"));
}

TEST(HomeworkLabel, TheLessonsHomeworkWithItsStateWord) {
  using homework::HandIn;
  using homework::HomeworkEntry;
  // The time is an argument, so the cases can sit exactly on a deadline and one unit past it.
  const std::int64_t now = 1'000'000;
  // The boolean switches the wording from 批改 to 点评, both while waiting and once marked. A deadline
  // of now - 1 is overdue while one equal to now is not, and work to be handed in again keeps its
  // own word even past its deadline.
  const std::vector<HomeworkEntry> entries = {
      {"L1", "读", HandIn::waiting_for_marking, false, std::nullopt},
      {"L1", "说", HandIn::waiting_for_marking, true, std::nullopt},
      {"L1", "写", HandIn::marked, false, std::nullopt},
      {"L1", "评", HandIn::marked, true, std::nullopt},
      {"L1", "再", HandIn::hand_in_again, false, now - 1},
      {"L1", "迟", HandIn::not_submitted, false, now - 1},
      {"L1", "今", HandIn::not_submitted, false, now},
      {"L1", "无", HandIn::not_submitted, false, std::nullopt},
      {std::nullopt, "散", HandIn::not_submitted, false, std::nullopt},
      {"L2", "别", HandIn::marked, false, std::nullopt},
  };
  const std::vector<std::string> want = {"读 · 待批改", "说 · 待点评", "写 · 已批改", "评 · 已点评",
                                         "再 · 要重交", "迟 · 逾期",   "今 · 没交",   "无 · 没交"};
  EXPECT_EQ(homework::status_label_for(entries, "L1", now), want);
  // An empty lesson id must not pick up 散, the entry that belongs to no lesson.
  EXPECT_TRUE(homework::status_label_for(entries, "", now).empty());
  EXPECT_EQ(homework::status_label_for(entries, "L2", now),
            std::vector<std::string>{"别 · 已批改"});
}

}  // namespace
}  // namespace product
