#pragma once
// The rendezvous of the running copy: a per-user 0700 runtime folder holding the lock the first
// start keeps and the user-only socket it listens on, and the hand-over a later start makes on
// that socket (a 4-byte big-endian length, the link, then one answer byte: "1" kept, "0" not).
// Free of Qt and of the C++ library's compiled parts, so the launcher shares it with the client.
#include <cstddef>
#include <string_view>

namespace native {

inline constexpr std::size_t kMaxDeepLinkBytes = 2048;
// Room for a folder path, its file names included: a socket path cannot be longer anyway.
inline constexpr std::size_t kInstancePathRoom = 108;

// "peluclass:" in any letter case, at least those 10 bytes, the 11th byte starting a character.
bool has_link_scheme(std::string_view text);

// $XDG_RUNTIME_DIR/PeluClass, else a per-user folder in the temporary folder; created 0700 and
// checked to be ours, not a link, and closed to others. Written NUL-terminated into `out`;
// false when no such folder can be had or its socket path would not fit.
bool instance_folder(char (&out)[kInstancePathRoom]);

// `folder`/`name` into `out`; false when it does not fit.
bool instance_file(const char* folder, const char* name, char (&out)[kInstancePathRoom]);

// The lock file, opened close-on-exec; -1 when it cannot be opened.
int open_instance_lock(const char* folder);

enum class HandOver { unreached, answered, unanswered };

// Hands `link` (empty: none) over to the running copy's socket in `folder` and waits for its
// answer, at most `wait_ms` for each step.
HandOver hand_over_link(const char* folder, std::string_view link, int wait_ms);

}  // namespace native
