// The open preparation with its inputs' texts folded in, and the snapshot text the
// unsaved-changes check compares.
#include <gtest/gtest.h>

#include "desktop/library/draft.hpp"

namespace {

using library::Item;
using library::LessonStage;
using library::Preparation;
namespace prep = model::preparation;

// With the default asset, items made by plan() both point at "a", which the uses_asset check
// relies on.
Item item(std::string id, LessonStage stage, std::string asset = "a") {
  Item i;
  i.id = std::move(id);
  i.label = "素材";
  i.source.value = prep::Source::AssetVersion{std::move(asset), "v", "m"};
  i.stage = stage;
  return i;
}

// The stages stand in the order warmup, review, teach, wrapup, so stages[2] is the teach stage
// whose goal the cases read. Neither item has a teacher note.
Preparation plan() {
  Preparation p;
  p.id = "p";
  p.title = "第一课";
  p.revision = "3";
  for (auto kind :
       {LessonStage::warmup, LessonStage::review, LessonStage::teach, LessonStage::wrapup})
    p.stages.push_back(prep::Stage{{}, kind, 5, std::nullopt});
  p.items = {item("x", LessonStage::teach), item("y", LessonStage::teach)};
  return p;
}

TEST(PendingTexts, FoldTitleNoteAndGoalByTheirRules) {
  // Trimming has to come before the cut: the first 500 characters of the padded text are 3 spaces
  // and 497 letters, which would leave 497 and not 500.
  const std::string padded = "   " + std::string(600, 'g') + "   ";
  std::string cjk;
  // Each character is 3 bytes in UTF-8, 1503 in all. The 500 expected take 1500 bytes, where a
  // limit in bytes would keep only 166 whole characters.
  for (int i = 0; i < 501; ++i) cjk += "目";
  struct Case {
    const char* name;
    // In order: title, the note's item id, the note, the goal's stage, the goal. Without an id or
    // a stage, that note or goal is left as it was; the title is taken even when empty.
    library::PendingTexts texts;
    std::optional<std::string> goal;  // of the teach stage
    std::optional<std::string> note;  // of item "x"
    std::string title;
  };
  Preparation noted = plan();
  noted.items[0].teacher_note = "old";
  const std::vector<Case> cases = {
      {"goal trimmed, first 500 kept",
       {"t", std::nullopt, "", LessonStage::teach, padded},
       std::string(500, 'g'),
       std::nullopt,
       "t"},
      {"goal counted in characters",
       {"t", std::nullopt, "", LessonStage::teach, cjk},
       cjk.substr(0, 500 * 3),
       std::nullopt,
       "t"},
      {"goal of spaces clears it",
       {"t", std::nullopt, "", LessonStage::teach, " \t\u3000 "},
       std::nullopt,
       std::nullopt,
       "t"},
      {"note as typed",
       {"", "x", "  看图说话 ", std::nullopt, ""},
       std::nullopt,
       "  看图说话 ",
       ""},
      {"note for an unknown item changes nothing",
       {"t", "zz", "n", std::nullopt, ""},
       std::nullopt,
       std::nullopt,
       "t"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Preparation out = library::with_pending_texts(plan(), c.texts);
    EXPECT_EQ(out.title, c.title);
    EXPECT_EQ(out.stages[2].goal, c.goal);
    EXPECT_EQ(out.items[0].teacher_note, c.note);
    EXPECT_EQ(out.revision, "3");
  }
  // An empty note removes the one there was.
  const Preparation cleared =
      library::with_pending_texts(noted, {"第一课", "x", "", std::nullopt, ""});
  EXPECT_FALSE(cleared.items[0].teacher_note);
  EXPECT_NE(library::draft_json(cleared), library::draft_json(noted));
}

TEST(DraftJson, MembersInOrderAndAnyDifferenceShows) {
  Preparation p = plan();
  p.stages[0].goal = "热身";
  p.items[0].start_position_ms = 0;
  const std::string text = library::draft_json(p);
  // Found at 0, so neither the id nor the revision stands before the title.
  EXPECT_EQ(
      text.find(R"({"title":"第一课","stages":[{"kind":"warmup","minutes":5,"goal":"热身"},)"), 0u)
      << text;
  // A start of 0 is a set value and is written; the brace after it shows that it closes the item.
  EXPECT_NE(text.find(R"("stage":"teach","startPositionMs":0})"), std::string::npos) << text;
  // Unset members are left out altogether, neither named nor written as null.
  EXPECT_EQ(text.find("teacherNote"), std::string::npos);
  EXPECT_EQ(text.find("null"), std::string::npos);
  EXPECT_EQ(library::draft_json(plan()), library::draft_json(plan()));

  Preparation swapped = plan();
  // The two items differ only in id, so this changes nothing but their order.
  std::swap(swapped.items[0], swapped.items[1]);
  EXPECT_NE(library::draft_json(swapped), library::draft_json(plan()));
  Preparation retitled = plan();
  retitled.title = "第二课";
  EXPECT_NE(library::draft_json(retitled), library::draft_json(plan()));
  // The revision is the service's, not an edit.
  Preparation revised = plan();
  revised.revision = "4";
  EXPECT_EQ(library::draft_json(revised), library::draft_json(plan()));
}

TEST(StageOrder, SortKeepsOrderWithinAStageAndRemovalKeepsTheRest) {
  // Two warmup items, B before C, show that the sort is stable: warmup B C, review E, teach A,
  // wrapup D.
  std::vector<Item> items = {item("A", LessonStage::teach), item("B", LessonStage::warmup),
                             item("C", LessonStage::warmup), item("D", LessonStage::wrapup),
                             item("E", LessonStage::review)};
  library::sort_by_stage(items);
  std::string order;
  for (const auto& i : items) order += i.id;
  EXPECT_EQ(order, "BCEAD");
  // A second "C" in another stage: removal goes by id and takes both, leaving B E A D.
  items.push_back(item("C", LessonStage::teach));
  library::remove_item(items, "C");
  order.clear();
  for (const auto& i : items) order += i.id;
  EXPECT_EQ(order, "BEAD");

  Preparation p = plan();
  Item upload;
  upload.id = "u";
  // An uploaded source names its asset too, so the check has to look into both kinds of source.
  upload.source.value = prep::Source::Upload{"uploaded-asset", "up"};
  p.items.push_back(upload);
  EXPECT_TRUE(library::uses_asset(p, "a"));
  EXPECT_TRUE(library::uses_asset(p, "uploaded-asset"));
  EXPECT_FALSE(library::uses_asset(p, "other"));
}

}  // namespace
