/*
 * Finds the processes started below this one. A single pass over /proc yields a parent-to-child
 * map, and a breadth-first walk from our own pid collects the levels, which are merged into one
 * set. The map is a snapshot taken while processes come and go, so both steps tolerate incomplete
 * or odd links.
 */
#include "desktop/native/recorder/process_tree.hpp"

#include <unistd.h>

#include <charconv>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

namespace native::recorder {

std::vector<std::vector<std::uint32_t>> descendant_levels(std::uint32_t root,
                                                          const ChildMap& children, int depth) {
  std::vector<std::vector<std::uint32_t>> levels;
  std::set<std::uint32_t> seen{root};
  std::vector<std::uint32_t> current{root};
  for (int level = 1; level <= depth; ++level) {
    std::vector<std::uint32_t> next;
    for (std::uint32_t parent : current) {
      auto [from, to] = children.equal_range(parent);
      // A pid counts only on its first insertion, which keeps it at its shallowest level and stops
      // cycles, including those back to the root.
      for (auto it = from; it != to; ++it)
        if (seen.insert(it->second).second) next.push_back(it->second);
    }
    if (next.empty()) break;
    levels.push_back(next);
    current = std::move(next);
  }
  return levels;
}

ChildMap process_children() {
  ChildMap children;
  std::error_code ec;
  // With the error code, a folder that cannot be opened gives an empty loop instead of an
  // exception.
  for (const auto& entry : std::filesystem::directory_iterator("/proc", ec)) {
    const std::string name = entry.path().filename().string();
    std::uint32_t pid = 0;
    const auto [end, err] = std::from_chars(name.data(), name.data() + name.size(), pid);
    // The whole name must be a number, which leaves out the entries of /proc that are not
    // processes.
    if (err != std::errc() || end != name.data() + name.size()) continue;
    std::ifstream stat(entry.path() / "stat");
    std::string line;
    // A process may end between the listing and this read; it is then left out.
    if (!std::getline(stat, line)) continue;
    // "pid (comm) state ppid ...": the name may hold spaces and parentheses.
    const auto close = line.rfind(')');
    if (close == std::string::npos || close + 4 > line.size()) continue;
    const char* p = line.c_str() + close + 4;  // after ") S "
    std::uint32_t parent = 0;
    if (std::from_chars(p, line.c_str() + line.size(), parent).ec != std::errc()) continue;
    // A process named as its own parent would add nothing to the walk.
    if (parent != pid) children.emplace(parent, pid);
  }
  return children;
}

std::set<std::uint32_t> own_descendants() {
  std::set<std::uint32_t> out;
  for (const auto& level :
       descendant_levels(static_cast<std::uint32_t>(::getpid()), process_children()))
    out.insert(level.begin(), level.end());
  return out;
}

}  // namespace native::recorder
