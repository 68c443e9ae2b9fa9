// Ink and text over a courseware page, on a private X server with the real page window: what a
// teacher sees is read back from the server's screen, not from the board's own frame.
#include <QCoreApplication>
#include <QImage>
#include <QWidget>
#include <fstream>

#include "core/base/uuid.hpp"
#include "core/control/temp_folder.hpp"
#include "desktop/scene/board_fixture.hpp"
// Last: Xlib's macros would reach the headers above.
#include "support/call/engine_on_x.hpp"

namespace scene {
namespace {

[[maybe_unused]] auto* const environment =
    ::testing::AddGlobalTestEnvironment(new testing_support::EngineOnX("1300x900x24"));

constexpr const char* kGreenPage = R"HTML(<!doctype html><html><head><meta charset="utf-8">
<style>html, body { margin: 0; height: 100%; }</style></head>
<body style="background:#00a000"></body></html>)HTML";

constexpr std::uint32_t kGreen = 0x00A000;
constexpr std::uint32_t kRed = 0xD02020;
constexpr std::uint32_t kBlue = 0x2040C0;
constexpr std::uint32_t kYellow = 0xE0C000;

bool near(QRgb pixel, std::uint32_t rgb, int tolerance = 40) {
  return std::abs(qRed(pixel) - int((rgb >> 16) & 0xFF)) <= tolerance &&
         std::abs(qGreen(pixel) - int((rgb >> 8) & 0xFF)) <= tolerance &&
         std::abs(qBlue(pixel) - int(rgb & 0xFF)) <= tolerance;
}

struct PageAnnotationsOnX : ::testing::Test {
  testing::BoardFixture f;
  TempFolder folder;
  Id page;

  void SetUp() override {
    ASSERT_TRUE(testing_support::EngineOnX::ready());
    std::ofstream(folder.path() / "index.html") << kGreenPage;
    page = add(WebContent{"index.html", CoursewarePackage{folder.path().string(), false},
                          base::Uuid::new_v4()},
               make_rect(40, 40, 800, 600));
  }
  void TearDown() override {
    f.with([](Board& b, Board::Cx& cx) { b.media().suspend_media(cx); });
  }
  Id add(Content content, Rect frame, std::optional<Attachment> at = std::nullopt) {
    return f.with([&](Board& b, Board::Cx& cx) {
      const Id id = b.model.doc.insert_object(std::move(content), "对象", frame, at);
      b.model.picked.reset();
      b.objects_changed(cx);
      return id;
    });
  }
  // A few frames and event turns, then the server's screen.
  QImage screen() {
    for (int i = 0; i < 6; ++i) {
      f.with([](Board& b, Board::Cx& cx) { b.media().poll(b, cx); });
      f.d().draw();
      f.app.run_until_idle();
      QCoreApplication::processEvents();
    }
    return testing_support::x_screen(testing_support::EngineOnX::display(), 1300, 900);
  }
  // The screen pixel of a board point.
  QPoint at(Vec2 p) {
    const gui::Point w = f.on_screen(p);
    QWidget* surface = nullptr;
    (void)f.handle.update(
        f.app, [&](Board&, gui::Window& window, Board::Cx&) { surface = window.native_widget(); });
    const QPoint origin = surface ? surface->mapToGlobal(QPoint(0, 0)) : QPoint();
    return origin + QPoint(static_cast<int>(w.x), static_cast<int>(w.y));
  }
  // The screen once it shows what `done` waits for (or the last one after a long wait).
  QImage screen_until(const std::function<bool(const QImage&)>& done) {
    QImage shot;
    for (int i = 0; i < 400; ++i) {
      shot = screen();
      if (done(shot)) break;
    }
    return shot;
  }
  int count(const QImage& shot, QRect r, std::uint32_t rgb) {
    int n = 0;
    for (int y = r.top(); y <= r.bottom(); ++y)
      for (int x = r.left(); x <= r.right(); ++x)
        if (near(shot.pixel(x, y), rgb)) ++n;
    return n;
  }
  void save(const QImage& shot, const char* name) {
    shot.save(QString::fromStdString(std::string(PELU_BINARY_DIR) + "/" + name));
  }
};

TEST_F(PageAnnotationsOnX, InkAndTextAboveACoursewarePageShowOnTheScreen) {
  // The page itself first, with its first picture: green where nothing lies over it.
  QImage shot = screen_until([&](const QImage& s) {
    return near(s.pixel(at({440, 500})), kGreen) && f.b().embedded().page_hosts.at(page).snapshot;
  });
  ASSERT_TRUE(near(shot.pixel(at({440, 500})), kGreen)) << std::hex << shot.pixel(at({440, 500}));

  // A stroke drawn across the page, and a text written on it.
  const Attachment on_page{std::nullopt, page, {800, 600}};
  add(InkContent{make_points({{0, 10}, {500, 10}}), {500, 20}, kRed, 14},
      make_rect(60, 110, 500, 20), on_page);
  add(TextContent{"课件上的批注", 48, kBlue, true, {}}, make_rect(60, 240, 600, 80), on_page);
  shot = screen_until([&](const QImage& s) {
    return near(s.pixel(at({350, 160})), kRed) &&
           count(s, QRect(at({100, 280}), at({700, 360})), kBlue) > 200;
  });
  save(shot, "page-annotations.png");
  EXPECT_TRUE(near(shot.pixel(at({350, 160})), kRed)) << std::hex << shot.pixel(at({350, 160}));
  EXPECT_TRUE(near(shot.pixel(at({110, 160})), kRed)) << std::hex << shot.pixel(at({110, 160}));
  EXPECT_GT(count(shot, QRect(at({100, 280}), at({700, 360})), kBlue), 200);
  // The page stays in view around them: beside the stroke, between the glyphs, below both.
  EXPECT_TRUE(near(shot.pixel(at({350, 185})), kGreen)) << std::hex << shot.pixel(at({350, 185}));
  EXPECT_TRUE(near(shot.pixel(at({440, 500})), kGreen));
  const QRect text_box(at({100, 280}), at({700, 360}));
  EXPECT_GT(count(shot, text_box, kGreen), text_box.width() * text_box.height() / 3);

  // A stroke being drawn on the page shows while it is drawn.
  f.with([&](Board& b, Board::Cx& cx) {
    gesture::Ink ink;
    ink.attachment = Attachment{std::nullopt, page, {800, 600}};
    ink.mapping = gesture::InkMapping{make_rect(40, 40, 800, 600), {800, 600}};
    ink.points = {{100, 380}, {600, 380}};
    ink.id = base::Uuid::new_v4();
    ink.color = kYellow;
    ink.width = 14;
    b.model.gesture = std::move(ink);
    cx.notify();
  });
  shot = screen_until([&](const QImage& s) { return near(s.pixel(at({390, 420})), kYellow); });
  save(shot, "page-stroke-in-progress.png");
  EXPECT_TRUE(near(shot.pixel(at({390, 420})), kYellow)) << std::hex << shot.pixel(at({390, 420}));
  EXPECT_TRUE(near(shot.pixel(at({390, 445})), kGreen)) << std::hex << shot.pixel(at({390, 445}));
}

}  // namespace
}  // namespace scene
