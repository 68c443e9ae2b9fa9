#pragma once
// The recording's link read back as anyone would read it: no sign-in, https or plain http to
// the loopback service, the body compared with the local file while it arrives (a running
// length and hash of each), never held whole.
#include <cstdint>
#include <expected>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "core/base/url.hpp"

namespace room_checks::recording_check {

// The link when it may be fetched for a client of `service`; else why not.
std::expected<std::string, std::string> fetchable_link(const base::Url& service,
                                                       std::string_view link);

struct Comparison {
  std::uint64_t downloaded = 0;
  std::uint64_t local = 0;
  bool same = false;  // equal lengths and equal hashes
};
// None when the link gave no whole 200 answer (refused, broken off, longer than 1 GiB) or the
// local file could not be read.
std::optional<Comparison> compare_with_link(const std::string& link,
                                            const std::filesystem::path& local);

}  // namespace room_checks::recording_check
