// The library view's parts on their own: which materials the grid lists and in which order,
// the neighbours the viewer steps to, and where a moved preparation item lands.
#include <gtest/gtest.h>

#include "desktop/gui/app/context_impl.hpp"
#include "desktop/library/catalogue.hpp"
#include "desktop/library/preparation_editor.hpp"

namespace {

using library::Asset;
using library::Catalogue;
using library::Item;
using library::LessonStage;
using library::PreparationEditor;
using library::TextInput;

Asset asset(std::string id, std::string name, std::string kind, std::string created) {
  Asset a;
  a.id = std::move(id);
  a.name = std::move(name);
  a.kind = std::move(kind);
  a.created_at = std::move(created);
  a.current_version_id = "v-" + a.id;
  return a;
}

std::vector<Asset> materials() {
  return {asset("a", "Apple", "image", "2024-03-05T08:00:00Z"),
          asset("b", "banana", "pdf", "2024-03-06T08:00:00Z"),
          asset("c", "Cherry", "image", "2024-03-06T08:00:00Z"),
          asset("d", "苹果 APPLE", "pdf", "2024-03-01T08:00:00Z")};
}

class CatalogueFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    catalogue.search = app.new_entity<TextInput>([](TextInput::Cx& c) {
      return TextInput::make(c, gui::SharedString(""), gui::SharedString(""));
    });
  }
  void type(const std::string& text) {
    app.update(catalogue.search, [&](TextInput& t, TextInput::Cx& c) { t.set_text(text, c); });
  }
  std::string listed() {
    std::string out;
    for (const Asset& a : catalogue.visible_assets(app)) out += a.id;
    return out;
  }

  gui::App app{{.manual_clock = true}};
  Catalogue catalogue;
};

TEST_F(CatalogueFixture, TheFilterAndTheSearchListNewestFirstThenByName) {
  struct Case {
    std::optional<std::string> kind;
    std::string query;
    std::string listed;
  };
  // b and c share a time: the name decides, byte by byte ("Cherry" before "banana").
  for (const Case& c :
       {Case{std::nullopt, "", "cbad"}, Case{"pdf", "", "bd"}, Case{std::nullopt, "apple", "ad"},
        Case{std::nullopt, "APPLE", "ad"}, Case{"image", "apple", "a"}, Case{"video", "", ""},
        Case{std::nullopt, "苹果", "d"}, Case{std::nullopt, "kiwi", ""}}) {
    for (const bool loaded_whole : {true, false}) {
      SCOPED_TRACE(c.query + (c.kind ? " " + *c.kind : "") + (loaded_whole ? "" : " (set bare)"));
      // A list put in place without its lowered names is still searched by its own names.
      if (loaded_whole)
        catalogue.set_library({materials(), {}});
      else
        catalogue.library = library::CourseLibrary{materials(), {}};
      catalogue.kind_filter = c.kind;
      type(c.query);
      EXPECT_EQ(listed(), c.listed);
    }
  }
  catalogue.library.reset();
  EXPECT_EQ(listed(), "");
}

TEST_F(CatalogueFixture, NeighboursAreAmongTheListedOnlyAndStopAtTheEnds) {
  catalogue.set_library({materials(), {}});
  catalogue.kind_filter = "image";  // lists c then a
  struct Case {
    std::optional<std::string> from;
    int step;
    std::optional<std::string> found;
  };
  for (const Case& c : {Case{"c", 1, "a"}, Case{"a", -1, "c"}, Case{"c", -1, std::nullopt},
                        Case{"a", 1, std::nullopt}, Case{"b", 1, std::nullopt},
                        Case{std::nullopt, 1, std::nullopt}, Case{"c", 2, std::nullopt}}) {
    SCOPED_TRACE(c.from.value_or("none") + " " + std::to_string(c.step));
    const auto next = catalogue.neighbour_asset(c.from, c.step, app);
    EXPECT_EQ(next ? std::optional<std::string>(next->id) : std::nullopt, c.found);
  }
  // A hidden material is still found by id, for a selection the filter hides now.
  ASSERT_TRUE(catalogue.find_asset("b"));
  EXPECT_EQ(catalogue.find_asset("b")->name, "banana");
  EXPECT_FALSE(catalogue.find_asset("zz"));
}

Item item(std::string id, LessonStage stage) {
  Item i;
  i.id = std::move(id);
  i.label = i.id;
  i.stage = stage;
  return i;
}

std::string order(const library::Preparation& p) {
  std::string out;
  for (const Item& i : p.items) out += i.id + std::to_string(static_cast<int>(i.stage)) + " ";
  return out;
}

TEST(PreparationEditorMoves, AnItemLandsBeforeItsTargetOrLastOfItsNewStage) {
  const int w = static_cast<int>(LessonStage::warmup);
  const int t = static_cast<int>(LessonStage::teach);
  auto n = [](int s) { return std::to_string(s); };
  struct Case {
    std::vector<Item> items;
    std::string id;
    LessonStage stage;
    std::optional<std::string> before;
    std::string wanted;
  };
  const std::vector<Item> three = {item("a", LessonStage::warmup), item("b", LessonStage::teach),
                                   item("c", LessonStage::teach)};
  for (const Case& c : {
           Case{three, "a", LessonStage::teach, "c", "b" + n(t) + " a" + n(t) + " c" + n(t) + " "},
           // Last of its new stage, the stages kept in their order.
           Case{three, "c", LessonStage::warmup, std::nullopt,
                "a" + n(w) + " c" + n(w) + " b" + n(t) + " "},
           // A target that is not there: last of the stage.
           Case{three, "b", LessonStage::teach, "zz", "a" + n(w) + " c" + n(t) + " b" + n(t) + " "},
           // An unknown item changes nothing.
           Case{three, "zz", LessonStage::review, std::nullopt,
                "a" + n(w) + " b" + n(t) + " c" + n(t) + " "},
       }) {
    SCOPED_TRACE(c.id);
    PreparationEditor editor;
    editor.draft.emplace();
    editor.draft->items = c.items;
    editor.move_item(c.id, c.stage, c.before);
    EXPECT_EQ(order(*editor.draft), c.wanted);
  }
  PreparationEditor closed;
  closed.move_item("a", LessonStage::teach, std::nullopt);  // no draft open: nothing to move
  EXPECT_FALSE(closed.draft);
}

}  // namespace
