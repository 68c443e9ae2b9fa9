#pragma once
// The application's descendant processes, whose sound belongs to the class too.
#include <cstdint>
#include <map>
#include <set>
#include <vector>

namespace native::recorder {

using ChildMap = std::multimap<std::uint32_t, std::uint32_t>;  // parent -> child

// Breadth-first below `root`: level k (from 1) holds the not yet seen children of level k - 1,
// each process once, so a cycle in a racing snapshot cannot loop; at most `depth` levels, and
// the walk ends at an empty level. The root itself is in no level.
std::vector<std::vector<std::uint32_t>> descendant_levels(std::uint32_t root,
                                                          const ChildMap& children, int depth = 8);
// Parent links of every process, read from /proc; empty when it cannot be read.
ChildMap process_children();
// Every descendant of this process, to eight levels.
std::set<std::uint32_t> own_descendants();

}  // namespace native::recorder
