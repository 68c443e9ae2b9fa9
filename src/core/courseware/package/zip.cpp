/*
 * Turns bytes into the checksums, compressed streams and header records of a ZIP archive, and
 * reads compressed streams back. Both header functions go through put_entry_fields, so passing one
 * EntryFields to both gives an entry matching local and central headers; the central one also
 * needs the offset where the local one began. No state is kept between calls: output is appended
 * to the caller's buffer or returned in a fresh one.
 */
#include "core/courseware/package/zip.hpp"

#include <zlib.h>

#include <algorithm>
#include <limits>

namespace courseware::package::zip {
namespace {

void put16(Bytes& out, std::uint16_t v) {
  out.push_back(static_cast<std::uint8_t>(v));
  out.push_back(static_cast<std::uint8_t>(v >> 8));
}
void put32(Bytes& out, std::uint32_t v) {
  for (int shift = 0; shift < 32; shift += 8) out.push_back(static_cast<std::uint8_t>(v >> shift));
}
void put_name(Bytes& out, std::string_view name) {
  out.insert(out.end(), name.begin(), name.end());
}

constexpr std::uint16_t kVersion = 20;
constexpr std::uint16_t kUtf8Names = 0x0800;
// The date packs years since 1980, month and day as year << 9 | month << 5 | day, so 0 | 1 << 5 |
// 1 = 33.
constexpr std::uint16_t kDate = 33;  // 1980-01-01
// zlib counts in uInt; feed and drain it in pieces that always fit.
constexpr std::size_t kPiece = std::size_t{1} << 30;

}  // namespace

std::uint32_t crc32(std::span<const std::uint8_t> bytes) {
  uLong crc = ::crc32(0L, Z_NULL, 0);
  for (std::size_t at = 0; at < bytes.size(); at += kPiece) {
    const std::size_t n = std::min(kPiece, bytes.size() - at);
    crc = ::crc32(crc, bytes.data() + at, static_cast<uInt>(n));
  }
  return static_cast<std::uint32_t>(crc);
}

std::optional<Bytes> deflate_raw(std::span<const std::uint8_t> input) {
  z_stream z{};
  // Negative window bits ask zlib for a bare stream without header or checksum, the form a ZIP
  // entry holds; inflate_raw has to use the same kind.
  if (deflateInit2(&z, 6, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY) != Z_OK) return std::nullopt;
  Bytes out(deflateBound(&z, static_cast<uLong>(std::min<std::size_t>(input.size(), kPiece))) +
            input.size() / 1000 + 64);
  std::size_t fed = 0;
  int rc = Z_OK;
  while (rc != Z_STREAM_END) {
    if (z.avail_in == 0 && fed < input.size()) {
      const std::size_t n = std::min(kPiece, input.size() - fed);
      z.next_in = const_cast<Bytef*>(input.data() + fed);
      z.avail_in = static_cast<uInt>(n);
      fed += n;
    }
    // total_out is also the write position. A full buffer doubles here, and next_out is set afresh
    // below because the resize may move the data.
    if (z.total_out == out.size()) out.resize(out.size() * 2);
    const std::size_t room = std::min(kPiece, out.size() - z.total_out);
    z.next_out = out.data() + z.total_out;
    z.avail_out = static_cast<uInt>(room);
    // Z_FINISH starts once the last piece is handed over and stays on, as no input follows.
    // Z_BUF_ERROR is let through so that the next pass can add room.
    rc = deflate(&z, fed == input.size() ? Z_FINISH : Z_NO_FLUSH);
    if (rc != Z_OK && rc != Z_STREAM_END && rc != Z_BUF_ERROR) {
      deflateEnd(&z);
      return std::nullopt;
    }
  }
  out.resize(z.total_out);
  deflateEnd(&z);
  return out;
}

std::optional<Bytes> inflate_raw(std::span<const std::uint8_t> input, std::size_t limit) {
  z_stream z{};
  if (inflateInit2(&z, -15) != Z_OK) return std::nullopt;
  Bytes out(limit);
  std::size_t fed = 0;
  std::size_t produced = 0;
  for (;;) {
    if (z.avail_in == 0 && fed < input.size()) {
      const std::size_t n = std::min(kPiece, input.size() - fed);
      z.next_in = const_cast<Bytef*>(input.data() + fed);
      z.avail_in = static_cast<uInt>(n);
      fed += n;
    }
    if (produced == limit) break;  // enough: the caller's length check decides
    const std::size_t room = std::min(kPiece, limit - produced);
    z.next_out = out.data() + produced;
    z.avail_out = static_cast<uInt>(room);
    const int rc = inflate(&z, Z_NO_FLUSH);
    produced += room - z.avail_out;
    if (rc == Z_STREAM_END) break;
    // No progress after all input was handed over means the stream ended early; any other
    // Z_BUF_ERROR gets another pass.
    const bool stuck = rc == Z_BUF_ERROR && z.avail_in == 0 && fed == input.size();
    if ((rc != Z_OK && rc != Z_BUF_ERROR) || stuck) {
      inflateEnd(&z);
      return std::nullopt;
    }
  }
  inflateEnd(&z);
  out.resize(produced);
  return out;
}

// The fields the local and the central header share, from the version needed to the length of
// the (empty) extra field.
void put_entry_fields(Bytes& out, const EntryFields& e) {
  put16(out, kVersion);
  put16(out, kUtf8Names);
  put16(out, e.method);
  put16(out, 0);
  put16(out, kDate);
  put32(out, e.crc);
  put32(out, e.compressed_size);
  put32(out, e.size);
  // The length field has 16 bits, so a name must not exceed 65,535 bytes.
  put16(out, static_cast<std::uint16_t>(e.name.size()));
  put16(out, 0);
}

void append_local_header(Bytes& out, const EntryFields& e) {
  put32(out, kLocalSignature);
  put_entry_fields(out, e);
  put_name(out, e.name);
}

void append_central_header(Bytes& out, const EntryFields& e, std::uint32_t local_offset) {
  put32(out, kCentralSignature);
  put16(out, 0x0314);  // made on Unix by version 2.0
  put_entry_fields(out, e);
  put16(out, 0);
  put16(out, 0);
  put16(out, 0);
  // The Unix mode sits in the high half: octal 100644 is 0x81A4, shifted left by 16.
  put32(out, 0x81A40000);  // regular file, rw-r--r--
  put32(out, local_offset);
  put_name(out, e.name);
}

void append_end_record(Bytes& out, std::uint16_t entries, std::uint32_t directory_size,
                       std::uint32_t directory_offset) {
  put32(out, kEndSignature);
  put16(out, 0);
  put16(out, 0);
  put16(out, entries);
  put16(out, entries);
  put32(out, directory_size);
  put32(out, directory_offset);
  put16(out, 0);
}

std::optional<std::size_t> find_end_record(std::span<const std::uint8_t> tail) {
  if (tail.size() < kEndFixed) return std::nullopt;
  const std::size_t highest = tail.size() - kEndFixed;
  const std::size_t lowest = tail.size() >= kEndSearch ? tail.size() - kEndSearch : 0;
  // Comparing before the decrement lets the unsigned pos reach 0 and stop: a 22-byte tail has
  // highest and lowest 0, so only position 0 is read.
  for (std::size_t pos = highest + 1; pos-- > lowest;)
    if (read_u32(tail, pos) == kEndSignature) return pos;
  return std::nullopt;
}

}  // namespace courseware::package::zip
