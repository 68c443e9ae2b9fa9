#pragma once
// The order in which participants' call pictures are placed and listed: those the class roster
// does not name first, then the teacher, then the others, each by their place in the roster.
#include <cstddef>
#include <set>
#include <string_view>
#include <utility>

#include "core/base/json.hpp"
#include "core/base/uuid.hpp"

namespace cloud_scene {

inline constexpr std::string_view kPictureOffline = "此画面已离线，请等待通话恢复";

// (group, index in the roster): group 0 not listed, 1 the teacher, 2 anyone else. Compared as a
// pair, with a stable sort, it gives the order.
std::pair<int, std::size_t> participant_rank(const base::json::Json& participants,
                                             const base::Uuid& participant);

// The participants whose call pictures this side placed or the class removed, never placed
// again, and the roster their order is read from.
struct CallPictures {
  std::set<base::Uuid> placed;
  base::json::Json participants;
};

}  // namespace cloud_scene
