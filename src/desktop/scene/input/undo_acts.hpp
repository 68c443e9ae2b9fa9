#pragma once
// This user's acts on the class's shared histories, in the order they were made: an undo takes
// the newest act back from whichever history holds it (a stroke from the ink history, a move
// from the layout history) whatever is selected, and a redo the newest undone one.
#include <cstddef>
#include <cstdint>
#include <deque>
#include <optional>

namespace scene::input {

enum class Act : std::uint8_t { Ink, Layout };

class UndoActs {
 public:
  static constexpr std::size_t kLimit = 256;

  // A new act: what was undone can no longer be redone.
  void record(Act act) {
    done_.push_back(act);
    if (done_.size() > kLimit) done_.pop_front();
    undone_.clear();
  }
  // The act an undo (or a redo) goes to, moved to the other list; none when there is none.
  std::optional<Act> step(bool redo) {
    auto& from = redo ? undone_ : done_;
    auto& to = redo ? done_ : undone_;
    if (from.empty()) return std::nullopt;
    const Act act = from.back();
    from.pop_back();
    to.push_back(act);
    return act;
  }
  void clear() {
    done_.clear();
    undone_.clear();
  }
  std::size_t size() const { return done_.size(); }

 private:
  std::deque<Act> done_;
  std::deque<Act> undone_;
};

}  // namespace scene::input
