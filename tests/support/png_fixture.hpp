#pragma once
// Small PNG pictures made at test time: one colour over the whole picture, RGB, the image data
// in stored (uncompressed) deflate blocks, so that any decoder reads it and nothing else is needed
// to write it.
#include <algorithm>
#include <cstdint>
#include <span>
#include <string>

#include "core/courseware/package/zip.hpp"

namespace test_png {

namespace detail {

inline void put_u32(std::string& out, std::uint32_t v) {
  for (int shift = 24; shift >= 0; shift -= 8) out.push_back(static_cast<char>((v >> shift) & 255));
}

inline void chunk(std::string& out, const char (&type)[5], const std::string& data) {
  put_u32(out, static_cast<std::uint32_t>(data.size()));
  const std::string typed = std::string(type, 4) + data;
  out += typed;
  put_u32(out, courseware::package::zip::crc32(
                   std::span(reinterpret_cast<const std::uint8_t*>(typed.data()), typed.size())));
}

}  // namespace detail

// A `width` × `height` picture of colour 0xRRGGBB.
inline std::string solid(std::uint32_t width, std::uint32_t height, std::uint32_t rgb) {
  std::string raw;
  for (std::uint32_t y = 0; y < height; ++y) {
    raw.push_back(0);  // no filter
    for (std::uint32_t x = 0; x < width; ++x)
      for (int shift : {16, 8, 0}) raw.push_back(static_cast<char>((rgb >> shift) & 255));
  }
  std::string zlib = "\x78\x01";
  for (std::size_t at = 0; at == 0 || at < raw.size(); at += 65535) {
    const std::size_t n = std::min<std::size_t>(65535, raw.size() - at);
    zlib.push_back(at + n >= raw.size() ? 1 : 0);  // the last block's flag
    for (std::size_t v : {n, n ^ 0xFFFF}) {
      zlib.push_back(static_cast<char>(v & 255));
      zlib.push_back(static_cast<char>((v >> 8) & 255));
    }
    zlib.append(raw, at, n);
  }
  std::uint32_t a = 1, b = 0;
  for (const unsigned char c : raw) {
    a = (a + c) % 65521;
    b = (b + a) % 65521;
  }
  detail::put_u32(zlib, (b << 16) | a);

  std::string header;
  detail::put_u32(header, width);
  detail::put_u32(header, height);
  header += std::string("\x08\x02\x00\x00\x00", 5);  // 8-bit RGB, no interlace
  std::string out = "\x89PNG\r\n\x1a\n";
  detail::chunk(out, "IHDR", header);
  detail::chunk(out, "IDAT", zlib);
  detail::chunk(out, "IEND", "");
  return out;
}

}  // namespace test_png
