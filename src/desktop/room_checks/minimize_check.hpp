#pragma once
// Whether a board shows a window as minimised: the one hidden object, with nothing attached to it
// still on the board, its video not playing and its courseware page hidden and muted when asked.
#include <functional>
#include <optional>

#include "core/scene/document.hpp"

namespace room_checks {

struct MinimizeTarget {
  scene::Id id;
  std::optional<scene::Id> video;  // set: that video must not be playing
  bool courseware = false;         // set: the object's page must be hidden and silent
};

// What the board's players and page windows say; the room's reader fills them in.
struct BoardMedia {
  // Whether the video plays; none when the board has no player for the id.
  std::function<std::optional<bool>(const scene::Id&)> video_playing;
  std::function<bool(const scene::Id&)> page_hidden_and_silent;
};

bool is_minimized(const MinimizeTarget& target, const scene::SceneDocument& document,
                  const BoardMedia& media);

}  // namespace room_checks
