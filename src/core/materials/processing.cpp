/*
 * Builds one line of user text from a kind, a state and an optional code and message. The kind
 * picks the heading, then the first source that applies fills the rest: a message that is not
 * blank, a reason looked up from the code for presentations, or the bare code for other kinds. The
 * helpers keep no state, so the result depends on the arguments alone.
 */
#include "core/materials/processing.hpp"

#include <array>
#include <utility>

#include "core/base/utf8.hpp"

namespace materials {
namespace {

// A kind not listed here gets the image label instead of an error, so a new kind needs its own
// branch to be named correctly.
std::string heading(std::string_view kind) {
  if (kind == "presentation") return "PPT 转换未完成";
  std::string_view label = "图片";
  if (kind == "pdf")
    label = "PDF";
  else if (kind == "video")
    label = "视频";
  else if (kind == "web_link")
    label = "网页";
  else if (kind == "web_package")
    label = "课件";
  return std::string(label) + "处理未完成";
}

// Tests fixed code points instead of the C library's classification, so the locale has no
// influence. U+3000, the wide space of Chinese text, counts as space.
bool is_space(char32_t c) {
  return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680 ||
         (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F || c == 0x205F ||
         c == 0x3000;
}

// The text without Unicode white space at either end, cut to its first `limit` characters.
std::string trimmed_prefix(std::string_view text, std::size_t limit) {
  std::size_t begin = 0;
  std::size_t end = 0;  // one past the last non-space character
  bool started = false;
  for (std::size_t pos = 0; pos < text.size();) {
    const auto decoded = base::utf8::decode(text, pos);
    // Advancing by at least one byte ends the loop even where decoding reports length 0.
    const std::size_t next = pos + std::max<std::size_t>(decoded.length, 1);
    // Bytes that do not decode count as text, so they are kept and never trimmed.
    if (!decoded.code_point || !is_space(*decoded.code_point)) {
      if (!started) begin = pos;
      started = true;
      // Moves past each non-space character, which keeps inner spaces and drops trailing ones: " a
      // b " ends with begin 1 and end 4, giving "a b".
      end = next;
    }
    pos = next;
  }
  if (!started) return {};
  const std::string_view body = text.substr(begin, end - begin);
  std::size_t count = 0;
  std::size_t pos = 0;
  // Counts decoded characters, not bytes, so the cut falls between characters. Trimming came
  // first, so a cut text may still end in a space.
  while (pos < body.size() && count < limit) {
    pos += std::max<std::size_t>(base::utf8::decode(body, pos).length, 1);
    ++count;
  }
  return std::string(body.substr(0, pos));
}

// The prefix must not be empty: every text starts with "", and the loop would not end.
std::string_view strip_repeated(std::string_view text, std::string_view prefix) {
  while (text.starts_with(prefix)) text.remove_prefix(prefix.size());
  return text;
}

std::string_view presentation_reason(std::string_view code) {
  // The inner call runs first, so "PPTX2H5_PPTX_EMPTY" becomes "PPTX_EMPTY" and then "EMPTY".
  const std::string_view r = strip_repeated(strip_repeated(code, "PPTX2H5_"), "PPTX_");
  static constexpr std::array<std::pair<std::string_view, std::string_view>, 13> kReasons{{
      {"EMPTY", "PPT 中没有可显示的幻灯片"},
      {"CORRUPT", "PPT 文件已损坏，请在 PowerPoint 中重新保存后再上传"},
      {"NOT_PPTX", "文件不是有效的 PowerPoint 演示文稿（.pptx）"},
      {"TYPE_MISMATCH", "文件不是有效的 PowerPoint 演示文稿（.pptx）"},
      {"ENCRYPTED", "PPT 设置了打开密码，请取消密码后另存为 .pptx 再上传"},
      {"LEGACY_PPT", "这是旧版 .ppt 文件，请在 PowerPoint 中另存为 .pptx 再上传"},
      {"UNSUPPORTED_FORMAT", "旧版 .ppt 或设置了打开密码，请在 PowerPoint 中另存为无密码的 .pptx"},
      {"SIZE_MISMATCH", "上传的文件校验失败，请重新上传"},
      {"CHECKSUM_MISMATCH", "上传的文件校验失败，请重新上传"},
      {"CONTENT_REJECTED",
       "PPT 文件已损坏或没有可放映的幻灯片，请在 PowerPoint 中检查并重新保存后再上传"},
      {"PROVIDER_FAILED", "服务器的 PPT 转换组件暂不可用，请稍后重试或联系管理员"},
      {"DEPENDENCY_UNAVAILABLE", "服务器的 PPT 转换组件暂不可用，请稍后重试或联系管理员"},
      {"PROCESSING_FAILED", "服务器转换这份 PPT 时出错，请稍后重试；仍然失败请联系管理员"},
  }};
  for (const auto& [name, reason] : kReasons)
    if (r == name) return reason;
  // Reached after the exact names, so a table entry wins over these patterns.
  if (r.starts_with("LIMIT") || r.starts_with("TOO_") || r.ends_with("LIMIT_EXCEEDED"))
    return "PPT 超出转换限制（页数、图片或文件过大）或课程素材库空间不足，请精简后再上传";
  return "服务器未能转换这份 PPT，请稍后重试";
}

}  // namespace

std::string processing_failure_text(std::string_view kind, std::string_view state,
                                    const std::optional<std::string>& failure_code,
                                    const std::optional<std::string>& failure_message) {
  const std::string head = heading(kind);
  // Without a failure code the state stands in for it, both in the text and in the reason lookup.
  const std::string code = failure_code ? *failure_code : std::string(state);
  if (failure_message) {
    const std::string message = trimmed_prefix(*failure_message, 200);
    if (!message.empty()) return head + "：" + message + "（" + code + "）";
  }
  if (kind == "presentation")
    return head + "：" + std::string(presentation_reason(code)) + "（" + code + "）";
  return head + "：" + code;
}

}  // namespace materials
