// A hosted native widget follows its element through layout changes, is clipped by its
// container, masked under a deferred overlay, and hides with its element.
#include <gtest/gtest.h>

#include <QRegion>
#include <QWidget>

#include "harness.hpp"

namespace gui {
namespace {

using testing::Harness;
using testing::Root;

void redraw(Harness& h) {
  h.app.update(h.root, [](Root&, Context<Root>& cx) { cx.notify(); });
  h.d().draw();
}

TEST(HostedView, FollowsItsElementAndIsMaskedUnderOverlays) {
  std::shared_ptr<HostedView> page;
  float sidebar = 100;
  bool show_page = true, show_menu = false;
  Harness h(
      [&](Window&, Context<Root>&) {
        Div root = div().size_full().flex_row();
        root.child(div().w(px(sidebar)).flex_shrink_0());
        if (show_page) root.child(hosted(page).flex_1().h(px(200)));
        if (show_menu)
          root.child(deferred(div().w(px(50)).h(px(40)).bg(rgb(0x333333))).with_priority(1));
        return into_element(std::move(root));
      },
      {400, 300});
  page = std::make_shared<HostedView>(std::make_unique<QWidget>());  // Qt's app exists now
  redraw(h);
  QWidget* w = page->widget();
  ASSERT_NE(w, nullptr);
  EXPECT_EQ(w->parentWidget(), h.d().window()->native_widget());
  EXPECT_EQ(w->geometry(), QRect(100, 0, 300, 200));
  EXPECT_TRUE(w->isVisibleTo(w->parentWidget()));
  EXPECT_TRUE(w->mask().isEmpty());  // nothing covers it

  sidebar = 150;  // layout changes: the widget moves and shrinks with its element
  redraw(h);
  EXPECT_EQ(w->geometry(), QRect(150, 0, 250, 200));

  show_menu = true;  // a menu deferred at the end of the row, over the page
  redraw(h);
  const QRegion mask = w->mask();
  ASSERT_FALSE(mask.isEmpty());
  // The menu sits at the row's end, clamped into the window: its box is cut from the page.
  const QRect menu(350 - 150, 0, 50, 40);
  EXPECT_FALSE(mask.intersects(menu));
  EXPECT_TRUE(mask.contains(QPoint(10, 100)));

  show_page = false;  // the element leaves the frame: the widget hides but lives on
  redraw(h);
  EXPECT_FALSE(w->isVisibleTo(w->parentWidget()));
  show_page = true;
  redraw(h);
  EXPECT_TRUE(w->isVisibleTo(w->parentWidget()));
}

TEST(HostedView, ClippedByAScrollingContainer) {
  std::shared_ptr<HostedView> page;
  Harness h(
      [&](Window&, Context<Root>&) {
        return into_element(
            div().size_full().child(div().w(px(200)).h(px(100)).overflow_hidden().child(
                hosted(page).w(px(200)).h(px(300)).flex_shrink_0())));
      },
      {400, 300});
  page = std::make_shared<HostedView>(std::make_unique<QWidget>());
  redraw(h);
  QWidget* w = page->widget();
  EXPECT_EQ(w->geometry(), QRect(0, 0, 200, 300));
  EXPECT_EQ(w->mask(), QRegion(QRect(0, 0, 200, 100)));
}

TEST(HostedView, OutlivesTheWindow) {
  std::shared_ptr<HostedView> page;
  {
    Harness h([&](Window&, Context<Root>&) { return into_element(hosted(page).size(px(50))); });
    page = std::make_shared<HostedView>(std::make_unique<QWidget>());
    redraw(h);
    ASSERT_NE(page->widget()->parentWidget(), nullptr);
    h.app.close_window(h.handle);
    h.app.run_until_parked();
  }
  ASSERT_NE(page->widget(), nullptr);
  EXPECT_EQ(page->widget()->parentWidget(), nullptr);
}

}  // namespace
}  // namespace gui
