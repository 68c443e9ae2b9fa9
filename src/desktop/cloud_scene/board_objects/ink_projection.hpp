#pragma once
// What the last ink projection onto the board was made from beside the ink list: a list that
// changed nothing drawn over the same board is not projected again.
#include <cstddef>
#include <cstdint>
#include <optional>

namespace cloud_scene::board_objects {

struct InkProjectionKey {
  std::uint64_t board_objects = 0;
  std::size_t listed = 0, pdf_pages = 0, pending = 0, changes = 0;
  bool queued = false;
  bool operator==(const InkProjectionKey&) const = default;
};

class InkProjection {
 public:
  bool stale(const InkProjectionKey& now) const { return last_ != now; }
  void projected(const InkProjectionKey& key) { last_ = key; }
  // The board was mid-gesture: the next list projects whatever it holds.
  void behind() { last_.reset(); }

 private:
  std::optional<InkProjectionKey> last_;
};

}  // namespace cloud_scene::board_objects
