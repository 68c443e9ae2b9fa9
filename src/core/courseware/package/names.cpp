/*
 * Decides by path and extension what a package may hold, for the reader and the writer alike, so
 * that both apply the same rules.
 */
#include "core/courseware/package/names.hpp"

#include <algorithm>
#include <array>

#include "core/scene/web_address.hpp"

namespace courseware::package {
namespace {

constexpr std::array<std::string_view, 11> kStored = {"png", "jpg", "jpeg", "gif",  "webp", "mp3",
                                                      "m4a", "ogg", "mp4",  "woff", "woff2"};
constexpr std::array<std::string_view, 11> kDeflated = {"js",   "htm", "html", "mjs", "css", "txt",
                                                        "json", "svg", "wav",  "ttf", "otf"};

bool contains(const auto& list, std::string_view value) {
  return std::find(list.begin(), list.end(), value) != list.end();
}

}  // namespace

bool is_packable_path(std::string_view name) {
  if (!scene::web_address::valid_entry_path(name)) return false;
  std::size_t start = 0;
  // Walks the components: "a/.b" gives "a" from 0 to 1, then ".b" from 2 to 4, which is refused.
  // Without a further slash, min turns npos into the end of the name, and start then passes it.
  while (start <= name.size()) {
    const std::size_t end = std::min(name.find('/', start), name.size());
    const std::string_view part = name.substr(start, end - start);
    if (part.starts_with('.') || part == "__MACOSX") return false;
    start = end + 1;
  }
  return true;
}

std::string extension_of(std::string_view name) {
  const std::size_t slash = name.rfind('/');
  const std::string_view last = slash == std::string_view::npos ? name : name.substr(slash + 1);
  // Searching only the final component keeps a dot in a folder name out: "a.b/c" has no extension,
  // while "x/Photo.JPG" gives "jpg".
  const std::size_t dot = last.rfind('.');
  if (dot == std::string_view::npos) return {};
  std::string ext(last.substr(dot + 1));
  for (char& c : ext)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + 32);
  return ext;
}

bool is_allowed_extension(std::string_view ext) {
  // The match is exact, so "PNG" fails unless extension_of has lowered it first.
  return contains(kStored, ext) || contains(kDeflated, ext);
}

bool is_stored_extension(std::string_view ext) {
  return contains(kStored, ext);
}

}  // namespace courseware::package
