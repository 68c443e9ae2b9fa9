// The paint pass around page windows and others' work in progress: the board colour and each
// object kept out of the pages above it, live strokes, live texts and the local pen stroke at
// their slots, and the web and video placeholders; checked in painted pixels.
#include <gtest/gtest.h>

#include <functional>

#include "board_fixture.hpp"
#include "core/base/uuid.hpp"

namespace scene {
namespace {

using testing::BoardFixture;
using testing::close_to;
using testing::kBoardColor;

constexpr std::uint32_t kPen = 0x00204080;
constexpr std::uint32_t kInk = 0xD36D61;  // text colour
constexpr std::uint32_t kLoading = 0x34413A;
constexpr std::uint32_t kLabel = 0xC5D3CA;

gui::Bounds box(float x, float y, float w, float h) {
  return {{x, y}, {w, h}};
}

struct Layers : ::testing::Test {
  BoardFixture f;

  Id add(Content content, Rect frame, std::optional<Attachment> at = std::nullopt) {
    return f.with([&](Board& b, Board::Cx& cx) {
      const Id id = b.model.doc.insert_object(std::move(content), "对象", frame, at);
      b.model.picked.reset();
      b.objects_changed(cx);
      return id;
    });
  }
  Id web(Rect frame) {
    return add(WebContent{"https://example.invalid/", PlainAddress{}, Id::new_v4()}, frame);
  }
  Id picture(Rect frame, bool shared) {
    const Id id = add(ImageContent{Id::new_v4()}, frame);
    if (shared) f.with([&](Board& b, Board::Cx&) { BoardProbe::locks(b).shared_ids.insert(id); });
    return id;
  }
  // A page record as if its window showed: no native window, which no test here needs.
  void host(const Id& id, std::function<void(WebPageHost&)> set = {}) {
    f.with([&](Board& b, Board::Cx& cx) {
      WebPageHost h;
      h.status.shown = true;
      if (set) set(h);
      BoardProbe::media(b).page_hosts.insert_or_assign(id, std::move(h));
      cx.notify();
    });
  }
  gui::Color at(gui::Point p) { return f.d().pixel(p); }
  // Pixels of the region within the tolerance of the colour (one per window pixel).
  int count(gui::Bounds r, std::uint32_t rgb, int tolerance = 30) {
    int n = 0;
    for (float y = r.top() + 0.5f; y < r.bottom(); y += 1)
      for (float x = r.left() + 0.5f; x < r.right(); x += 1)
        if (close_to(at({x, y}), rgb, tolerance)) ++n;
    return n;
  }
};

TEST_F(Layers, WithoutPagesTheBoardColourFillsTheBoard) {
  f.d().draw();
  const gui::Bounds b = f.b().bounds;
  ASSERT_GT(b.size.width, 100);
  for (gui::Point p : {gui::Point{b.left() + 0.5f, b.top() + 0.5f},
                       gui::Point{b.right() - 0.5f, b.bottom() - 0.5f}, b.center()}) {
    EXPECT_TRUE(close_to(at(p), kBoardColor, 2)) << p.x << "," << p.y;
  }
}

TEST_F(Layers, APageCutsThePictureUnderItButNotTheTextAboveIt) {
  picture(make_rect(100, 100, 400, 300), true);
  const Id page = web(make_rect(300, 150, 400, 300));
  // A text on the page lies above it in drawing order.
  add(TextContent{"课课课课课课课课", 40, kInk, true, {}}, make_rect(40, 100, 360, 80),
      Attachment{std::nullopt, page, {400, 300}});
  host(page);
  f.d().draw();
  const auto area = f.b().media().page_areas(f.b(), f.b().visible_objects());
  ASSERT_EQ(area.size(), 1u);
  EXPECT_EQ(area[0].first, 1u);
  EXPECT_TRUE(close_to(at({200, 200}), kLoading, 2));      // the picture beside the page
  EXPECT_FALSE(close_to(at({400, 350}), kLoading, 8));     // under the page: left to its window
  EXPECT_FALSE(close_to(at({650, 420}), kBoardColor, 8));  // no board colour under it either
  EXPECT_TRUE(close_to(at({800, 500}), kBoardColor, 2));
  EXPECT_GT(count(box(340, 250, 360, 60), kInk), 100);  // the text in full over the page
}

// Pages at slots 2 and 5 and, at slot 3 (attached to the first page), something drawn across
// both from beyond the first page's left edge: only the page at slot 5 and the parent cut it.
struct SlotCase {
  const char* name;
  std::uint32_t color;
  void (*put)(Board& b, const Id& parent, Board::Cx& cx);
};
void PrintTo(const SlotCase& c, std::ostream* os) {
  *os << c.name;
}

void live_stroke(Board& b, const Id& parent, Board::Cx& cx) {
  LiveStrokePreview s;
  s.id = Id::new_v4();
  s.parent = parent;
  s.points = {{-60, 150}, {380, 150}};
  s.anchor = make_rect(100, 100, 400, 300);
  s.base_size = {400, 300};
  s.color = kPen;
  s.width = 12;
  b.live().set_strokes({s}, cx);
}

void pen_stroke(Board& b, const Id& parent, Board::Cx&) {
  gesture::Ink ink;
  ink.attachment = Attachment{std::nullopt, parent, {400, 300}};
  ink.mapping = gesture::InkMapping{make_rect(100, 100, 400, 300), {400, 300}};
  ink.points = {{-60, 150}, {380, 150}};
  ink.id = Id::new_v4();
  ink.color = kPen;
  ink.width = 12;
  b.model.gesture = std::move(ink);
}

void live_text(Board& b, const Id& parent, Board::Cx& cx) {
  LiveTextPreview t;
  t.object = SceneObject{Attachment{std::nullopt, parent, {400, 300}}, "文字",
                         TextContent{"课课课课课课课课课课课", 40, kInk, true, {}}, Id::new_v4(),
                         make_rect(-60, 125, 520, 60)};
  t.author = "老师";
  b.live().set_texts({t}, cx);
}

struct AtSlotThree : Layers, ::testing::WithParamInterface<SlotCase> {};

TEST_P(AtSlotThree, IsCutOnlyByThePageAboveIt) {
  picture(make_rect(1100, 700, 50, 50), false);  // background picture
  add(InkContent{make_points({{0, 0}, {40, 0}}), {40, 4}, kPen, 4}, make_rect(1100, 600, 40, 4));
  const Id first = web(make_rect(100, 100, 400, 300));
  picture(make_rect(1100, 50, 50, 50), false);
  picture(make_rect(1100, 150, 50, 50), false);
  const Id second = web(make_rect(300, 150, 400, 300));
  host(first);
  host(second);
  f.with([&](Board& b, Board::Cx& cx) { GetParam().put(b, first, cx); });
  f.d().draw();
  const auto areas = f.b().media().page_areas(f.b(), f.b().visible_objects());
  ASSERT_EQ(areas.size(), 2u);
  EXPECT_EQ(areas[0].first, 2u);
  EXPECT_EQ(areas[1].first, 5u);
  const std::uint32_t c = GetParam().color;
  EXPECT_EQ(count(box(45, 225, 50, 50), c), 0);      // outside its parent
  EXPECT_GT(count(box(130, 225, 160, 50), c), 100);  // over the first page only
  EXPECT_EQ(count(box(305, 225, 190, 50), c), 0);    // under the second
}

INSTANTIATE_TEST_SUITE_P(Things, AtSlotThree,
                         ::testing::Values(SlotCase{"live_stroke", kPen, live_stroke},
                                           SlotCase{"pen_stroke", kPen, pen_stroke},
                                           SlotCase{"live_text", kInk, live_text}),
                         [](const auto& p) { return std::string(p.param.name); });

TEST_F(Layers, ALiveStrokeGoesOnceItsObjectArrives) {
  LiveStrokePreview s;
  s.id = Id::new_v4();
  s.points = {{200, 300}, {600, 300}};
  s.color = kPen;
  s.width = 12;
  f.with([&](Board& b, Board::Cx& cx) { b.live().set_strokes({s}, cx); });
  f.d().draw();
  EXPECT_TRUE(close_to(at({400, 300}), kPen, 30));
  const std::uint64_t painted = f.b().counts().live_paints;
  EXPECT_GT(painted, 0u);
  // The committed object with the stroke's id, drawn elsewhere.
  f.with([&](Board& b, Board::Cx& cx) {
    b.model.doc.add_object(SceneObject{std::nullopt, "笔",
                                       InkContent{make_points({{0, 2}, {40, 2}}), {40, 4}, kPen, 4},
                                       s.id, make_rect(900, 700, 40, 4)});
    b.objects_changed(cx);
  });
  f.d().draw();
  EXPECT_TRUE(close_to(at({400, 300}), kBoardColor, 2));
  EXPECT_EQ(f.b().counts().live_paints, painted);
}

TEST_F(Layers, ALiveTextReplacesItsTextWithAFrameAndTheAuthor) {
  const Id text = add(TextContent{"课课课", 40, kInk, true, {}}, make_rect(100, 100, 300, 60));
  f.d().draw();
  EXPECT_GT(count(box(100, 100, 200, 60), kInk), 100);
  LiveTextPreview t;
  t.object = SceneObject{std::nullopt, "文字", TextContent{"课课课", 40, kInk, true, {}}, text,
                         make_rect(200, 400, 300, 60)};
  t.author = "老师";
  const std::uint64_t painted = f.b().counts().live_paints;
  f.with([&](Board& b, Board::Cx& cx) { b.live().set_texts({t}, cx); });
  f.d().draw();
  EXPECT_EQ(count(box(100, 100, 200, 60), kInk), 0);  // the object itself is not drawn
  EXPECT_GT(count(box(200, 400, 200, 60), kInk), 100);
  EXPECT_GT(count(box(196, 420, 2, 20), 0x92B9DF, 24), 10);  // the frame's left edge
  EXPECT_GT(count(box(196, 380, 80, 16), kLabel, 40), 5);    // "老师正在输入…" above it
  EXPECT_GT(f.b().counts().live_paints, painted);
}

// A web or video object whose content the board cannot show, in its frame at (x, 100).
struct Placeholder {
  const char* name;
  std::uint32_t fill;
  bool label;
  std::uint32_t centre;
};

TEST_F(Layers, WebAndVideoPlaceholders) {
  std::vector<Id> pages;
  for (int i = 0; i < 5; ++i)
    pages.push_back(web(make_rect(20.0f + 250.0f * static_cast<float>(i), 100, 200, 150)));
  add(VideoContent{Id::new_v4(), 0}, make_rect(20, 400, 200, 150));
  const Id broken = add(VideoContent{Id::new_v4(), 0}, make_rect(270, 400, 200, 150));
  host(pages[0], [](WebPageHost& h) { h.status.shown = false; });
  host(pages[1], [](WebPageHost& h) {
    h.status.shown = false;
    h.status.error = "网页打不开";
  });
  host(pages[2], [](WebPageHost& h) {
    h.status.shown = false;
    QImage red(64, 24, QImage::Format_ARGB32);  // fitted: white above and below
    red.fill(QColor(0xE0, 0x20, 0x10));
    h.snapshot = gui::ImageData::from_qimage(std::move(red));
  });
  host(pages[3], [](WebPageHost& h) { h.design_height = 384; });  // shown, letterboxed
  f.with([&](Board& b, Board::Cx&) {
    VideoPlayer failed;
    failed.state.error = "视频解码失败";
    BoardProbe::media(b).videos.emplace(broken, std::move(failed));
  });
  f.d().draw();
  ASSERT_EQ(f.b().embedded().page_hosts.size(), 4u);
  EXPECT_FALSE(f.b().embedded().page_hosts.contains(pages[4]));  // the fifth page gets no window
  const std::vector<std::pair<gui::Bounds, Placeholder>> cases = {
      {box(20, 100, 200, 150), {"opening", 0xFFFFFF, true, 0xFFFFFF}},
      {box(270, 100, 200, 150), {"failed_page", 0xFFFFFF, true, 0xFFFFFF}},
      {box(520, 100, 200, 150), {"snapshot", 0xFFFFFF, false, 0xE02010}},
      {box(1020, 100, 200, 150), {"fifth_page", 0xFFFFFF, true, 0xFFFFFF}},
      {box(20, 400, 200, 150), {"no_player", kBoardColor, true, kBoardColor}},
      {box(270, 400, 200, 150), {"failed_video", kBoardColor, true, kBoardColor}},
  };
  for (const auto& [r, want] : cases) {
    SCOPED_TRACE(want.name);
    EXPECT_TRUE(close_to(at({r.left() + 2, r.top() + 2}), want.fill, 2));
    EXPECT_TRUE(close_to(at(r.center()), want.centre, 2));
    const int labelled = count(box(r.left() + 12, r.top() + 24, 150, 18), want.fill, 2);
    if (want.label) {
      EXPECT_LT(labelled, 150 * 18);
    } else {
      EXPECT_EQ(count(box(r.left() + 12, r.top() + 24, 150, 18), kLabel, 12), 0);
    }
  }
  // The shown page: dark bars above and below a 200 × 75 page left to its window.
  EXPECT_TRUE(close_to(at({870, 110}), kBoardColor, 2));
  EXPECT_TRUE(close_to(at({870, 240}), kBoardColor, 2));
  EXPECT_FALSE(close_to(at({870, 175}), kBoardColor, 8));
}

TEST_F(Layers, PicturesAreFittedAndPdfPagesSitOnWhiteSheets) {
  const Id resource = Id::new_v4();
  add(ImageContent{resource}, make_rect(100, 100, 200, 200));
  add(PdfContent{std::make_shared<const std::vector<Vec2>>(std::vector<Vec2>{{600, 800}}),
                 Id::new_v4(), 0},
      make_rect(500, 100, 300, 400));
  f.with([&](Board& b, Board::Cx& cx) {
    QImage wide(80, 40, QImage::Format_ARGB32);  // 2 : 1 in a square frame
    wide.fill(QColor(0x2A, 0x9D, 0x5C));
    BoardProbe::pages(b).images[resource] = gui::ImageData::from_qimage(std::move(wide));
    cx.notify();
  });
  f.d().draw();
  EXPECT_TRUE(close_to(at({200, 200}), 0x2A9D5C, 8));
  EXPECT_TRUE(close_to(at({200, 120}), kBoardColor, 2));  // the bar above the fitted picture
  EXPECT_TRUE(close_to(at({200, 280}), kBoardColor, 2));
  EXPECT_TRUE(close_to(at({650, 300}), 0xFFFFFF, 2));  // a page not rendered yet: its sheet
}

TEST_F(Layers, AZeroSizeObjectDrawsNothingAndCutsNothing) {
  picture(make_rect(300, 300, 0, 0), true);
  const Id page = web(make_rect(500, 300, 0, 0));
  host(page);
  f.d().draw();
  for (gui::Point p : {gui::Point{300, 300}, gui::Point{299.5f, 299.5f}, gui::Point{500, 300},
                       gui::Point{499.5f, 299.5f}}) {
    EXPECT_TRUE(close_to(at(p), kBoardColor, 2)) << p.x;
  }
}

}  // namespace
}  // namespace scene
