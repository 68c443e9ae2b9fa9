// What a window keeps between frames stays bounded: scaled images, SVG rasters and shaped text
// go once unused, each window ageing only its own, shadow rasters are shared by every window
// within a byte budget, and element records are kept only for a test driver.
#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>
#include <vector>

#include "desktop/gui/window/shadow_cache.hpp"
#include "harness.hpp"

namespace gui {
namespace {

using testing::Harness;
using testing::Root;

Image frame_image(int w, int h, std::uint8_t shade) {
  std::vector<std::uint8_t> px(static_cast<std::size_t>(w) * h * 4, shade);
  for (std::size_t i = 3; i < px.size(); i += 4) px[i] = 255;
  return ImageData::from_pixels(px, w, h, ImageData::Format::Rgba);
}

template <class F>
auto in_window(Harness& h, F f) {
  return *h.app.update_window(h.handle, [&](Window& w, App&) { return f(w); });
}

TEST(Cache, ImageStreamKeepsOnlyWhatTheFrameShows) {
  // Six tiles of a 30 fps stream, each frame a new image painted smaller than it is.
  std::vector<Image> tiles(6);
  Harness h(
      [&](Window&, Context<Root>&) {
        Div grid = div().size_full().flex_row().flex_wrap();
        for (auto& t : tiles) grid.child(img(t).w(px(160)).h(px(90)));
        return into_element(std::move(grid));
      },
      {500, 200});
  std::size_t first_bytes = 0;
  for (int f = 0; f < 90; ++f) {
    for (auto& t : tiles) t = frame_image(64, 36, static_cast<std::uint8_t>(f));
    h.app.update(h.root, [](Root&, Context<Root>& cx) { cx.notify(); });
    h.d().draw();
    if (f == 0) first_bytes = in_window(h, [](Window& w) { return w.cached_raster_bytes(); });
  }
  EXPECT_EQ(in_window(h, [](Window& w) { return w.cached_rasters(); }), tiles.size());
  EXPECT_EQ(in_window(h, [](Window& w) { return w.cached_raster_bytes(); }), first_bytes);
  EXPECT_EQ(h.d().pixel({10, 10}).r, 89);  // the newest frame is what shows
}

TEST(Cache, DropImageReleasesAtOnce) {
  Image shown = frame_image(40, 40, 200);
  Harness h([&](Window&, Context<Root>&) { return into_element(img(shown).size(px(20))); });
  ASSERT_EQ(in_window(h, [](Window& w) { return w.cached_rasters(); }), 1u);
  h.app.drop_image(shown->id());
  EXPECT_EQ(in_window(h, [](Window& w) { return w.cached_rasters(); }), 0u);
}

TEST(Cache, SvgRastersGoSomeFramesAfterTheirLastUse) {
  QTemporaryDir dir;
  QFile f(dir.filePath("dot.svg"));
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  f.write(
      R"(<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 2 2"><circle cx="1" cy="1" r="1"/></svg>)");
  f.close();
  int size = 16;
  Harness h([&](Window&, Context<Root>&) {
    return into_element(div().child(svg().path("dot.svg").size(px(static_cast<float>(size)))));
  });
  h.app.set_assets(std::make_unique<DirectoryAssets>(dir.path().toStdString()));
  auto frame = [&] {
    h.app.update(h.root, [](Root&, Context<Root>& cx) { cx.notify(); });
    h.d().draw();
  };
  // An icon drawn at ever new sizes (a resize drag) leaves its old rasters behind for a while only.
  for (size = 10; size < 200; ++size) frame();
  EXPECT_LE(in_window(h, [](Window& w) { return w.cached_rasters(); }), 2u * 61);
  EXPECT_GE(in_window(h, [](Window& w) { return w.cached_rasters(); }), 1u);
  for (int i = 0; i < 70; ++i) frame();
  EXPECT_EQ(in_window(h, [](Window& w) { return w.cached_rasters(); }), 1u);
}

TEST(Cache, WindowsAgeOnlyTheirOwnText) {
  App app({.manual_clock = true});
  struct Label {
    std::string text;
    AnyElement render(Window&, Context<Label>&) { return into_element(div().child(text)); }
  };
  auto a = app.new_entity<Label>(Label{"stays in window a"});
  auto b = app.new_entity<Label>(Label{"b"});
  WindowOptions o;
  o.size = {200, 100};
  auto wa = app.open_window<Label>(o, [&](Window&, App&) { return a; });
  auto wb = app.open_window<Label>(o, [&](Window&, App&) { return b; });
  app.run_until_parked();
  // Window b draws many frames while a draws none: a's text must still be cached.
  for (int i = 0; i < 20; ++i) (void)app.update_window(wb, [](Window& w, App& x) { w.draw(x); });
  const auto shapes = app.text_system().shape_count();
  (void)app.update_window(wa, [](Window& w, App& x) { w.draw(x); });
  EXPECT_EQ(app.text_system().shape_count(), shapes);

  // Text no window shows any more goes after its frames.
  const std::size_t cached = app.text_system().cached_count();
  app.update(b, [](Label& l, Context<Label>& cx) {
    l.text = "changed";
    cx.notify();
  });
  for (int i = 0; i < 4; ++i) (void)app.update_window(wb, [](Window& w, App& x) { w.draw(x); });
  EXPECT_EQ(app.text_system().cached_count(), cached);
  app.close_window(wa);
  app.run_until_parked();
  EXPECT_LT(app.text_system().cached_count(), cached);
}

TEST(Cache, RecordsOnlyForADriverButIdsAlways) {
  App app({.manual_clock = true});
  struct Page {
    AnyElement render(Window&, Context<Page>&) {
      return into_element(div().size_full().child(div().id("box").size(px(30))).child("text"));
    }
  };
  WindowOptions o;
  o.size = {200, 100};
  auto wh = app.open_window<Page>(o, [](Window&, App& x) { return x.new_entity<Page>(Page{}); });
  app.run_until_parked();
  auto records = [&] {
    return *app.update_window(wh, [](Window& w, App&) { return w.element_records().size(); });
  };
  EXPECT_EQ(records(), 0u);
  EXPECT_TRUE(
      app.update_window(wh, [](Window& w, App&) { return w.element_bounds("box"); })->has_value());
  {
    TestDriver d(app, wh);
    EXPECT_NE(d.dump().find("text"), std::string::npos);
    EXPECT_GT(records(), 0u);
  }
  (void)app.update_window(wh, [](Window& w, App& x) { w.draw(x); });
  EXPECT_EQ(records(), 0u);
}

TEST(Ids, DuplicateIdsAreRefusedAndPathsFindEach) {
  Harness h([](Window&, Context<Root>&) {
    return into_element(div()
                            .size_full()
                            .flex_row()
                            .child(div().id("left").child(div().id("item").size(px(10))))
                            .child(div().id("right").child(div().id("item").size(px(20)))));
  });
  EXPECT_FALSE(h.d().bounds("item").has_value());
  EXPECT_EQ(in_window(h, [](Window& w) { return w.element_id_count("item"); }), 2);
  const auto right = in_window(h, [](Window& w) { return w.element_bounds_at("/right/item"); });
  ASSERT_TRUE(right.has_value());
  EXPECT_EQ(right->size.width, 20);
  EXPECT_TRUE(h.d().bounds("left").has_value());
}

TEST(Ids, ClickHoverAndHintWorkWithoutAnId) {
  std::vector<std::string> log;
  Harness h([&](Window&, Context<Root>&) {
    return into_element(div()
                            .size_full()
                            .flex_row()
                            .child(div().size(px(50)).on_click(
                                [&](const ClickEvent&, Window&, App&) { log.push_back("a"); }))
                            .child(div().size(px(50)).on_click(
                                [&](const ClickEvent&, Window&, App&) { log.push_back("b"); }))
                            .child(div().size(px(50)).on_hover([&](bool on, Window&, App&) {
                              log.push_back(on ? "in" : "out");
                            })));
  });
  h.d().click({10, 10});
  h.d().click({60, 10});
  h.d().mouse_down({10, 10});
  h.d().mouse_up({60, 10});  // pressed on a, released on b: no click
  h.d().mouse_move({110, 10});
  h.d().mouse_move({300, 10});
  EXPECT_EQ(log, (std::vector<std::string>{"a", "b", "in", "out"}));
}

TEST(Cache, ShadowRastersAreSharedAndGoOnceUnused) {
  int width = 40;
  Harness h([&](Window&, Context<Root>&) {
    Div col = div().size_full().flex_col().gap(px(12)).p(px(12));
    for (int i = 0; i < 4; ++i)
      col.child(div()
                    .w(px(static_cast<float>(width)))
                    .h(px(20))
                    .bg(rgb(0xFFFFFF))
                    .shadow({BoxShadow{{0, 1}, 3, 0, rgba(0x00000040)}}));
    return into_element(std::move(col));
  });
  auto frame = [&] {
    h.app.update(h.root, [](Root&, Context<Root>& cx) { cx.notify(); });
    h.d().draw();
  };
  EXPECT_EQ(in_window(h, [](Window& w) { return w.cached_rasters(); }), 1u);  // one per look
  // A box growing every frame (a resize drag) leaves its old shadows behind for a while only.
  for (width = 41; width < 200; ++width) frame();
  EXPECT_LE(in_window(h, [](Window& w) { return w.cached_rasters(); }), 61u);
  for (int i = 0; i < 70; ++i) frame();
  EXPECT_EQ(in_window(h, [](Window& w) { return w.cached_rasters(); }), 1u);
  EXPECT_LT(h.d().pixel({30, 33}).r, 250);  // the shadow still shows under the first box
}

// Cards with shadows of three looks (the colour keeps them apart from other tests' shadows).
struct Cards {
  std::uint32_t color;
  AnyElement render(Window&, Context<Cards>&) {
    Div col = div().size_full().flex_col().gap(px(12)).p(px(12));
    for (int i = 0; i < 6; ++i)
      col.child(div()
                    .w(px(60.f + 20.f * static_cast<float>(i % 3)))
                    .h(px(30))
                    .bg(rgb(0xFFFFFF))
                    .shadow({BoxShadow{{0, 2}, 8, 1, rgba(color)}}));
    return into_element(std::move(col));
  }
};

TEST(Cache, WindowsDrawEachShadowOnceBetweenThem) {
  App app({.manual_clock = true});
  ShadowCache& shadows = ShadowCache::shared();
  auto cards = app.new_entity<Cards>(Cards{0x2040A033});
  auto other = app.new_entity<Cards>(Cards{0x40A02033});
  WindowOptions o;
  o.size = {240, 320};
  auto draw = [&](AnyWindowHandle w) {
    (void)app.update_window(w, [](Window& win, App& a) { win.draw(a); });
  };
  const auto before = shadows.rasters_drawn();
  auto first = app.open_window<Cards>(o, [&](Window&, App&) { return cards; });
  draw(first);
  EXPECT_EQ(shadows.rasters_drawn() - before, 3u);  // one per look
  auto second = app.open_window<Cards>(o, [&](Window&, App&) { return cards; });
  draw(second);
  EXPECT_EQ(shadows.rasters_drawn() - before, 3u);
  EXPECT_EQ(*app.update_window(second, [](Window& w, App&) { return w.cached_rasters(); }), 3u);
  TestDriver second_driver(app, second);
  EXPECT_LT(second_driver.pixel({40, 46}).r, 250);  // copied, and it shows below the card

  // A window opened after both closed still finds them...
  app.close_window(first);
  app.close_window(second);
  app.run_until_parked();
  auto third = app.open_window<Cards>(o, [&](Window&, App&) { return cards; });
  draw(third);
  EXPECT_EQ(shadows.rasters_drawn() - before, 3u);
  // ...while they go once the open windows have drawn for a while without them.
  app.close_window(third);
  app.run_until_parked();
  auto elsewhere = app.open_window<Cards>(o, [&](Window&, App&) { return other; });
  for (std::uint64_t i = 0; i <= ShadowCache::kUnusedFrames + 1; ++i) draw(elsewhere);
  EXPECT_EQ(shadows.rasters_drawn() - before, 6u);  // the other window's looks, drawn once
  auto again = app.open_window<Cards>(o, [&](Window&, App&) { return cards; });
  draw(again);
  EXPECT_EQ(shadows.rasters_drawn() - before, 9u);
}

QImage square(int side) {
  QImage img(side, side, QImage::Format_ARGB32_Premultiplied);
  img.fill(Qt::black);
  return img;
}

TEST(Cache, ShadowCacheStaysWithinItsBudget) {
  ShadowCache cache;
  const std::size_t one = static_cast<std::size_t>(square(50).sizeInBytes());
  cache.set_budget(3 * one);
  auto ask = [&](const std::string& key) {
    return cache.find_or_draw(key, 1, 1, [] { return square(50); });
  };
  for (const char* k : {"a", "b", "c"}) ask(k);
  ask("a");  // used again: "b" is now the least recently used
  const QImage d = ask("d");
  EXPECT_EQ(cache.size(), 3u);
  EXPECT_EQ(cache.bytes(), 3 * one);
  EXPECT_EQ(d.width(), 50);
  const auto drawn = cache.rasters_drawn();
  for (const char* k : {"a", "c", "d"}) ask(k);
  EXPECT_EQ(cache.rasters_drawn(), drawn);
  ask("b");
  EXPECT_EQ(cache.rasters_drawn(), drawn + 1);
  // A raster larger than the whole budget is handed out but not kept, and pushes nothing out.
  const QImage big = cache.find_or_draw("big", 1, 1, [] { return square(200); });
  EXPECT_EQ(big.width(), 200);
  EXPECT_EQ(cache.size(), 3u);
  EXPECT_EQ(cache.rasters_drawn(), drawn + 2);
  cache.set_budget(one);
  EXPECT_EQ(cache.size(), 1u);
  EXPECT_EQ(cache.bytes(), one);
  (void)cache.find_or_draw("b", 1, 1, [] { return square(1); });  // the one left is the newest
  EXPECT_EQ(cache.rasters_drawn(), drawn + 2);
}

}  // namespace
}  // namespace gui
