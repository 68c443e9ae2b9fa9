#pragma once
// One running copy per user. The first start holds a lock in a per-user 0700 runtime folder and
// listens on a user-only local socket there; a later start hands its class link over that
// socket and ends. The link is untrusted input from any local process of this user: the
// receiver caps it at 2048 bytes and keeps it only when it starts with the link scheme.
#include <cstddef>
#include <filesystem>
#include <optional>
#include <string_view>

namespace native {

inline constexpr std::size_t kMaxDeepLinkBytes = 2048;

// "peluclass:" in any letter case, at least those 10 bytes, the 11th byte starting a character.
bool has_link_scheme(std::string_view text);

// $XDG_RUNTIME_DIR/PeluClass, else a per-user folder in the temporary folder; created 0700 and
// checked to be ours, not a link, and closed to others. None when no such folder can be had.
std::optional<std::filesystem::path> runtime_dir();

}  // namespace native
