// Keys land where the pointer went: a press in a text field of the materials screen gives it the
// keys (the screen around it, which holds focus of its own, does not take them back), typed text
// and a space reach the field, not the card grid.
#include "screen_fixture.hpp"

namespace library::testing {
namespace {

class TypingLands : public LibraryScreen {};

TEST_F(TypingLands, TheSearchFieldAndThePreparationTitleTakeTheKeysAfterAPress) {
  const Json seeded = seed(Json::array({{{"name", "苹果卡片"}}, {{"name", "香蕉卡片"}}}));
  open();
  settle();
  ASSERT_TRUE(has_id("asset-" + std::string(seeded[0]["id"]))) << driver->dump();
  // The grid first holds the keys, as after a press on a card.
  driver->click(centre("asset-" + std::string(seeded[0]["id"])));
  driver->draw();
  ASSERT_TRUE(state().catalogue.grid_focus.is_focused(*driver->window()));

  driver->click(centre("library-search"));
  driver->draw();
  EXPECT_TRUE(app.read(state().catalogue.search).focus_handle.is_focused(*driver->window()));
  driver->type_text("苹果");
  driver->key_down("space");  // on the grid a space opens the selected card's preview
  driver->draw();
  EXPECT_FALSE(state().preview.viewer);
  EXPECT_EQ(app.read(state().catalogue.search).text(), "苹果 ");
  EXPECT_TRUE(shown("苹果卡片"));
  EXPECT_FALSE(shown("香蕉卡片"));  // the search filters the grid

  // The preparation's title, renamed by typing.
  with([](LibraryView& v, LibraryView::Cx& cx) { v.choose_preparation(std::nullopt, cx); });
  settle();
  ASSERT_TRUE(state().editor.draft);
  driver->click(centre("preparation-title"));
  driver->draw();
  EXPECT_TRUE(app.read(state().editor.title).focus_handle.is_focused(*driver->window()));
  app.update(state().editor.title, [](TextInput& t, TextInput::Cx& c) { t.set_text("", c); });
  driver->draw();
  driver->type_text("第三课");
  driver->draw();
  EXPECT_EQ(app.read(state().editor.title).text(), "第三课");
  EXPECT_EQ(app.read(state().catalogue.search).text(), "苹果 ");
}

}  // namespace
}  // namespace library::testing
