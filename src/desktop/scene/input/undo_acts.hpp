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

// What the history did with the step an undo or redo asked of it: took it; could not take it
// yet (a save still under way, no right for now), so the act is the next press's again; or holds
// no such step, so the act is forgotten rather than left for a redo to go to.
enum class StepAnswer : std::uint8_t { Taken, NotYet, Gone };

class UndoActs {
 public:
  static constexpr std::size_t kLimit = 256;

  // A new act: what was undone can no longer be redone.
  void record(Act act) {
    done_.push_back(act);
    if (done_.size() > kLimit) done_.pop_front();
    undone_.clear();
    stepped_.reset();
  }
  // The act an undo (or a redo) goes to, moved to the other list; none when there is none.
  std::optional<Act> step(bool redo) {
    auto& from = redo ? undone_ : done_;
    auto& to = redo ? done_ : undone_;
    if (from.empty()) return std::nullopt;
    const Act act = from.back();
    from.pop_back();
    to.push_back(act);
    stepped_ = redo;
    return act;
  }
  // The history's answer to the last step; nothing when no step of these acts is waiting for one.
  void answered(bool redo, StepAnswer answer) {
    if (stepped_ != redo) return;
    stepped_.reset();
    auto& from = redo ? undone_ : done_;
    auto& to = redo ? done_ : undone_;
    if (answer == StepAnswer::Taken || to.empty()) return;
    if (answer == StepAnswer::NotYet) from.push_back(to.back());
    to.pop_back();
  }
  void clear() {
    done_.clear();
    undone_.clear();
    stepped_.reset();
  }
  std::size_t size() const { return done_.size(); }

 private:
  std::deque<Act> done_;
  std::deque<Act> undone_;
  // The direction of the last step while its answer is awaited.
  std::optional<bool> stepped_;
};

}  // namespace scene::input
