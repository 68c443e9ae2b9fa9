#pragma once
// The pieces of the ZIP format (PKWARE APPNOTE) that courseware packages use: CRC-32, raw
// deflate streams and the three fixed records, all little-endian.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

namespace courseware::package::zip {

using Bytes = std::vector<std::uint8_t>;

inline constexpr std::uint32_t kLocalSignature = 0x04034B50;
inline constexpr std::uint32_t kCentralSignature = 0x02014B50;
inline constexpr std::uint32_t kEndSignature = 0x06054B50;
inline constexpr std::uint32_t kZip64LocatorSignature = 0x07064B50;
inline constexpr std::uint32_t kZip64EndSignature = 0x06064B50;
inline constexpr std::size_t kLocalFixed = 30;
inline constexpr std::size_t kCentralFixed = 46;
inline constexpr std::size_t kEndFixed = 22;
// The end record with its largest comment: as far back from the end as the record can start.
inline constexpr std::size_t kEndSearch = kEndFixed + 65'535;
inline constexpr std::size_t kZip64LocatorFixed = 20;
inline constexpr std::size_t kZip64EndFixed = 56;
inline constexpr std::uint16_t kStored = 0;
inline constexpr std::uint16_t kDeflated = 8;

std::uint32_t crc32(std::span<const std::uint8_t> bytes);

// Raw deflate (RFC 1951, no wrapper) at level 6; nothing when zlib fails.
std::optional<Bytes> deflate_raw(std::span<const std::uint8_t> input);
// Inflates a raw deflate stream, stopping once `limit` bytes are out. Nothing for a broken or
// truncated stream; a stream that would give more than `limit` bytes gives exactly `limit`.
std::optional<Bytes> inflate_raw(std::span<const std::uint8_t> input, std::size_t limit);

struct EntryFields {
  std::string_view name;
  std::uint16_t method = kStored;
  std::uint32_t crc = 0;
  std::uint32_t compressed_size = 0;
  std::uint32_t size = 0;
};

// The records as packages write them: version 20, UTF-8 names, time 0, date 1980-01-01, a
// regular file readable by all, no extra fields or comments.
void append_local_header(Bytes& out, const EntryFields& entry);
void append_central_header(Bytes& out, const EntryFields& entry, std::uint32_t local_offset);
void append_end_record(Bytes& out, std::uint16_t entries, std::uint32_t directory_size,
                       std::uint32_t directory_offset);

inline std::uint16_t read_u16(std::span<const std::uint8_t> bytes, std::size_t at) {
  return static_cast<std::uint16_t>(bytes[at] | (bytes[at + 1] << 8));
}
inline std::uint32_t read_u32(std::span<const std::uint8_t> bytes, std::size_t at) {
  return static_cast<std::uint32_t>(bytes[at]) | (static_cast<std::uint32_t>(bytes[at + 1]) << 8) |
         (static_cast<std::uint32_t>(bytes[at + 2]) << 16) |
         (static_cast<std::uint32_t>(bytes[at + 3]) << 24);
}

inline std::uint64_t read_u64(std::span<const std::uint8_t> bytes, std::size_t at) {
  return static_cast<std::uint64_t>(read_u32(bytes, at)) |
         (static_cast<std::uint64_t>(read_u32(bytes, at + 4)) << 32);
}

// Position of the end record in `tail` (the last bytes of an archive, at most kEndSearch of
// them): the signature nearest the end that leaves room for the record's fixed part.
std::optional<std::size_t> find_end_record(std::span<const std::uint8_t> tail);

}  // namespace courseware::package::zip
