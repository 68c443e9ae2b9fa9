/*
 * Trims a typed guest name, judges it and keeps the last one in a file. Lengths are counted by
 * stepping through UTF-8 with the decoder, so the limit means characters rather than bytes.
 * Reading the file back applies the same trimming and limit, because its content may not have
 * passed guest_name_problem.
 */
#include "desktop/product/quick/guest_name.hpp"

#include "core/base/private_file.hpp"
#include "core/base/utf8.hpp"
#include "core/control/data_folders.hpp"

namespace product::quick {

namespace {

bool is_space(char32_t c) {
  return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680 ||
         (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F || c == 0x205F ||
         c == 0x3000;
}

// The byte offset after `count` scalar values.
std::size_t offset_after(std::string_view text, std::size_t count) {
  std::size_t pos = 0;
  for (std::size_t n = 0; n < count && pos < text.size(); ++n)
    pos += base::utf8::decode(text, pos).length;
  return pos;
}

}  // namespace

std::string trim_space(std::string_view text) {
  std::size_t begin = 0;
  std::size_t end = 0;  // past the last non-space
  for (std::size_t pos = 0; pos < text.size();) {
    const auto d = base::utf8::decode(text, pos);
    // An invalid byte has no code point, so it counts as text and is kept.
    const bool space = d.code_point && is_space(*d.code_point);
    if (!space) {
      // end stays 0 until the first non-space, so begin is set once: "  ab c " gives begin 2 and
      // end 6, hence "ab c".
      if (end == 0) begin = pos;
      end = pos + d.length;
    }
    pos += d.length;
  }
  return end == 0 ? std::string() : std::string(text.substr(begin, end - begin));
}

std::size_t scalar_count(std::string_view text) {
  std::size_t n = 0;
  for (std::size_t pos = 0; pos < text.size(); ++n) pos += base::utf8::decode(text, pos).length;
  return n;
}

std::optional<const char*> guest_name_problem(std::string_view trimmed) {
  if (trimmed.empty()) return "请填写名字";
  // Twenty three-byte characters, 60 bytes, still pass.
  if (scalar_count(trimmed) > kGuestNameLimit) return "名字最多 20 个字";
  return std::nullopt;
}

std::optional<std::filesystem::path> guest_name_path() {
  auto folder = control::local_app_data_dir();
  if (!folder) return std::nullopt;
  return *folder / "Wexa Classroom" / "guest-name";
}

std::string saved_guest_name() {
  const auto path = guest_name_path();
  if (!path) return "";
  auto text = base::read_small_file(*path, 64 * 1024);
  if (!text || !base::utf8::is_valid(*text)) return "";
  const std::string trimmed = trim_space(*text);
  // The cut falls between scalar values, never inside one; a shorter name stays whole.
  return trimmed.substr(0, offset_after(trimmed, kGuestNameLimit));
}

void save_guest_name(std::string_view name) {
  if (const auto path = guest_name_path())
    (void)base::replace_file(path->parent_path(), path->filename().string(), name);
}

}  // namespace product::quick
