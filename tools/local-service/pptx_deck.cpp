/*
 * Counts the slides of a presentation and writes the small courseware ZIP that takes its place.
 * The count comes from the names in the ZIP's central directory alone, so no entry is
 * decompressed. The package is built in memory, local entries first, then the directory that
 * points back at them, then the end record. Reader and writer share the signatures and the
 * little-endian layout, but no state.
 */
#include "pptx_deck.hpp"

#include <zlib.h>

#include <algorithm>
#include <cstdint>
#include <iterator>
#include <string>
#include <utility>

namespace local_service {

namespace {

constexpr std::uint32_t kEndSignature = 0x06054b50;
constexpr std::uint32_t kCentralSignature = 0x02014b50;
constexpr std::uint32_t kLocalSignature = 0x04034b50;
constexpr std::size_t kEndFixed = 22;
constexpr std::size_t kCentralFixed = 46;

// Goes from the last byte to the first, so the bytes 50 4b 05 06 give 0x06054b50. The caller has
// to make sure that `width` bytes, at most 4, lie within `b` from `at` on.
std::uint32_t read_le(std::string_view b, std::size_t at, int width) {
  std::uint32_t v = 0;
  for (int i = width - 1; i >= 0; --i)
    v = v << 8 | static_cast<unsigned char>(b[at + static_cast<std::size_t>(i)]);
  return v;
}

void put_le(std::string& out, std::uint32_t v, int width) {
  for (int i = 0; i < width; ++i) out.push_back(static_cast<char>((v >> (8 * i)) & 0xff));
}

bool slide_name(std::string_view name) {
  constexpr std::string_view kHead = "ppt/slides/slide";
  constexpr std::string_view kTail = ".xml";
  if (!name.starts_with(kHead) || !name.ends_with(kTail)) return false;
  // The head has no dot, so head and tail cannot overlap and the length cannot wrap.
  // "ppt/slides/slide12.xml" leaves "12"; "ppt/slides/slide.xml" leaves nothing and is refused.
  const std::string_view digits =
      name.substr(kHead.size(), name.size() - kHead.size() - kTail.size());
  return !digits.empty() &&
         std::ranges::all_of(digits, [](char c) { return c >= '0' && c <= '9'; });
}

// The page: the stepper's turns move the controller's page and commit it; a follower shows the
// page it is given.
std::string deck_page(std::size_t pages) {
  // The count is set as a bare number between the two literals. The script's `pages` then bounds
  // both turn(), which stops at the first and last page, and restore(), which falls back to page 1
  // for a page out of range.
  return R"HTML(<!doctype html>
<html lang="zh-CN"><head><meta charset="utf-8"><title>PPT 课件</title>
<style>
  html, body { margin: 0; height: 100%; }
  body { display: flex; align-items: center; justify-content: center; background: #fdf6e3;
         font: 48px sans-serif; color: #334; }
</style></head>
<body><div>第 <span id="page">1</span> 页</div>
<script>
  const pages = )HTML" +
         std::to_string(pages) + R"HTML(;
  window.state = {page: 1, steps: []};
  let leading = false;
  const paint = () => { document.getElementById('page').textContent = String(window.state.page); };
  pelu.onrole = role => { leading = role === 'controller'; };
  pelu.connect({
    pages,
    state: () => window.state,
    restore: data => {
      const page = Number(data && data.page);
      window.state = {page: page >= 1 && page <= pages ? Math.floor(page) : 1, steps: []};
      paint();
    },
    turn: dir => {
      if (!leading) return;
      const page = Math.min(pages, Math.max(1, window.state.page + (dir > 0 ? 1 : -1)));
      if (page === window.state.page) return;
      window.state = {page, steps: []};
      paint();
      pelu.commit(window.state);
    },
  });
  paint();
</script></body></html>
)HTML";
}

}  // namespace

std::size_t pptx_slide_count(std::string_view b) {
  if (b.size() < kEndFixed) return 0;
  // The search starts where an end record without a comment would lie and moves towards the front.
  std::size_t end = b.size() - kEndFixed;
  // The end record may be followed by a comment of up to 65535 bytes.
  const std::size_t lowest = b.size() > kEndFixed + 65535 ? b.size() - kEndFixed - 65535 : 0;
  while (read_le(b, end, 4) != kEndSignature) {
    // Tested before the step down, so `end` cannot wrap below zero in a short file.
    if (end == lowest) return 0;
    --end;
  }
  // Offset 10 holds the number of entries and offset 16 the directory's start; both lie within the
  // 22 bytes known to be there.
  const std::uint32_t count = read_le(b, end + 10, 2);
  std::size_t at = read_le(b, end + 16, 4);
  std::size_t slides = 0;
  for (std::uint32_t i = 0; i < count; ++i) {
    // `at` comes from the file, so it is compared with the size first; otherwise the subtraction
    // could wrap and let a read past the end through.
    if (at > b.size() || b.size() - at < kCentralFixed || read_le(b, at, 4) != kCentralSignature)
      return 0;
    const std::size_t name = read_le(b, at + 28, 2);
    const std::size_t extra = read_le(b, at + 30, 2);
    const std::size_t comment = read_le(b, at + 32, 2);
    if (b.size() - at - kCentralFixed < name) return 0;
    slides += slide_name(b.substr(at + kCentralFixed, name));
    // An entry for "ppt/slides/slide1.xml" without extra field or comment takes 46 + 21 = 67
    // bytes. Lengths that lead past the end are caught by the next round's check.
    at += kCentralFixed + name + extra + comment;
  }
  return slides;
}

std::string deck_package(std::size_t pages) {
  // The deck's shape is a slide's, 16:9, as its "deck.js" declares it to the page host.
  const std::pair<std::string, std::string> files[] = {
      {"index.html", deck_page(std::max<std::size_t>(pages, 1))},
      {"deck.js", R"(window.__DECK__ = {"size": {"width": 1920, "height": 1080}};)"},
  };
  std::string zip;
  std::string directory;
  for (const auto& [name, body] : files) {
    const auto crc = static_cast<std::uint32_t>(
        crc32(0, reinterpret_cast<const Bytef*>(body.data()), static_cast<uInt>(body.size())));
    const auto size = static_cast<std::uint32_t>(body.size());
    // Stored: version 20, no flags, no compression, time 0 on 1980-01-01.
    std::string fields;
    // These 26 bytes are the same in the local header and the directory entry, so they are built
    // once and used in both.
    put_le(fields, 20, 2);
    put_le(fields, 0, 2);
    put_le(fields, 0, 2);
    put_le(fields, 0, 2);
    put_le(fields, 0x21, 2);
    put_le(fields, crc, 4);
    put_le(fields, size, 4);
    // The size stands twice, as compressed and as uncompressed length, which are equal for a
    // stored file.
    put_le(fields, size, 4);
    put_le(fields, static_cast<std::uint32_t>(name.size()), 2);
    put_le(fields, 0, 2);
    // Taken before the local header is appended, since the directory must point at the header's
    // signature: 0 for the first file, then 30 + 10 + the body's length after "index.html".
    const auto offset = static_cast<std::uint32_t>(zip.size());
    put_le(zip, kLocalSignature, 4);
    zip += fields + name + body;
    put_le(directory, kCentralSignature, 4);
    put_le(directory, 20, 2);  // made by
    directory += fields;
    put_le(directory, 0, 2);  // comment
    put_le(directory, 0, 2);  // disk
    put_le(directory, 0, 2);  // internal attributes
    put_le(directory, 0, 4);  // external attributes
    put_le(directory, offset, 4);
    directory += name;
  }
  // Also taken before appending: the end record needs the place where the directory begins.
  const auto directory_at = static_cast<std::uint32_t>(zip.size());
  zip += directory;
  put_le(zip, kEndSignature, 4);
  put_le(zip, 0, 2);
  put_le(zip, 0, 2);
  // Entries on this disk and entries in all, the same number in a ZIP of one disk.
  put_le(zip, static_cast<std::uint32_t>(std::size(files)), 2);
  put_le(zip, static_cast<std::uint32_t>(std::size(files)), 2);
  put_le(zip, static_cast<std::uint32_t>(directory.size()), 4);
  put_le(zip, directory_at, 4);
  put_le(zip, 0, 2);
  return zip;
}

}  // namespace local_service
