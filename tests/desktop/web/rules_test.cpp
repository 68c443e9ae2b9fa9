// The page host's Qt-free rules: origins and the allow rule, navigation, package paths and
// files, ranges, content types, placement, cut-outs, the message queue and snapshots.
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <limits>

#include "core/control/temp_folder.hpp"
#include "desktop/native/web/package_files.hpp"
#include "desktop/native/web/page_state.hpp"
#include "desktop/native/web/placement.hpp"
#include "desktop/native/web/rules.hpp"

namespace native::web {
namespace {

// An empty expected string means the address has no acceptable origin. Accepted ones come back
// normalised: scheme and host in lower case, the scheme's default port dropped (443 for https, 80
// for http), other ports kept, and path, query and fragment cut off. Credentials or an empty host
// refuse the address even over https.
TEST(WebRules, OriginOf) {
  const struct {
    const char* address;
    const char* origin;
  } cases[] = {
      {"http://127.0.0.1:8080/app", "http://127.0.0.1:8080"},
      {"http://localhost:80/x", "http://localhost"},
      {"http://example.com/", ""},  // plain http only on loopback
      {"https://user@example.com/", ""},
      {"https://[::1]/a", "https://[::1]"},
      {"http://[::1]:9000", "http://[::1]:9000"},
      {"HTTPS://Example.COM:443/A?b", "https://example.com"},
      {"https://example.com:8443#f", "https://example.com:8443"},
      {"https:///path", ""},
      {"https://:443/", ""},
      {"ftp://example.com", ""},
  };
  // The streamed address names the failing row, since EXPECT carries on through the rest of the
  // table.
  for (const auto& c : cases) EXPECT_EQ(origin_of(c.address), c.origin) << c.address;
}

// The scheme matches in any letter case, but a host must follow it and may not carry a user name
// or password.
TEST(WebRules, PlainHttps) {
  EXPECT_TRUE(is_plain_https("https://a.example/x"));
  EXPECT_TRUE(is_plain_https("HTTPS://a.example"));
  EXPECT_FALSE(is_plain_https("https://"));
  EXPECT_FALSE(is_plain_https("https:///x"));
  EXPECT_FALSE(is_plain_https("https://u:p@a.example/"));
  EXPECT_FALSE(is_plain_https("http://a.example/"));
}

TEST(WebRules, HostedBaseAndAllows) {
  // A bare host keeps its origin: any https page must not pass as courseware.
  EXPECT_EQ(hosted_base("https://cw.example"), "https://cw.example/");
  // The slashes inside a query must not count as path. Cutting at the last slash without dropping
  // the query first would keep "?x=/a/" in the base.
  EXPECT_EQ(hosted_base("https://cw.example?x=/a/"), "https://cw.example/");
  EXPECT_EQ(hosted_base("https://cw.example/c/index.html?v=/z/"), "https://cw.example/c/");
  EXPECT_EQ(hosted_base("https://cw.example/c/"), "https://cw.example/c/");

  const auto hosted = PageRules::for_kind(1, false, "https://cw.example/c/index.html");
  EXPECT_TRUE(hosted.bridge);
  EXPECT_TRUE(hosted.allows("https://cw.example/c/page2.html"));
  EXPECT_TRUE(hosted.allows("https://cw.example/c/sub/x.html"));
  EXPECT_FALSE(hosted.allows("https://cw.example/d/x.html"));
  EXPECT_FALSE(hosted.allows("HTTPS://cw.example/c/x.html"));  // the base compares exactly
  // The base has a slash right after the host, so a longer host that merely begins with the same
  // text fails to match.
  EXPECT_FALSE(hosted.allows("https://cw.example.evil/c/x.html"));

  const auto bare = PageRules::for_kind(1, false, "https://cw.example");
  EXPECT_TRUE(bare.allows("https://cw.example/any"));
  EXPECT_FALSE(bare.allows("https://other.example/"));

  // A package may load only from its own scheme and host. The host must end where "pkg" ends, so
  // pkg2 is refused although it starts with the same characters.
  const auto package = PageRules::for_kind(3, false, "index.html");
  EXPECT_TRUE(package.package);
  EXPECT_TRUE(package.allows("pelu-courseware://pkg/a.js"));
  EXPECT_TRUE(package.allows("pelu-courseware://pkg"));
  EXPECT_FALSE(package.allows("pelu-courseware://pkg2/a.js"));
  EXPECT_FALSE(package.allows("https://cdn.example/a.js"));

  // An app compares origins, not text: upper case and the default :443 disappear in normalising,
  // while :8443 remains a different origin. An empty app address has no origin to match, so even a
  // valid https page is refused.
  const auto app = PageRules::for_app("https://site.example");
  EXPECT_TRUE(app.allows("https://SITE.example:443/study"));
  EXPECT_FALSE(app.allows("https://site.example:8443/"));
  EXPECT_FALSE(PageRules::for_app("").allows("https://site.example/"));
}

// Navigation is decided apart from allows(), with separate answers for the top page and for frames
// inside it. The rows differ between the two in one case: an app may have about:blank in a frame
// but not as its top page.
TEST(WebRules, NavigationTables) {
  // The table below holds pointers to these four rule sets, so they must stay alive as named
  // locals until the loop ends.
  const auto link = PageRules::for_kind(0, false, "https://a.example/");
  const auto html = PageRules::for_kind(0, true, "anything");
  const auto package = PageRules::for_kind(2, false, "index.html");
  const auto app = PageRules::for_app("https://site.example");
  const struct {
    const PageRules* rules;
    const char* address;
    bool top, frame;
  } cases[] = {
      {&link, "https://b.example/", true, true},
      {&link, "about:blank", false, false},
      {&html, "data:text/html,hi", true, true},
      {&html, "data:image/png,x", false, false},
      {&html, "about:blank", true, true},
      {&package, "blob:pelu-courseware://pkg/1", true, true},
      {&package, "https://a.example/", false, false},
      {&package, "file:///etc/passwd", false, false},
      {&app, "https://site.example/x", true, true},
      {&app, "about:blank", false, true},
      {&app, "https://other.example/", false, false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(c.rules->top_navigation_allowed(c.address), c.top) << c.address;
    EXPECT_EQ(c.rules->frame_navigation_allowed(c.address), c.frame) << c.address;
  }
}

// A cut-off or non-hex escape yields no value instead of passing through as literal text. A plus
// sign stays a plus, because this decodes paths and not form data.
TEST(WebPackage, PercentDecode) {
  EXPECT_EQ(percent_decode("a%20b").value(), "a b");
  EXPECT_EQ(percent_decode("a+b").value(), "a+b");
  EXPECT_EQ(percent_decode("%E4%B8%AD").value(), "中");
  EXPECT_FALSE(percent_decode("a%2"));
  EXPECT_FALSE(percent_decode("a%"));
  EXPECT_FALSE(percent_decode("a%zz"));
}

// The package root sits one level below the scratch folder, so a real file can lie beside it as a
// target for paths that climb out. Keep dir declared before root: members initialise in that
// order, and root is built from dir.path().
struct PackageFolder : ::testing::Test {
  TempFolder dir;
  std::filesystem::path root = dir.path() / "pkg";
  void write(const std::string& rel, const std::string& bytes) {
    // An ofstream does not create folders, and a failed open would pass silently here, so the
    // parents are made first.
    std::filesystem::create_directories((root / rel).parent_path());
    std::ofstream(root / rel, std::ios::binary) << bytes;
  }
  void SetUp() override {
    std::filesystem::create_directories(root / "sub");
    write("index.html", "<!doctype html>");
    write("a b.png", "png");
    write("sub/x", "x");
    write(".hidden", "h");
    // This name holds a literal percent sign on disk. A resolver that fell back to the undecoded
    // address would find the file, so the 404 expected for it proves that there is no such
    // fallback.
    write("a%FF.png", "odd");
    std::ofstream(dir.path() / "outside.txt") << "secret";
    // Both links lie inside the package and differ only in where they lead, so the resolver has to
    // judge the target and cannot simply accept or refuse links as such.
    std::filesystem::create_symlink(dir.path() / "outside.txt", root / "link.txt");
    std::filesystem::create_symlink(root / "sub" / "x", root / "inner-link");
  }
  // Flattens the result of resolve() into one comparable string: "403" or "404" for a refusal,
  // otherwise the file's path within the package.
  std::string served(const std::string& address) {
    auto r = resolve(root, address);
    if (auto* l = std::get_if<Lookup>(&r)) return *l == Lookup::Forbidden ? "403" : "404";
    // Paths are compared after links are followed, so a link is reported by its target: inner-link
    // comes out as sub/x.
    return std::filesystem::relative(std::get<std::filesystem::path>(r),
                                     std::filesystem::weakly_canonical(root))
        .string();
  }
};

// A wrong scheme or host answers 403, anything wrong within the package 404. Several 404 rows name
// files that do exist (outside.txt through an encoded "..", sub/x through a doubled slash,
// .hidden), so they show a refusal and not just a missing file.
TEST_F(PackageFolder, Resolution) {
  const struct {
    const char* address;
    const char* answer;
  } cases[] = {
      {"pelu-courseware://pkg/", "index.html"},
      {"pelu-courseware://pkg", "index.html"},
      {"pelu-courseware://pkg/?x=1", "index.html"},
      {"pelu-courseware://pkg/a%20b.png", "a b.png"},
      {"pelu-courseware://pkg/a%20b.png#frag", "a b.png"},
      {"pelu-courseware://pkg/a%2", "404"},
      {"pelu-courseware://pkg/a%zz", "404"},
      {"pelu-courseware://pkg/a%FF.png", "404"},  // not UTF-8 once decoded
      {"pelu-courseware://pkg/sub/", "404"},
      {"pelu-courseware://pkg/sub", "404"},  // a folder
      {"pelu-courseware://pkg/sub/x", "sub/x"},
      {"pelu-courseware://pkg/../x", "404"},
      {"pelu-courseware://pkg/%2E%2E/outside.txt", "404"},
      {"pelu-courseware://pkg/sub//x", "404"},
      {"pelu-courseware://pkg/.hidden", "404"},
      {"pelu-courseware://pkg/a%5Cb", "404"},
      {"pelu-courseware://pkg/a%00b", "404"},
      {"pelu-courseware://pkg/link.txt", "404"},  // leads out of the folder
      {"pelu-courseware://pkg/inner-link", "sub/x"},
      {"pelu-courseware://pkg/missing.js", "404"},
      {"pelu-courseware://other/index.html", "403"},
      {"https://pkg/index.html", "403"},
  };
  for (const auto& c : cases) EXPECT_EQ(served(c.address), c.answer) << c.address;
}

// Both ends of a partial range are inclusive. A suffix counts back from the end: -100 of 1000
// bytes starts at 1000 - 100 = 900 and ends at 999. A suffix longer than the file starts at 0, and
// an end past the file is cut to 999. Every header that cannot be honoured, several ranges at once
// included, plans the whole file and not an error.
TEST(WebPackage, Ranges) {
  const struct {
    std::optional<const char*> header;
    std::uint64_t size;
    std::optional<std::pair<std::uint64_t, std::uint64_t>> partial;
  } cases[] = {
      {"bytes=0-99", 1000, {{0, 99}}},
      {"bytes=900-", 1000, {{900, 999}}},
      {"bytes=-100", 1000, {{900, 999}}},
      {"bytes=-5000", 1000, {{0, 999}}},
      {"bytes=500-100", 1000, std::nullopt},
      {"bytes=1000-", 1000, std::nullopt},
      {"bytes=5000-6000", 1000, std::nullopt},
      {"bytes=0-1,5-9", 1000, std::nullopt},
      {"bytes=950-5000", 1000, {{950, 999}}},
      {"bytes=-0", 1000, std::nullopt},
      {"items=0-9", 1000, std::nullopt},
      {"bytes=09", 1000, std::nullopt},
      {std::nullopt, 1000, std::nullopt},
      {"bytes=0-", 0, std::nullopt},  // an empty file is whole whatever is asked
      {"bytes=-5", 0, std::nullopt},
  };
  for (const auto& c : cases) {
    // A missing header stays nullopt, which keeps it distinct from a header with empty text.
    const auto plan =
        plan_range(c.header ? std::optional<std::string_view>(*c.header) : std::nullopt, c.size);
    SCOPED_TRACE(c.header.value_or("(none)"));
    if (c.partial) {
      // This has to be an ASSERT: std::get on the next line would throw if the plan were Whole.
      ASSERT_TRUE(std::holds_alternative<Partial>(plan));
      EXPECT_EQ(std::get<Partial>(plan), (Partial{c.partial->first, c.partial->second}));
    } else {
      EXPECT_TRUE(std::holds_alternative<Whole>(plan));
    }
  }
  // The engine ranges only the strict form; the lenient rest is the host's to refuse.
  EXPECT_TRUE(engine_reads_range("bytes=0-99"));
  EXPECT_TRUE(engine_reads_range("bytes=-100"));
  EXPECT_FALSE(engine_reads_range("bytes=-"));
  EXPECT_FALSE(engine_reads_range("bytes=1x-5"));
  // A fault is a well-formed range that starts at or past the end. In 1000 bytes the last offset
  // is 999, so 1000- faults and 999- does not. Reversed ranges, suffixes and empty files do not
  // fault, whatever their numbers.
  EXPECT_TRUE(engine_range_fault("bytes=1000-", 1000));
  EXPECT_TRUE(engine_range_fault("bytes=5000-6000", 1000));
  EXPECT_FALSE(engine_range_fault("bytes=999-", 1000));
  EXPECT_FALSE(engine_range_fault("bytes=5000-100", 1000));
  EXPECT_FALSE(engine_range_fault("bytes=-5000", 1000));
  EXPECT_FALSE(engine_range_fault("bytes=5-", 0));
}

// The type follows the last extension in any letter case, so archive.tar.gz is judged by "gz" and
// falls back to octet-stream, as does a name without an extension. The charset is added only to a
// text type whose bytes are valid UTF-8.
TEST(WebPackage, ContentTypes) {
  EXPECT_EQ(mime_type_for("DATA.JSON"), "application/json");
  EXPECT_EQ(mime_type_for("archive.tar.gz"), "application/octet-stream");
  EXPECT_EQ(mime_type_for("noext"), "application/octet-stream");
  EXPECT_EQ(mime_type_for("sub.d/app.MJS"), "text/javascript");
  EXPECT_EQ(mime_type_for("clip.mp4"), "video/mp4");
  EXPECT_EQ(content_type("text/html", "中文课件"), "text/html; charset=utf-8");
  EXPECT_EQ(content_type("text/plain", "\xFF\xFE"), "text/plain");  // not UTF-8: let it guess
  EXPECT_EQ(content_type("image/png", "abc"), "image/png");
}

// The tag goes directly after the doctype: before it, the browser would ignore the doctype and
// switch to quirks mode, and later in the page, content ahead of the tag would escape the policy.
// With no doctype the tag comes first, even in an empty page.
TEST(WebPackage, PolicyTag) {
  const std::string tag = std::string("<meta http-equiv=\"Content-Security-Policy\" content=\"") +
                          std::string(kPackagePolicy) + "\">";
  EXPECT_EQ(with_policy("<!DOCTYPE html><p>x"), "<!DOCTYPE html>" + tag + "<p>x");
  EXPECT_EQ(with_policy("\n <!doctype html>\n<p>"), "\n <!doctype html>" + tag + "\n<p>");
  EXPECT_EQ(with_policy("<p>no doctype"), tag + "<p>no doctype");
  EXPECT_EQ(with_policy(""), tag);
}

TEST(WebPlacement, BridgeFit) {
  // 2048 × 768 at scale 1: the 1024 × 768 page is centred at zoom 1.
  auto f = fit_bridge({0, 0, 2048, 768}, {0, 0, 2048, 768}, 768, 1.0);
  ASSERT_TRUE(f);
  EXPECT_DOUBLE_EQ(f->zoom, 1.0);
  // The input rectangles are x, y, width, height, but RectI holds left, top, right, bottom. The
  // spare width is (2048 - 1024) / 2 = 512 on each side, so the right edge is 512 + 1024 = 1536.
  EXPECT_EQ(f->window, (RectI{512, 0, 1536, 768}));
  // At scale 1.5 the window lands at (768, 0), 1536 × 1152 device pixels.
  f = fit_bridge({0, 0, 2048, 768}, {0, 0, 2048, 768}, 768, 1.5);
  ASSERT_TRUE(f);
  EXPECT_EQ(f->window, (RectI{768, 0, 2304, 1152}));
  // Less than one logical pixel visible parks the page; one pixel does not.
  EXPECT_FALSE(fit_bridge({0, 0, 1024, 768}, {1023.5, 0, 10, 768}, 768, 1.0));
  EXPECT_TRUE(fit_bridge({0, 0, 1024, 768}, {1023, 0, 10, 768}, 768, 1.0));
  EXPECT_FALSE(fit_bridge({0, 0, 0, 768}, {0, 0, 100, 100}, 768, 1.0));
  // NaN compares false with everything, so a plain "width <= 0" test would let it through; it has
  // to be refused like the zero width above.
  const double nan = std::numeric_limits<double>::quiet_NaN();
  EXPECT_FALSE(fit_bridge({0, 0, nan, 768}, {0, 0, 100, 100}, 768, 1.0));
  // The zoom the browser gets stays within 0.05 … 5.
  f = fit_bridge({0, 0, 10240, 7680}, {0, 0, 10240, 7680}, 768, 1.0);
  // The fit itself would be 7680 / 768 = 10, cut to 5. Below, 15 / 768 is about 0.02 and is raised
  // to 0.05.
  EXPECT_DOUBLE_EQ(f->zoom_factor(), 5.0);
  f = fit_bridge({0, 0, 20, 15}, {0, 0, 20, 15}, 768, 1.0);
  EXPECT_DOUBLE_EQ(f->zoom_factor(), 0.05);
}

TEST(WebPlacement, SubPixelClipsAndHoles) {
  // Half-size page at (10.25, 20.75), clipped at its left by 100.4 logical pixels.
  auto f = fit_bridge({10.25, 20.75, 512, 384}, {110.65, 0, 1000, 1000}, 768, 1.5);
  ASSERT_TRUE(f);
  // The corner rounds to whole device pixels: 10.25 × 1.5 = 15.375 gives 15 and 20.75 × 1.5 =
  // 31.125 gives 31. The size is 512 × 1.5 by 384 × 1.5.
  EXPECT_EQ(f->window, (RectI{15, 31, 15 + 768, 31 + 576}));
  // Holes go in as x, y, width, height in page units and come out as edges in device pixels,
  // measured from the window's own corner like the visible part.
  const Region r = region(*f, {{100, 100, 200, 50}});
  // Clip left is 100.4 page pixels in: 150.6 device pixels, rounded to 151.
  EXPECT_EQ(r.visible, (RectI{151, 0, 768, 576}));
  // The hole's bottom edge is (100 + 50) × 0.75 = 112.5, which rounds up to 113.
  ASSERT_EQ(r.holes.size(), 1u);
  // Page units × zoom 0.5 × scale 1.5.
  EXPECT_EQ(r.holes[0], (RectI{75, 75, 225, 113}));
}

TEST(WebPlacement, LinkAndApp) {
  // A link's zoom is its device width over 1024: 2048 / 1024 = 2, and 2048 × 1.5 / 1024 = 3 at
  // scale 1.5. A width of 100 would give about 0.1 and is held at 0.25.
  EXPECT_DOUBLE_EQ(place_link({0, 0, 2048, 900}, 1.0).zoom, 2.0);
  EXPECT_DOUBLE_EQ(place_link({0, 0, 100, 900}, 1.0).zoom, 0.25);
  EXPECT_DOUBLE_EQ(place_link({0, 0, 2048, 900}, 1.5).zoom, 3.0);
  // Links truncate and apps round, each on position and size separately and not on the far edge.
  // For the link, 10 + 300 = 310, although 10.7 + 300.9 is 311.6; for the app, 11 + 301 = 312,
  // although 10.5 + 300.5 is 311.
  EXPECT_EQ(place_link({10.7, 5.9, 300.9, 200.9}, 1.0).window, (RectI{10, 5, 310, 205}));
  EXPECT_EQ(place_app({10.5, 5.4, 300.5, 200.4}, 1.0), (RectI{11, 5, 312, 205}));
}

// The flat array is read in records of five floats: a marker, then x, y, width and height. A
// trailing record that is cut short is dropped, so nine floats give one rectangle.
TEST(WebPlacement, Occluders) {
  const float four[] = {0, 1, 2, 3};
  EXPECT_TRUE(read_occluders(four).empty());
  const float ten[] = {0, 1, 2, 3, 4, 1, 5, 6, 7, 8};
  const auto one = read_occluders(ten);
  ASSERT_EQ(one.size(), 1u);
  // Width 3 shows that the record with marker 0 was kept; the one with marker 1 is left out, as is
  // a NaN marker below.
  EXPECT_EQ(one[0].width, 3);
  const float nine[] = {0, 1, 2, 3, 4, 0, 5, 6, 7};
  EXPECT_EQ(read_occluders(nine).size(), 1u);
  const float nan_marker[] = {std::numeric_limits<float>::quiet_NaN(), 1, 2, 3, 4};
  EXPECT_TRUE(read_occluders(nan_marker).empty());
}

// The limit is inclusive: 1600 - 1000 = 600 ms still holds, 601 ms lapses.
TEST(WebPlacement, LapseAfter600Ms) {
  EXPECT_FALSE(placement_lapsed(1600, 1000));
  EXPECT_TRUE(placement_lapsed(1601, 1000));
  EXPECT_FALSE(placement_lapsed(900, 1000));  // a clock that went back never parks
}

// Two limits apply: 98,304 bytes for one message and 64 messages waiting. The refused oversized
// message takes no place, so the first message and the 63 from the loop fill the queue exactly.
TEST(WebState, MessageQueue) {
  MessageQueue q;
  EXPECT_TRUE(q.push(std::string(98'304, 'a')));
  EXPECT_FALSE(q.push(std::string(98'305, 'a')));
  for (int i = 1; i < 64; ++i) EXPECT_TRUE(q.push(std::to_string(i)));
  EXPECT_FALSE(q.push("65th"));
  // Messages come out oldest first. Each popped pointer is used before the next pop, so the test
  // relies on no longer lifetime than that.
  EXPECT_EQ(std::string_view(q.pop()).size(), 98'304u);
  EXPECT_STREQ(q.pop(), "1");
  EXPECT_TRUE(q.push("again"));  // room again once read
}

TEST(WebState, SnapshotSlot) {
  // A snapshot is 1024 pixels wide with 4 bytes per pixel, so 768 rows need 1024 × 768 × 4 bytes.
  // Only the height varies.
  EXPECT_EQ(snapshot_bytes(768), 3'145'728u);
  EXPECT_EQ(snapshot_bytes(1'000'000), 4'096'000'000u);  // past 32 bits' signed range
  SnapshotSlot slot;
  std::vector<unsigned char> buffer(3'145'728);
  EXPECT_EQ(slot.take(buffer.data(), buffer.size()), 0u);
  slot.put(std::vector<unsigned char>(3'145'728, 7));
  // A buffer one byte short gets nothing and leaves the snapshot in the slot. The next take, with
  // enough room, copies it and empties the slot, so the last one returns 0.
  EXPECT_EQ(slot.take(buffer.data(), buffer.size() - 1), 0u);
  EXPECT_EQ(slot.take(buffer.data(), buffer.size()), 3'145'728u);
  EXPECT_EQ(buffer[100], 7);
  EXPECT_EQ(slot.take(buffer.data(), buffer.size()), 0u);
}

TEST(WebState, NonblankAndStatus) {
  // A picture of 0xFF bytes throughout counts as blank. Only some pixels are sampled: a change in
  // pixel 31 goes unseen, while a single changed byte in pixel 64 is enough.
  std::vector<unsigned char> px(4096 * 4, 0xFF);
  EXPECT_FALSE(is_nonblank(px));
  px[31 * 4] = 0;  // not a sampled pixel
  EXPECT_FALSE(is_nonblank(px));
  px[64 * 4 + 2] = 0;
  EXPECT_TRUE(is_nonblank(px));

  StatusFields f;
  f.frames = 2;
  f.url = "pelu-courseware://pkg/index.html";
  f.error = "网页加载失败（-105）";
  // The text is compared whole, so key order matters: keys are alphabetical, fields left unset
  // still appear with their defaults, and Chinese text is written as plain UTF-8 without escapes.
  EXPECT_EQ(status_json(f),
            "{\"crashes\":0,\"error\":\"网页加载失败（-105）\",\"frames\":2,\"interactive\":false,"
            "\"nonblank\":false,\"ready\":false,\"shown\":false,\"title\":\"网页\","
            "\"url\":\"pelu-courseware://pkg/index.html\"}");
}

}  // namespace
}  // namespace native::web
