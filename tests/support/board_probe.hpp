#pragma once
// Reaches the board's private parts, so that a test can put a board in a state its callers reach
// through many steps (shared locks, cached pages, open players, live previews).
#include "desktop/scene/board.hpp"

namespace scene {

struct BoardProbe {
  static locks::Locks& locks(Board& b) { return b.locks_; }
  static pages::PageCache& pages(Board& b) { return b.pictures_.cache_; }
  static embedded::Media& media(Board& b) { return b.media_.state_; }
  static input::ToolState& input(Board& b) { return b.input_; }
  static live::Previews& live(Board& b) { return b.live_.state_; }
  static const locks::Locks& locks(const Board& b) { return b.locks_; }
  static const pages::PageCache& pages(const Board& b) { return b.pictures_.cache_; }
  static const embedded::Media& media(const Board& b) { return b.media_.state_; }
  static const input::ToolState& input(const Board& b) { return b.input_; }
  static const live::Previews& live(const Board& b) { return b.live_.state_; }
};

}  // namespace scene
