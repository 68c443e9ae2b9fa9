// What a material card shows: kind names, icons and placeholders, the date line in the local
// time zone, the filter and search, and pictures decoded into a box.
#include <gtest/gtest.h>

#include <QBuffer>
#include <QImage>
#include <cstdlib>
#include <ctime>

#include "desktop/library/presentation.hpp"

namespace {

using library::Asset;

// The id is built from the name, so asset("a", "pdf") gets "id-a" and version "v-id-a". With ready
// false the version id stays unset, and that is what the subtitle test uses to stand for material
// still being processed.
Asset asset(std::string name, std::string kind, std::string created = "2024-03-05T08:00:00Z",
            bool ready = true) {
  Asset a;
  // Must come before the name is moved from on the next line.
  a.id = "id-" + name;
  a.name = std::move(name);
  a.kind = std::move(kind);
  a.created_at = std::move(created);
  if (ready) a.current_version_id = "v-" + a.id;
  return a;
}

// Encodes a one-colour picture in memory, so the decoder is fed real PNG or JPEG bytes without
// fixture files. The buffer writes into bytes by pointer, so bytes is declared first and outlives
// it; the caller gets a copy.
std::vector<std::uint8_t> encoded(int width, int height, const char* format,
                                  QColor fill = QColor(10, 20, 30, 255)) {
  QImage image(width, height, QImage::Format_ARGB32);
  image.fill(fill);
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  image.save(&buffer, format);
  return {bytes.begin(), bytes.end()};
}

// Sets the time zone for one scope. TZ belongs to the whole process, so two of these must nest or
// follow one another, never overlap in another order, or the wrong value is restored.
class TimeZone {
 public:
  explicit TimeZone(const char* zone) {
    // Copied into a string at once, because the pointer getenv returns may not survive the setenv
    // below. An unset TZ leaves previous_ empty, which the destructor tells apart from a TZ set to
    // an empty string.
    if (const char* old = std::getenv("TZ")) previous_ = old;
    setenv("TZ", zone, 1);
    // The C library reads TZ again here; local time conversions could otherwise keep the old zone.
    tzset();
  }
  ~TimeZone() {
    if (previous_) {
      setenv("TZ", previous_->c_str(), 1);
    } else {
      unsetenv("TZ");
    }
    tzset();
  }

 private:
  std::optional<std::string> previous_;
};

TEST(KindPresentation, EveryCodeAndTheFallback) {
  struct Case {
    const char* kind;
    const char* label;
    const char* icon;
    std::uint32_t placeholder;
  };
  // The codes are case-sensitive: "PDF" is not "pdf" and falls back to the image row, as the empty
  // kind does. Packages and presentations share a label and placeholder and differ only in the
  // icon.
  for (const Case& c : std::initializer_list<Case>{{"pdf", "PDF", "file", 0xE9EDDF},
                                                   {"video", "视频", "play", 0xDCE8CB},
                                                   {"web_link", "网页", "globe", 0xE0EAE8},
                                                   {"web_package", "课件", "folder", 0xE3E9F2},
                                                   {"presentation", "课件", "slides", 0xE3E9F2},
                                                   {"image", "图片", "image", 0xE9E5DC},
                                                   {"PDF", "图片", "image", 0xE9E5DC},
                                                   {"", "图片", "image", 0xE9E5DC}}) {
    SCOPED_TRACE(c.kind);
    EXPECT_EQ(library::kind_label(c.kind), c.label);
    EXPECT_EQ(library::kind_icon(c.kind).icon, c.icon);
    EXPECT_EQ(library::kind_icon(c.kind).placeholder, c.placeholder);
  }
}

TEST(AssetSubtitle, LocalDateOrTheKindAloneOrTheProcessingText) {
  // 23:30 UTC is 07:30 the next morning in Shanghai, eight hours ahead, so the same asset reads 6
  // March there and 5 March under UTC.
  const Asset late = asset("a", "pdf", "2024-03-05T23:30:00Z");
  {
    TimeZone zone("Asia/Shanghai");
    EXPECT_EQ(library::asset_subtitle(late), "PDF · 3月6日");
    // The offset in the text counts: 23:30 at -08:00 is 07:30 UTC on the 6th, 15:30 in Shanghai.
    EXPECT_EQ(library::asset_subtitle(asset("b", "video", "2024-03-05T23:30:00-08:00")),
              "视频 · 3月6日");
  }
  TimeZone zone("UTC");
  EXPECT_EQ(library::asset_subtitle(late), "PDF · 3月5日");
  // A space for the T, fractional seconds and a small z are all accepted.
  EXPECT_EQ(library::asset_subtitle(asset("c", "video", "2024-12-25 01:02:03.5z")),
            "视频 · 12月25日");
  // A date that can't be read in full drops the date and its separator, not the whole line. A
  // missing time, a missing offset, month 13 and trailing characters each count as unreadable.
  for (const char* bad : {"2024/03/05", "", "2024-03-05", "2024-03-05T23:30:00",
                          "2024-13-05T00:00:00Z", "2024-03-05T23:30:00Zjunk"}) {
    SCOPED_TRACE(bad);
    EXPECT_EQ(library::asset_subtitle(asset("d", "video", bad)), "视频");
  }
  // Without a current version the processing text replaces both kind and date, and presentations
  // have a wording of their own.
  EXPECT_EQ(library::asset_subtitle(asset("e", "presentation", "2024-03-05T00:00:00Z", false)),
            "正在转换 PPT…");
  EXPECT_EQ(library::asset_subtitle(asset("f", "pdf", "2024-03-05T00:00:00Z", false)), "正在处理");
}

TEST(AssetMatches, KindFilterCountsPresentationsAsCoursewareAndSearchIsFullLowerCase) {
  struct Case {
    Asset asset;
    std::optional<std::string> filter;
    std::string typed;  // lowered by the caller, as the view does
    bool passes;
  };
  // The "web_package" filter also lets presentations through, while "presentation" as a filter
  // matches nothing, not even a presentation. The Greek and Turkish names need full Unicode
  // lowering: the capital dotted İ becomes an i followed by a combining dot, so the typed text
  // carries that mark too.
  const std::vector<Case> cases = {
      {asset("deck", "presentation"), "web_package", "", true},
      {asset("deck", "presentation"), "presentation", "", false},
      {asset("deck", "presentation"), "pdf", "", false},
      {asset("page", "web_package"), "web_package", "", true},
      {asset("Abc", "image"), std::nullopt, "ab", true},
      {asset("CAB", "image"), std::nullopt, "ab", true},
      {asset("Abc", "image"), "image", "AB", true},
      {asset("Abc", "image"), "pdf", "ab", false},
      {asset("xyz", "image"), std::nullopt, "ab", false},
      {asset("ΣΟΦΙΑ", "image"), std::nullopt, "σοφ", true},
      {asset("İstanbul", "image"), std::nullopt, "i̇stan", true},
      {asset("anything", "video"), std::nullopt, "", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.asset.name + " / " + c.typed);
    EXPECT_EQ(library::asset_matches(c.asset, c.filter, library::lower_text(c.typed)), c.passes);
  }
}

TEST(LoadImageChecked, FitsTheBoxRefusesOversizeAndGivesBgra) {
  struct Case {
    int width, height;
    int box_w, box_h;
    int want_w, want_h;
  };
  // One scale serves both sides, and the result is rounded but never below 1. 481x360 scales by
  // 480/481, giving a height of 359.25, so 359; 3000x2 scales by 0.16, giving 0.32, raised to 1. A
  // picture smaller than the box is not enlarged.
  for (const Case& c : std::initializer_list<Case>{{4000, 3000, 480, 360, 480, 360},
                                                   {481, 360, 480, 360, 480, 359},
                                                   {1000, 100, 480, 360, 480, 48},
                                                   {100, 2000, 480, 360, 18, 360},
                                                   {3000, 2, 480, 360, 480, 1},
                                                   {480, 360, 480, 360, 480, 360},
                                                   {300, 200, 2048, 2048, 300, 200}}) {
    SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height));
    EXPECT_EQ(library::fitted_extent(c.width, c.height, c.box_w, c.box_h),
              (library::Extent{c.want_w, c.want_h}));
    auto picture = library::load_image_checked(encoded(c.width, c.height, "PNG"), c.box_w, c.box_h);
    ASSERT_TRUE(picture) << picture.error();
    EXPECT_EQ(picture->width, c.want_w);
    EXPECT_EQ(picture->height, c.want_h);
    // Four bytes a pixel with no padding at the row ends.
    EXPECT_EQ(picture->bgra.size(), std::size_t(c.want_w) * c.want_h * 4);
  }
  // Straight alpha, blue first: a JPEG has no alpha, so 255 there.
  auto png =
      library::load_image_checked(encoded(3, 2, "PNG", QColor(200, 100, 50, 255)), 2048, 2048);
  ASSERT_TRUE(png);
  EXPECT_EQ(std::vector<std::uint8_t>(png->bgra.begin(), png->bgra.begin() + 4),
            (std::vector<std::uint8_t>{50, 100, 200, 255}));
  // JPEG is lossy, so the blue and red bytes are held to limits instead of exact values.
  auto jpeg = library::load_image_checked(encoded(16, 16, "JPEG", QColor(0, 0, 255)), 2048, 2048);
  ASSERT_TRUE(jpeg);
  EXPECT_EQ(jpeg->bgra[3], 255);
  EXPECT_GT(jpeg->bgra[0], 200);
  EXPECT_LT(jpeg->bgra[2], 60);
  // The shrink averages: a half-black, half-white picture shrunk to one pixel is grey.
  QImage halves(4, 2, QImage::Format_ARGB32);
  halves.fill(Qt::black);
  for (int y = 0; y < 2; ++y)
    for (int x = 2; x < 4; ++x) halves.setPixelColor(x, y, Qt::white);
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  halves.save(&buffer, "PNG");
  // Each output pixel covers a 2x2 block of a single colour, so the left one stays black and the
  // right one white. Index 4 is the blue byte of the second pixel.
  auto grey = library::load_image_checked({bytes.begin(), bytes.end()}, 2, 1);
  ASSERT_TRUE(grey);
  ASSERT_EQ(grey->width, 2);
  EXPECT_EQ(grey->bgra[0], 0);
  EXPECT_EQ(grey->bgra[4], 255);
}

TEST(LoadImageChecked, RefusalsCarryTheOneText) {
  const std::string text_file = "this is not a picture, only named like one";
  // 20000x10 is only 200,000 pixels, far fewer than the 4000x3000 accepted above, so it is the
  // length of a side that gets it refused, not the area.
  for (auto bytes : {encoded(20000, 10, "PNG"), encoded(10, 20000, "PNG"),
                     std::vector<std::uint8_t>(text_file.begin(), text_file.end()),
                     std::vector<std::uint8_t>{}}) {
    auto picture = library::load_image_checked(std::move(bytes), 480, 360);
    ASSERT_FALSE(picture);
    EXPECT_EQ(picture.error(), "图片解码失败或超出限制");
  }
}

}  // namespace
