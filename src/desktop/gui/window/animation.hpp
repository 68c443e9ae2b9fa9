#pragma once
// Keyed one-shot animations: a key's progress runs from 0 when it first appears in a frame to 1
// after the duration, on the app's clock (manual in tests); while one runs the window keeps
// drawing frames. A key absent from a frame forgets its start.
#include <algorithm>
#include <cmath>

#include "desktop/gui/app/clock.hpp"

namespace gui::inline window {

enum class Easing { Linear, EaseIn, EaseOut, EaseInOut };

struct Animation {
  Duration duration{};
  Easing easing = Easing::Linear;
};

inline float ease(Easing e, float t) {
  t = std::clamp(t, 0.f, 1.f);
  switch (e) {
    case Easing::Linear:
      return t;
    case Easing::EaseIn:
      return t * t * t;
    case Easing::EaseOut:
      return 1 - std::pow(1 - t, 3.f);
    case Easing::EaseInOut:
      return t < 0.5f ? 4 * t * t * t : 1 - std::pow(-2 * t + 2, 3.f) / 2;
  }
  return t;
}

// The start of one key's run (kept as element state).
struct AnimationState {
  TimePoint start{};
  bool started = false;
};

}  // namespace gui::inline window
