// The content a shared material's manifest and bytes become: page ids, web links and their
// adapter, private PDF and video files, pictures within their limits and courseware packages.
#include <gtest/gtest.h>

#include <QBuffer>
#include <QImage>
#include <fstream>

#include "core/base/digest.hpp"
#include "core/control/temp_folder.hpp"  // tests/core/control
#include "core/courseware/package/writer.hpp"
#include "desktop/cloud_scene/content_loader.hpp"
#include "desktop/cloud_scene/local_cache.hpp"
#include "desktop/cloud_scene/material_files.hpp"
#include "support/pdf_fixture.hpp"

namespace cloud_scene::testing {
namespace {

using base::json::Json;

// Zero-pads n to twelve digits, so 502 ends in "000000000502". The result has 24 + 12 = 36
// characters plus the terminating zero, which the 40-byte buffer holds for every non-negative int.
std::string uuid(int n) {
  char text[40];
  std::snprintf(text, sizeof text, "00000000-0000-4000-8000-%012d", n);
  return text;
}

// Page i gets uuid(500 + i), so three pages carry 500, 501 and 502. The tests count on this when
// they look up a page's id by its index.
Json pages(int count) {
  Json list = Json::array();
  for (int i = 0; i < count; ++i) list.push_back({{"pageId", uuid(500 + i)}});
  return list;
}

// Size and digest are computed from `original`, so a manifest made without it describes zero
// bytes. The PDF, picture and video tests leave it empty and still load their content; the
// courseware package test must pass the real archive. The size is written as text, not as a
// number.
Json manifest(std::string kind, std::span<const std::uint8_t> original = {},
              Json extra = Json::object()) {
  Json m{{"kind", std::move(kind)},
         {"manifestId", uuid(77)},
         {"renditions", Json::array({{{"role", "original"},
                                      {"blob",
                                       {{"bytes", std::to_string(original.size())},
                                        {"sha256", base::hex_lower(base::sha256(original))}}}}})}};
  // An extra key of the same name replaces the default one.
  for (auto& [k, v] : extra.items()) m[k] = v;
  return m;
}

Json link(Json content) {
  return manifest("web_link", {}, {{"content", std::move(content)}});
}

// One flat colour keeps huge pictures small as PNG. At 4 bytes a pixel the 20000 × 10 picture
// decodes to just 800,000 bytes, so its refusal comes from the length of a side and not from
// decoder memory.
std::vector<std::uint8_t> png(int width, int height) {
  QImage image(width, height, QImage::Format_RGB32);
  image.fill(Qt::blue);
  QByteArray out;
  QBuffer buffer(&out);
  buffer.open(QIODevice::WriteOnly);
  image.save(&buffer, "PNG");
  return {out.begin(), out.end()};
}

// Points into `r`, so the result must outlive the pointer; null when the content is no failure.
// The tests stream `*failure(result)` behind an assertion, where it is evaluated only once that
// assertion has failed.
const std::string* failure(const MaterialLoadResult& r) {
  const auto* f = std::get_if<loaded::Failure>(&r.content);
  return f ? &f->text : nullptr;
}

// `cache` is declared before `sources` because members are built in that order and the sources
// take its path, both for the file store and for themselves.
struct Loader : ::testing::Test {
  TempFolder cache;
  ContentSources sources{std::make_shared<CachedMaterialFiles>(cache.path()),
                         cache.path(),
                         {"https://peluclass.com/courseware/", ""}};
  // The label "讲义" is the one the PDF test reads back from the document.
  MaterialLoadResult of(const Json& m, std::vector<std::uint8_t> bytes, bool large = false) {
    return content_of(m, std::move(bytes), "讲义", large, sources);
  }
};

// An empty list is valid and gives no ids. One bad element refuses the whole list, wherever the
// good ones stand.
TEST(ManifestPageIds, EveryElementNeedsAUuidPageId) {
  EXPECT_EQ(manifest_page_ids(Json::array())->size(), 0u);
  const auto three = manifest_page_ids(pages(3));
  ASSERT_TRUE(three.has_value());
  EXPECT_EQ(three->at(2).to_string(), uuid(502));
  for (const Json& bad : {Json::array({{{"pageId", "p1"}}}), Json::array({{{"pageId", 5}}}),
                          Json::array({Json::object()}), Json::array({uuid(1)})}) {
    // The bad element goes behind two good pages, so a check of the first element alone would miss
    // it. `bad[0]` takes it out of its one-element array.
    Json list = pages(2);
    list.push_back(bad[0]);
    EXPECT_EQ(manifest_page_ids(list).error(), "PDF 页码无效") << bad.dump();
  }
}

// Manifest and bytes are functions, so each case builds its data when it runs and not while the
// suite is being registered.
struct FailureCase {
  std::string name;
  std::function<Json()> manifest;
  std::function<std::vector<std::uint8_t>()> bytes;
  std::string text;  // empty: any parser text
};

class ContentFailures : public Loader, public ::testing::WithParamInterface<FailureCase> {};

// Each case goes through the same loader call as the tests of good content, and must end in a
// failure with a text.
TEST_P(ContentFailures, GiveTheirText) {
  const FailureCase& c = GetParam();
  // Taken before the load, so PDFs held elsewhere in the process do not disturb the comparison at
  // the end.
  const std::size_t held = pdf_cache_bytes();
  const auto result = of(c.manifest(), c.bytes());
  const std::string* text = failure(result);
  ASSERT_NE(text, nullptr);
  if (c.text.empty())
    EXPECT_FALSE(text->empty());
  else
    EXPECT_EQ(*text, c.text);
  EXPECT_EQ(pdf_cache_bytes(), held);  // a refused PDF gives its budget back
}

// Pages of 600 × 760; the test of a good PDF works out its fitted size from these numbers.
const auto four_pages = [] { return test_pdf::make(4, 600, 760); };
const auto none = [] { return std::vector<std::uint8_t>{}; };

INSTANTIATE_TEST_SUITE_P(
    Cases, ContentFailures,
    ::testing::Values(
        FailureCase{"PdfPagesDiffer",
                    [] {
                      // Three ids against the four pages of the file.
                      return manifest("pdf", {}, {{"pages", pages(3)}});
                    },
                    four_pages, "PDF 页数与清单不符"},
        FailureCase{"PdfWithoutPages", [] { return manifest("pdf"); }, four_pages,
                    "PDF 清单缺少页码"},
        FailureCase{"PdfBadPageId",
                    [] {
                      // One bad id against four pages breaks two rules; the text shows that the
                      // ids are checked before the counts are compared.
                      return manifest("pdf", {}, {{"pages", Json::array({{{"pageId", "x"}}})}});
                    },
                    four_pages, "PDF 页码无效"},
        FailureCase{"PdfEmpty",
                    [] {
                      // The ids are valid here, so it is the empty file that gets refused, with
                      // the text for a size out of limits.
                      return manifest("pdf", {}, {{"pages", pages(1)}});
                    },
                    none, "PDF 大小超出限制"},
        FailureCase{"OtherAdapter",
                    [] {
                      return link({{"adapterId", "frame-v2"}, {"url", "https://example.com/"}});
                    },
                    none, "尚未支持此网页适配器"},
        FailureCase{"NoAdapter",
                    [] {
                      // A missing adapter gets the same text as an unknown one.
                      return link({{"url", "https://example.com/"}});
                    },
                    none, "尚未支持此网页适配器"},
        FailureCase{"NoUrl",
                    [] {
                      return link({{"adapterId", "isolated-web-v1"}});
                    },
                    none, "网页地址缺失"},
        FailureCase{
            "PlainHttp",
            [] {
              return link({{"adapterId", "isolated-web-v1"}, {"url", "http://example.com/"}});
            },
            none, ""},
        FailureCase{
            "WithPassword",
            [] {
              return link({{"adapterId", "isolated-web-v1"}, {"url", "https://a:b@example.com/"}});
            },
            none, ""},
        FailureCase{"PictureTooWide", [] { return manifest("image"); },
                    [] { return png(20000, 10); }, "图片解码失败或超出限制"},
        FailureCase{"PictureNotAPicture", [] { return manifest("image"); },
                    [] {
                      // Bytes that do not decode share their text with pictures over the limits,
                      // while no bytes at all have a text of their own.
                      return std::vector<std::uint8_t>{'n', 'o', 't'};
                    },
                    "图片解码失败或超出限制"},
        FailureCase{"PictureNoBytes", [] { return manifest("image"); }, none, "图片格式无效"},
        FailureCase{"PackageOfOtherBytes", [] { return manifest("web_package"); },
                    [] {
                      // The manifest describes zero bytes, so these three cannot match it.
                      return std::vector<std::uint8_t>{1, 2, 3};
                    },
                    ""}),
    [](const ::testing::TestParamInfo<FailureCase>& p) { return p.param.name; });

TEST_F(Loader, APdfKeepsItsPageIdsAndFitsItsPages) {
  const auto result = of(manifest("pdf", {}, {{"pages", pages(4)}}), four_pages());
  const auto* pdf = std::get_if<loaded::Pdf>(&result.content);
  ASSERT_NE(pdf, nullptr) << *failure(result);
  ASSERT_EQ(pdf->pages.size(), 4u);
  EXPECT_EQ(pdf->pages[3].to_string(), uuid(503));
  EXPECT_EQ(pdf->document.label, "讲义");
  ASSERT_EQ(pdf->document.sizes->size(), 4u);
  // A page is scaled to a height of 720: 720 / 760 = 0.9474, and 600 × 0.9474 = 568.42.
  EXPECT_NEAR(pdf->document.sizes->at(0).x, 568.42f, 0.01f);
  EXPECT_FLOAT_EQ(pdf->document.sizes->at(0).y, 720);
  const auto* file = std::get_if<pdf::CachedFile>(&pdf->document.source);
  ASSERT_NE(file, nullptr);
  EXPECT_TRUE(std::filesystem::exists(*file->path));
}

TEST_F(Loader, AWebLinkIsCheckedAndAHostedOneIsCourseware) {
  // The query must come through unchanged in the page's address.
  const auto plain =
      of(link({{"adapterId", "isolated-web-v1"}, {"url", "https://example.com/a?b=1"}}), {});
  const auto* page = std::get_if<loaded::WebPage>(&plain.content);
  ASSERT_NE(page, nullptr);
  EXPECT_EQ(page->page.address, "https://example.com/a?b=1");
  EXPECT_TRUE(std::holds_alternative<scene::PlainAddress>(page->page.entry));
  // Same adapter as the plain link; the address differs by starting with the courseware prefix
  // given to `sources`, and that alone changes the kind of entry.
  const auto hosted = of(link({{"adapterId", "isolated-web-v1"},
                               {"url", "https://peluclass.com/courseware/hsk1/index.html"}}),
                         {});
  ASSERT_TRUE(std::holds_alternative<loaded::WebPage>(hosted.content));
  EXPECT_TRUE(std::holds_alternative<scene::HostedCourseware>(
      std::get<loaded::WebPage>(hosted.content).page.entry));
}

// The preview's longer side is 128, so 2000 × 1000 becomes 128 × 64. With `large` set, a full
// picture with a longer side of 1024 comes too, 1024 × 512.
TEST_F(Loader, APictureIsLargeOnlyWhenAsked) {
  const auto small = of(manifest("image"), png(2000, 1000));
  const auto* p = std::get_if<loaded::Picture>(&small.content);
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(p->preview->width(), 128);
  EXPECT_EQ(p->preview->height(), 64);
  EXPECT_FALSE(p->full);
  const auto large = of(manifest("image"), png(2000, 1000), true);
  const auto* l = std::get_if<loaded::Picture>(&large.content);
  ASSERT_NE(l, nullptr);
  ASSERT_TRUE(l->full);
  EXPECT_EQ(l->full->width(), 1024);
  EXPECT_EQ(l->full->height(), 512);
  // Blue would come back as red if the red and blue channels were swapped on the way.
  EXPECT_EQ(l->full->image().pixelColor(10, 10), QColor(Qt::blue));
}

TEST_F(Loader, APictureIsDecodedWithin128MiBOfDecoderMemory) {
  // Both within 16384 pixels a side: 5792 × 5792 × 4 bytes is just under 128 MiB, 6000 × 6000 over.
  const auto under = of(manifest("image"), png(5792, 5792));
  // 5792 × 5792 × 4 = 134,189,056 bytes, against a limit of 134,217,728.
  EXPECT_TRUE(std::holds_alternative<loaded::Picture>(under.content)) << *failure(under);
  // 6000 × 6000 × 4 = 144,000,000 bytes.
  const auto over = of(manifest("image"), png(6000, 6000));
  ASSERT_NE(failure(over), nullptr);
  EXPECT_EQ(*failure(over), "图片解码失败或超出限制");
}

TEST_F(Loader, AVideoFileLivesAsLongAsItsPath) {
  std::filesystem::path path;
  {
    // A thousand equal bytes are no playable video, yet they load: the loader writes them to a
    // file without decoding them.
    const auto result = of(manifest("video"), std::vector<std::uint8_t>(1000, 7));
    const auto* video = std::get_if<loaded::Video>(&result.content);
    ASSERT_NE(video, nullptr);
    // `kept` and `result` both end with this block. `path` is a copy of the text and does not hold
    // the file, so it can be used afterwards to see that the file is gone.
    std::shared_ptr<const std::string> kept = video->file;
    path = *kept;
    EXPECT_EQ(std::filesystem::file_size(path), 1000u);
    EXPECT_EQ(path.filename().string().rfind("wexa-class-video-", 0), 0u);
  }
  EXPECT_FALSE(std::filesystem::exists(path));
}

TEST_F(Loader, ACoursewarePackageIsUnpackedOnceAndThenFoundInTheCache) {
  TempFolder source;
  // The temporary stream closes at the end of this statement, so the page is completely on disk
  // before the folder is packed.
  std::ofstream(source.path() / "index.html") << "<html><body>课件</body></html>";
  auto packed = courseware::package::build(source.path());
  ASSERT_TRUE(packed.has_value()) << packed.error();
  std::ifstream in(packed->archive, std::ios::binary);
  const std::vector<std::uint8_t> archive((std::istreambuf_iterator<char>(in)), {});
  // Built from the archive itself, so that size and digest agree with the bytes handed to the
  // loader.
  const Json m = manifest("web_package", archive);
  const auto result = of(m, archive);
  const auto* page = std::get_if<loaded::WebPage>(&result.content);
  ASSERT_NE(page, nullptr) << *failure(result);
  EXPECT_EQ(page->page.address, "index.html");
  const auto* package = std::get_if<scene::CoursewarePackage>(&page->page.entry);
  ASSERT_NE(package, nullptr);
  EXPECT_TRUE(std::filesystem::exists(std::filesystem::path(package->folder) / "index.html"));
  auto& files = *sources.files;
  const auto original = files.original_rendition(m);
  ASSERT_TRUE(original.has_value());
  EXPECT_EQ(original->bytes, archive.size());
  // The unpacked folder is found by manifest id and digest together; the same manifest with
  // another digest finds nothing.
  EXPECT_EQ(files.cached_folder(uuid(77), original->sha256),
            std::filesystem::path(package->folder));
  EXPECT_FALSE(files.cached_folder(uuid(77), std::string(64, '0')).has_value());
  EXPECT_TRUE(files.check_rendition(m, archive).has_value());
  std::vector<std::uint8_t> changed = archive;
  // Flipping one bit keeps the length, so the size still matches and only the digest can tell the
  // difference.
  changed.back() ^= 1;
  EXPECT_FALSE(files.check_rendition(m, changed).has_value());
}

}  // namespace
}  // namespace cloud_scene::testing
