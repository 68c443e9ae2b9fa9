#pragma once
// The checking reader of courseware archives: every entry is located, limited, inflated and
// verified in memory before anything is written anywhere.
#include <cstdint>
#include <expected>
#include <span>
#include <string>
#include <vector>

namespace courseware::package {

inline constexpr std::size_t kMaxEntries = 2000;
inline constexpr std::uint64_t kMaxEntryBytes = 67'108'864;     // 64 MiB
inline constexpr std::uint64_t kMaxContentBytes = 268'435'456;  // 256 MiB

struct Entry {
  std::string name;
  std::vector<std::uint8_t> bytes;
};

// The files of the archive in archive order (folder entries left out), or the user's text for
// the first fault. Names and sizes come from the central directory only.
std::expected<std::vector<Entry>, std::string> read_archive(std::span<const std::uint8_t> archive);

}  // namespace courseware::package
