// Geometry checks of board operations and the lease end time.
#include "core/realtime/document/checks.hpp"

#include <gtest/gtest.h>

#include "classroom_fixture.hpp"
#include "core/base/uuid.hpp"

namespace {

using namespace realtime::document;
using test::J;
using test::Json;

// Turns a check into its failure text, or an empty string when it passes, so one column of a table
// can state both results.
std::string outcome(const Check& check) {
  return check ? "" : check.error();
}

TEST(Checks, Placement) {
  struct Case {
    const char* value;
    const char* failure;
  };
  for (const Case& c : std::initializer_list<Case>{
           {R"({"x": -100000, "y": 100000, "width": 0.1, "height": 100000, "zIndex": -3})", ""},
           {R"({"x": -100000.01, "y": 0, "width": 1, "height": 1, "zIndex": 0})",
            "坐标或尺寸超出范围"},
           {R"({"x": 0, "y": 0, "width": 0.09, "height": 1, "zIndex": 0})", "坐标或尺寸超出范围"},
           {R"({"x": 0, "width": 1, "height": 1, "zIndex": 0})", "坐标或尺寸超出范围"},
           {R"({"x": 0, "y": 0, "width": 1, "height": 1, "zIndex": 2.0})", "层级无效"},
           {R"({"x": 0, "y": 0, "width": 1, "height": 1, "zIndex": 9223372036854775808})",
            "层级无效"},
           {R"({"x": 0, "y": 0, "width": 1, "height": 1, "zIndex": 9223372036854775807})", ""},
           {R"({"x": 0, "y": 0, "width": 1, "height": 1, "zIndex": -9223372036854775808})", ""},
           {R"({"x": 0, "y": 0, "width": 1, "height": 1, "zIndex": 1e2})", "层级无效"},
           {R"({"x": 0, "y": 0, "width": 1, "height": 1})", "层级无效"},
           {"null", "坐标或尺寸超出范围"}}) {
    EXPECT_EQ(outcome(check_placement(J(c.value))), c.failure) << c.value;
  }
}

TEST(Checks, SizeColourAndRange) {
  EXPECT_EQ(outcome(check_size(J(R"({"x": 0.1, "y": 100000})"))), "");
  EXPECT_EQ(outcome(check_size(J(R"({"x": 0, "y": 1})"))), "坐标或尺寸超出范围");
  EXPECT_EQ(outcome(check_color(J("4294967295"))), "");
  EXPECT_EQ(outcome(check_color(J("0"))), "");
  // A colour is an unsigned 32-bit integer: one above 4294967295, a negative, a decimal and a
  // quoted number are each refused.
  for (const char* bad : {"4294967296", "-1", "255.0", R"("255")", "null"}) {
    EXPECT_EQ(outcome(check_color(J(bad))), "颜色无效") << bad;
  }
  EXPECT_EQ(outcome(check_range(J("8"), 8, 144)), "");
  EXPECT_EQ(outcome(check_range(J("144.5"), 8, 144)), "坐标或尺寸超出范围");
  EXPECT_EQ(outcome(check_range(J("null"), 8, 144)), "坐标或尺寸超出范围");
}

// A web courseware page id: "pelupaGe", 0x80 0 0 0, then the page number.
std::string courseware_page(std::uint32_t number) {
  base::Uuid id;
  const char prefix[] = "pelupaGe";
  // Copies eight characters only; the array also holds the terminating zero, which is not part of
  // the id.
  for (int i = 0; i < 8; ++i) id.bytes[i] = static_cast<std::uint8_t>(prefix[i]);
  id.bytes[8] = 0x80;
  // Writes the number with its highest byte first: for 3, bytes 12 to 14 are 0 and byte 15 is 3.
  for (int i = 0; i < 4; ++i) id.bytes[12 + i] = static_cast<std::uint8_t>(number >> (24 - 8 * i));
  return id.to_string();
}

TEST(Checks, AttachmentAndPages) {
  // One parent of each kind that the cases refer to. The stroke and the text exist in the scene
  // but cannot carry an attachment, so they give the same failure as deleted material.
  const Json document = J(R"({"scene": {
      "materials": [{"id": "pdf", "manifest": {"kind": "pdf", "pages": [{"pageId": "p1"}]}},
                    {"id": "web", "manifest": {"kind": "web_link"}}],
      "liveVideos": [{"id": "cam"}],
      "ink": [{"id": "stroke"}], "texts": [{"id": "text"}]}})");
  struct Case {
    std::string object;
    std::string failure;
  };
  const std::string base = R"("baseSize": {"x": 10, "y": 10})";
  const std::string page3 = courseware_page(3);
  // The upper-case and dash-free spellings of the same id must pass too, so a page is recognised
  // by its bytes and not by comparing text.
  std::string upper = page3;
  for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  std::string bare = page3;
  std::erase(bare, '-');
  // Without a parent the other fields are not looked at, so a pageId of 5 passes. With one,
  // baseSize is required. A page has to fit its parent: a listed page for a PDF, the page-id
  // pattern for web courseware, and none for a camera, while a null pageId on the PDF counts as no
  // page.
  for (const Case& c : std::vector<Case>{
           {R"({"parentId": null})", ""},
           {R"({"pageId": 5, "baseSize": 1})", ""},
           {R"({"parentId": "cam"})", "坐标或尺寸超出范围"},
           {R"({"parentId": "cam", )" + base + "}", ""},
           {R"({"parentId": "cam", "pageId": "p1", )" + base + "}", "页面不属于此 PDF"},
           {R"({"parentId": "stroke", )" + base + "}", "附着素材已删除"},
           {R"({"parentId": "text", )" + base + "}", "附着素材已删除"},
           {R"({"parentId": "pdf", "pageId": "p1", )" + base + "}", ""},
           {R"({"parentId": "pdf", "pageId": "p2", )" + base + "}", "页面不属于此 PDF"},
           {R"({"parentId": "pdf", "pageId": null, )" + base + "}", ""},
           {R"({"parentId": "web", "pageId": ")" + page3 + R"(", )" + base + "}", ""},
           {R"({"parentId": "web", "pageId": ")" + upper + R"(", )" + base + "}", ""},
           {R"({"parentId": "web", "pageId": ")" + bare + R"(", )" + base + "}", ""},
           {R"({"parentId": "web", "pageId": ")" + base::Uuid::new_v4().to_string() + R"(", )" +
                base + "}",
            "页面不属于此课件"},
       }) {
    EXPECT_EQ(outcome(check_attachment(document, J(c.object))), c.failure) << c.object;
  }
}

// The lease lasts 30 seconds. 23:59:45.5 becomes 00:00:15.500 on the next day, and the leap day
// runs over into March. The offset is kept, with Z written as +00:00, and a fraction comes out
// with 3, 6 or 9 digits.
TEST(Checks, LeaseEndKeepsTheOffsetAndTheFraction) {
  EXPECT_EQ(lease_end("2024-03-01T10:00:00+08:00").value(), "2024-03-01T10:00:30+08:00");
  EXPECT_EQ(lease_end("2024-03-01T23:59:45.5Z").value(), "2024-03-02T00:00:15.500+00:00");
  EXPECT_EQ(lease_end("2024-02-29T23:59:59.000001-05:30").value(),
            "2024-03-01T00:00:29.000001-05:30");
  EXPECT_EQ(lease_end("2024-03-01T10:00:00.123456789Z").value(),
            "2024-03-01T10:00:30.123456789+00:00");
  // Besides malformed text, these cover a day that does not exist, a missing offset, hour 24 and a
  // decimal point without digits.
  for (const char* bad : {"", "2024-03-01", "2024-02-30T10:00:00Z", "2024-03-01T10:00:00",
                          "2024-03-01T24:00:00Z", "2024-03-01T10:00:00.Z", "later"}) {
    EXPECT_EQ(lease_end(bad).error(), "时间无效") << bad;
  }
}

}  // namespace
