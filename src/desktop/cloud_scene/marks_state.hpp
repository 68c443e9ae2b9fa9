#pragma once
// The literacy marks part of the board view: whether this class records marks and for which
// courseware, and the background upload of the marks file with its counts and notice.
#include <cstdint>
#include <filesystem>
#include <string>

#include "core/base/uuid.hpp"

namespace cloud_scene {

struct MarksState {
  bool literacy_active = false;
  base::Uuid literacy_courseware;
  bool scan_done = false;
  std::filesystem::path file;  // empty: this user's own
  bool in_flight = false;
  bool again = false;
  std::uint64_t uploads_started = 0;
  std::uint64_t uploaded = 0;
  std::uint64_t pending = 0;
  std::string notice;
};

}  // namespace cloud_scene
