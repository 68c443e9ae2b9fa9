/*
 * Checks small helpers for course files: the message shown when processing fails, the parsing of
 * sizes sent as text, the name an upload gets, and the comparison of image bytes with a manifest.
 * The helpers are tried separately and the tests share no state. For failures the message passed
 * in comes first; without one a presentation gets a reason found from its code, and the other
 * kinds show the code or state itself.
 */
#include "core/materials/processing.hpp"

#include <gtest/gtest.h>

#include "core/base/digest.hpp"
#include "core/base/json.hpp"
#include "core/materials/manifest.hpp"
#include "core/materials/size_text.hpp"
#include "core/materials/upload_name.hpp"

namespace {

using materials::processing_failure_text;
using std::nullopt;

// The expected reasons, which the tests set between the prefix for the kind and the code in
// full-width brackets.
constexpr const char* kLimit =
    "PPT 超出转换限制（页数、图片或文件过大）或课程素材库空间不足，请精简后再上传";
constexpr const char* kUnknown = "服务器未能转换这份 PPT，请稍后重试";

TEST(ProcessingFailure, PresentationCodesGiveTheirReasons) {
  EXPECT_EQ(
      processing_failure_text("presentation", "failed", "PPTX2H5_ENCRYPTED", nullopt),
      "PPT 转换未完成：PPT 设置了打开密码，请取消密码后另存为 .pptx 再上传（PPTX2H5_ENCRYPTED）");
  // These four codes share the limit reason, and the code at the end is what still tells them
  // apart.
  for (const char* code : {"PPTX_TOO_MANY_SLIDES", "LIMIT", "PPTX2H5_SLIDE_LIMIT_EXCEEDED",
                           "PPTX2H5_PPTX_PPTX_TOO_BIG"})
    EXPECT_EQ(processing_failure_text("presentation", "failed", code, nullopt),
              std::string("PPT 转换未完成：") + kLimit + "（" + code + "）")
        << code;
  // PPTX occurs inside three of the codes above, but alone it says nothing of a limit and gets the
  // general text.
  for (const char* code : {"PPTX", ""})
    EXPECT_EQ(processing_failure_text("presentation", "failed", code, nullopt),
              std::string("PPT 转换未完成：") + kUnknown + "（" + code + "）")
        << code;
  // Without a code the state stands in, and matches no reason.
  EXPECT_EQ(processing_failure_text("presentation", "rejected", nullopt, nullopt),
            std::string("PPT 转换未完成：") + kUnknown + "（rejected）");
}

TEST(ProcessingFailure, MessagesAndOtherKinds) {
  EXPECT_EQ(processing_failure_text("image", "expired", nullopt, nullopt),
            "图片处理未完成：expired");
  EXPECT_EQ(processing_failure_text("video", "failed", "CODEC", nullopt), "视频处理未完成：CODEC");
  // Spaces only, the ideographic one included, count as no message.
  EXPECT_EQ(processing_failure_text("pdf", "failed", "X", "\u3000 \t\u3000"), "PDF处理未完成：X");
  // The message is trimmed, ideographic space included, and moves the code into brackets. Without
  // a message the code takes its place.
  EXPECT_EQ(processing_failure_text("web_package", "failed", "X", "\u3000坏了 "),
            "课件处理未完成：坏了（X）");
  std::string long_message;
  for (int i = 0; i < 250; ++i) long_message += "字";
  std::string first_200;
  for (int i = 0; i < 200; ++i) first_200 += "字";
  // The cut counts characters, not bytes: 字 takes three bytes in UTF-8, so a cut after 200 bytes
  // would keep 66 and split the next one. The message also replaces the reason that a presentation
  // would otherwise get.
  EXPECT_EQ(processing_failure_text("presentation", "failed", "EMPTY", long_message),
            "PPT 转换未完成：" + first_200 + "（EMPTY）");
}

TEST(SizeText, ParsesPlainDigitsWithinSixtyFourBits) {
  EXPECT_EQ(materials::parse_size("+12"), 12u);
  // This is 2^64 - 1, the largest value that fits. One more is in the refused list, as it must not
  // wrap to 0.
  EXPECT_EQ(materials::parse_size("18446744073709551615"), 18446744073709551615u);
  for (const char* bad : {"", "+", "-", "-1", "1 ", "0x10", "18446744073709551616", "1e3"})
    EXPECT_FALSE(materials::parse_size(bad)) << bad;
}

TEST(UploadName, DropsTheLastExtensionOfPresentationsAndPackages) {
  using materials::upload_asset_name;
  EXPECT_EQ(upload_asset_name("/home/t/lesson.pptx", "presentation"), "lesson");
  EXPECT_EQ(upload_asset_name("/home/t/cat.png", "image"), "cat.png");
  // Only the last extension goes, so unit.3 keeps its dot. The name .pptx below counts as having
  // no extension, since dropping it would leave nothing.
  EXPECT_EQ(upload_asset_name("unit.3.zip", "web_package"), "unit.3");
  EXPECT_EQ(upload_asset_name("/x/.pptx", "presentation"), ".pptx");
  EXPECT_EQ(upload_asset_name("/x/plain", "presentation"), "plain");
  for (const char* bad : {"", "/", "/x/.."}) EXPECT_FALSE(upload_asset_name(bad, "image")) << bad;
  // The byte 0xFF cannot occur in UTF-8, so this name is not valid text.
  EXPECT_FALSE(upload_asset_name("/x/\xff.png", "image"));
}

TEST(CheckRendition, ComparesSizeBeforeDigest) {
  const std::vector<std::uint8_t> bytes = {1, 2, 3};
  const std::string sha = base::hex_lower(base::sha256(bytes));
  // The thumbnail stands first with a size and digest that do not fit the bytes, so the check
  // passes only if the rendition is picked by its role. The size is passed as Json so that a test
  // can send a string or a number.
  const auto manifest = [](base::json::Json bytes_value, std::string digest) {
    return *base::json::parse(
        R"({"manifestId":"m","renditions":[{"id":"t","role":"thumbnail","blob":{"bytes":"9","sha256":"x"}},)"
        R"({"id":"o","role":"original","blob":{"bytes":)" +
        base::json::dump(bytes_value) + R"(,"sha256":")" + digest + R"("}}]})");
  };
  EXPECT_TRUE(materials::check_rendition(manifest("3", sha), bytes));
  // Sizes travel as strings: the number 3 is a format error even though its value is right, while
  // the string x further down has the right type and fails as a bad size.
  EXPECT_EQ(materials::check_rendition(manifest(3, sha), bytes).error(), "素材服务响应格式错误");
  EXPECT_EQ(materials::check_rendition(manifest("4", sha), bytes).error(), "图片内容校验失败");
  EXPECT_EQ(materials::check_rendition(manifest("2", sha), bytes).error(), "图片内容校验失败");
  // Digests are compared as lower-case text, so the same digest in capitals does not match.
  std::string upper = sha;
  for (auto& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  EXPECT_EQ(materials::check_rendition(manifest("3", upper), bytes).error(), "图片内容校验失败");
  EXPECT_EQ(materials::check_rendition(manifest("x", sha), bytes).error(), "素材大小无效");
  const auto original = materials::original_rendition(manifest("3", sha));
  ASSERT_TRUE(original);
  EXPECT_EQ(original->first, "m");
  EXPECT_EQ(original->second, sha);
}

}  // namespace
