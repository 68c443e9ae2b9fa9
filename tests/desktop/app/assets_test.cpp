// The built-in asset table: every picture the program names loads by its exact name, parses and
// renders without a warning, and follows its kind's style; anything else finds nothing.
#include <gtest/gtest.h>

#include <QBuffer>
#include <QImage>
#include <QImageReader>
#include <QPainter>
#include <QSvgRenderer>
#include <QXmlStreamReader>
#include <map>
#include <set>

#include "../gui/harness.hpp"
#include "desktop/app/asset_table.hpp"
#include "desktop/app/assets.hpp"

namespace {

// The built-in pictures are checked against table(), a hand-written list of names and styles. An
// SVG goes through render(), which draws it and collects Qt's messages, then opaque_pixels() shows
// that something appeared and outline() supplies the attributes that the style rules compare; the
// PNG logo is decoded instead. render() reaches its message handler through one global pointer, so
// two calls must not overlap. The last two tests judge drawn pixels: the tint of the star and the
// place of the eraser's sleeve.
enum class Kind { line, cursor, illustration, logo };

struct Expected {
  Kind kind;
  // The default suits the line icons and cursors. The logo keeps it too, but its branch ends
  // before view boxes are compared.
  const char* view_box = "0 0 24 24";
  const char* background = nullptr;  // the illustration's full-size rectangle, if any
};

// Built on the first call and shared afterwards. A new picture needs an entry here and a higher
// count in the test of the table's contents.
const std::map<std::string, Expected>& table() {
  static const std::map<std::string, Expected> expected = [] {
    std::map<std::string, Expected> t;
    for (const char* name :
         {"arrow",        "bold",    "book",     "calendar",     "camera-off",  "camera",
          "chart",        "chat",    "check",    "chevron-down", "chevron",     "close",
          "cloud",        "eraser",  "expand",   "file",         "folder",      "font-larger",
          "font-smaller", "globe",   "grid",     "hand",         "highlighter", "home",
          "image",        "lock",    "mic-off",  "mic",          "minimize",    "more",
          "narrower",     "network", "pause",    "pen",          "people",      "play",
          "plus",         "pointer", "rect",     "redo",         "refresh",     "screen",
          "select-box",   "send",    "settings", "shapes",       "slides",      "spark",
          "star",         "student", "text",     "undo",         "volume-low",  "volume-mute",
          "volume",       "wider"})
      t[std::string(name) + ".svg"] = {Kind::line};
    for (const char* name : {"cursor.svg", "eraser-cursor-fill.svg", "eraser-cursor-sleeve.svg",
                             "eraser-cursor-line.svg"})
      t[name] = {Kind::cursor};
    t["teacher-portrait.svg"] = {Kind::illustration, "0 0 260 145", "#d9e3d9"};
    t["student-portrait.svg"] = {Kind::illustration, "0 0 260 145", "#dce5e9"};
    t["login-sprout.svg"] = {Kind::illustration, "0 0 180 180"};
    t["plant.svg"] = {Kind::illustration, "0 0 220 180"};
    t["reading.svg"] = {Kind::illustration, "0 0 300 155", "#829ca6"};
    t["garden.svg"] = {Kind::illustration, "0 0 270 150", "#bdd0ad"};
    t["space.svg"] = {Kind::illustration, "0 0 300 155", "#bfcddf"};
    t["peluclass.png"] = {Kind::logo};
    return t;
  }();
  return expected;
}

// Wraps the bytes without copying them, so they must stay alive for as long as the array or a
// reader using it does.
QByteArray bytes_of(std::string_view bytes) {
  return QByteArray::fromRawData(bytes.data(), static_cast<qsizetype>(bytes.size()));
}

// Qt's warnings while a picture is parsed and drawn.
std::vector<std::string>* g_warnings = nullptr;
// Qt takes a plain function as its handler, which is why the list is reached through a global.
// Debug and info messages are dropped; warnings and worse are kept.
void keep_warning(QtMsgType type, const QMessageLogContext&, const QString& text) {
  if (g_warnings && type != QtDebugMsg && type != QtInfoMsg)
    g_warnings->push_back(text.toStdString());
}

// Draws the SVG into a transparent square image of `side` pixels at the device scale `scale`.
QImage render(std::string_view svg, int side, qreal scale, std::vector<std::string>& warnings) {
  // Set before the handler is installed and cleared after the old one is back, so the handler does
  // not write to a list that has gone out of scope.
  g_warnings = &warnings;
  const QtMessageHandler before = qInstallMessageHandler(&keep_warning);
  // At side 24 and scale 2 this is 48 × 48 pixels. The device pixel ratio set next lets the
  // painter go on working in 24 units.
  QImage image(static_cast<int>(side * scale), static_cast<int>(side * scale),
               QImage::Format_ARGB32_Premultiplied);
  image.setDevicePixelRatio(scale);
  // A new QImage holds undefined pixels; without this, leftover memory could count as drawn.
  image.fill(Qt::transparent);
  {
    // The inner block ends the painter before the image is returned, and keeps parsing and drawing
    // within the time the handler is installed.
    QSvgRenderer renderer(bytes_of(svg));
    // Goes into the same list as Qt's messages, so a caller needs just one comparison for both.
    if (!renderer.isValid()) warnings.push_back("not a valid SVG");
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    renderer.render(&painter, QRectF(0, 0, side, side));
  }
  qInstallMessageHandler(before);
  g_warnings = nullptr;
  return image;
}

// Counts pixels with any coverage at all, so faint antialiased edges are included.
int opaque_pixels(const QImage& image) {
  int n = 0;
  for (int y = 0; y < image.height(); ++y)
    for (int x = 0; x < image.width(); ++x) n += qAlpha(image.pixel(x, y)) > 0;
  return n;
}

// The root element's attributes, every fill and stroke below it, and its first child's.
struct SvgOutline {
  std::map<std::string, std::string> root;
  // Repeats collapse in a set, so comparing with a one-element set means that the shapes which
  // name a colour agree on it.
  std::set<std::string> fills, strokes;
  std::string first_tag;
  std::map<std::string, std::string> first;
};

SvgOutline outline(std::string_view svg) {
  SvgOutline o;
  QXmlStreamReader xml(bytes_of(svg));
  int depth = 0;
  while (!xml.atEnd()) {
    // The depth rises only after a start element has been handled and falls at its end. In svg > g
    // > path the three are handled at depths 0, 1 and 2, so depth 0 is the root alone.
    if (xml.readNext() == QXmlStreamReader::EndElement) --depth;
    if (!xml.isStartElement()) continue;
    std::map<std::string, std::string> attrs;
    for (const auto& a : xml.attributes())
      attrs[a.qualifiedName().toString().toStdString()] = a.value().toString().toStdString();
    if (depth == 0) {
      o.root = attrs;
    } else {
      // An empty tag means no child has been seen yet, so only the first element below the root is
      // kept.
      if (o.first_tag.empty()) {
        o.first_tag = xml.name().toString().toStdString();
        o.first = attrs;
      }
      if (attrs.contains("fill")) o.fills.insert(attrs["fill"]);
      if (attrs.contains("stroke")) o.strokes.insert(attrs["stroke"]);
    }
    ++depth;
  }
  // The loop also stops at a parse error, and this tells that apart from a normal end. It is
  // EXPECT because gtest's ASSERT cannot be used in a function that returns a value.
  EXPECT_FALSE(xml.hasError()) << xml.errorString().toStdString();
  return o;
}

TEST(BuiltInAssets, TheTableHoldsExactlyItsPictures) {
  std::set<std::string> names;
  std::string previous;
  for (const auto& entry : app::asset_table()) {
    // The previous name starts empty, so the first entry must have a name that is not empty.
    EXPECT_LT(previous, entry.name) << "sorted and without repeats";
    previous = std::string(entry.name);
    names.insert(previous);
  }
  std::set<std::string> expected;
  for (const auto& [name, _] : table()) expected.insert(name);
  EXPECT_EQ(names, expected);
  // 56 line icons, 4 cursors, 7 illustrations and 1 logo make 68. The fixed number catches a
  // picture removed from both lists at once.
  EXPECT_EQ(names.size(), 68u);
}

TEST(BuiltInAssets, EveryEntryLoadsParsesAndFollowsItsStyle) {
  gui::App application;
  const auto source = app::assets();
  for (const auto& [name, expected] : table()) {
    SCOPED_TRACE(name);
    const std::string_view bytes = source->load(name);
    ASSERT_FALSE(bytes.empty());
    // Two loads must give the same address, so a caller can keep the view without holding a
    // buffer.
    EXPECT_EQ(bytes.data(), source->load(name).data()) << "borrowed, not copied";
    if (expected.kind == Kind::logo) {
      QBuffer buffer;
      buffer.setData(bytes_of(bytes));
      QImageReader reader(&buffer, "png");
      const QImage logo = reader.read();
      ASSERT_FALSE(logo.isNull()) << reader.errorString().toStdString();
      EXPECT_EQ(logo.size(), QSize(128, 128));
      EXPECT_TRUE(logo.hasAlphaChannel());
      // The logo is not an SVG, so the drawing and outline rules below do not apply to it.
      continue;
    }
    for (const qreal scale : {1.0, 2.0}) {
      std::vector<std::string> warnings;
      // Wide illustrations are squeezed into the same 24-unit square, which is enough to show that
      // they draw something.
      const QImage image = render(bytes, 24, scale, warnings);
      EXPECT_EQ(warnings, std::vector<std::string>{}) << "at scale " << scale;
      EXPECT_GT(opaque_pixels(image), 0) << "at scale " << scale;
    }
    // Not const, because the lookups below use operator[]. A missing attribute then reads as an
    // empty string and fails its comparison.
    SvgOutline svg = outline(bytes);
    EXPECT_EQ(svg.root["viewBox"], expected.view_box);
    if (expected.kind == Kind::line) {
      // The star is the one filled line icon. It has a thinner outline, and its line caps are left
      // unchecked.
      const bool star = name == "star.svg";
      EXPECT_EQ(svg.root["fill"], star ? "currentColor" : "none");
      EXPECT_EQ(svg.root["stroke"], "currentColor");
      // Compared as text, so "1.70" would fail where "1.7" passes.
      EXPECT_EQ(svg.root["stroke-width"], star ? "1.2" : name == "chat.svg" ? "1.65" : "1.7");
      EXPECT_EQ(svg.root["stroke-linejoin"], "round");
      if (!star) {
        EXPECT_EQ(svg.root["stroke-linecap"], "round");
      }
      // Nothing below the root brings a colour or a fill of its own: one tint serves all.
      EXPECT_EQ(svg.fills, std::set<std::string>{});
      EXPECT_EQ(svg.strokes, std::set<std::string>{});
    } else if (expected.kind == Kind::cursor) {
      const bool arrow = name == "cursor.svg";
      // The arrow is tinted like the icons, the eraser's line layer has no fill, and its fill and
      // sleeve layers are plain black.
      EXPECT_EQ(svg.fills, std::set<std::string>{arrow                         ? "currentColor"
                                                 : name.ends_with("-line.svg") ? "none"
                                                                               : "#000"});
      if (arrow) {
        EXPECT_EQ(svg.strokes, std::set<std::string>{});
      }
    } else {
      // The background, when the picture has one, is its first shape and covers the view box.
      const std::string size = std::string(expected.view_box).substr(4);
      const bool covers = svg.first_tag == "rect" && !svg.first.contains("x") &&
                          !svg.first.contains("y") &&
                          svg.first["width"] + " " + svg.first["height"] == size;
      // Checked both ways: a picture listed without a background must not begin with a covering
      // rectangle either.
      EXPECT_EQ(covers, expected.background != nullptr);
      if (expected.background) {
        EXPECT_EQ(svg.first["fill"], expected.background);
      }
    }
  }
}

TEST(BuiltInAssets, ANameFindsOnlyItsOwnEntry) {
  const auto source = app::assets();
  // Shows that the exact name does load, so the empty results below come from the changed names
  // and not from a source that finds nothing.
  EXPECT_FALSE(source->load("pen.svg").empty());
  for (const char* name :
       {"icons/pen.svg", "/pen.svg", "Pen.svg", "PEN.SVG", "pen", "pen.svg ", "pen.svg\n",
        "./pen.svg", "../icons/pen.svg", "illustrations/space.svg", "", "icons", "peluclass"})
    EXPECT_TRUE(source->load(name).empty()) << '"' << name << '"';
  // Listing gives nothing even for the empty folder name, so names cannot be discovered through
  // the source.
  for (const char* folder : {"", "icons", "illustrations", "/", "."})
    EXPECT_EQ(source->list(folder), std::vector<std::string>{}) << '"' << folder << '"';
}

// Drawn through the UI framework's tint: the star takes the element's colour, and only it.
TEST(BuiltInAssets, TheStarTakesItsElementsColour) {
  using namespace gui;
  // The white page makes partial coverage measurable, and the icon fills the 48 × 48 corner that
  // the loops read.
  gui::testing::Harness h([](Window&, Context<gui::testing::Root>&) {
    return into_element(div()
                            .size_full()
                            .bg(rgb(0xFFFFFF))
                            .child(svg().path("star.svg").size(px(48)).text_color(rgb(0xFF0000))));
  });
  h.app.set_assets(::app::assets());
  h.d().draw();
  int red = 0;
  for (float y = 0; y < 48; ++y)
    for (float x = 0; x < 48; ++x) {
      const Color c = h.d().pixel({x, y});
      // Red laid over the white page, at any coverage: full red, equal green and blue.
      EXPECT_GE(c.r, 250) << x << "," << y;
      // Half coverage of red over white gives about (255, 128, 128): red stays full while green
      // and blue fall together. Another colour in the star would break that.
      EXPECT_NEAR(c.g, c.b, 3) << x << "," << y;
      // Little green left means that the star covers the pixel almost fully.
      red += c.g < 10;
    }
  EXPECT_GT(red, 300);
}

// The eraser's sleeve is the rectangle's upper end turned 45 degrees: it reaches up and to the
// right of the centre, and nothing of it lies down and to the left.
TEST(BuiltInAssets, TheEraserSleeveLiesUpAndToTheRight) {
  gui::App application;
  std::vector<std::string> warnings;
  // Side 48 at scale 1 puts the centre at 24. Rows count downwards, so y below 24 is the upper
  // half.
  const QImage sleeve = render(app::assets()->load("eraser-cursor-sleeve.svg"), 48, 1, warnings);
  int up_right = 0, down_left = 0;
  for (int y = 0; y < 48; ++y)
    for (int x = 0; x < 48; ++x) {
      if (qAlpha(sleeve.pixel(x, y)) == 0) continue;
      up_right += x >= 24 && y < 24;
      down_left += x < 24 && y >= 24;
    }
  // Needed beside the zero check below, which an empty picture would pass as well.
  EXPECT_GT(up_right, 100);
  EXPECT_EQ(down_left, 0);
}

}  // namespace
