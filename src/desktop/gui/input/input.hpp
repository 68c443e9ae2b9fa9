#pragma once
// Input events as the framework dispatches them. Wheel lines count as 20 px.
#include <cstdint>
#include <optional>
#include <string>
#include <variant>

#include "desktop/gui/layout/geometry.hpp"

namespace gui::inline input {

enum class MouseButton : std::uint8_t { Left, Right, Middle, Back, Forward };
enum class DispatchPhase : std::uint8_t { Capture, Bubble };

struct Modifiers {
  bool control = false, alt = false, shift = false, platform = false, function = false;
  friend bool operator==(Modifiers, Modifiers) = default;
};

inline constexpr float kWheelLinePixels = 20;

struct MouseDownEvent {
  Point position;
  MouseButton button = MouseButton::Left;
  Modifiers modifiers;
  int click_count = 1;
};

struct MouseUpEvent {
  Point position;
  MouseButton button = MouseButton::Left;
  Modifiers modifiers;
  int click_count = 1;
};

struct MouseMoveEvent {
  Point position;
  std::optional<MouseButton> pressed_button;
  Modifiers modifiers;
  bool dragging() const { return pressed_button == MouseButton::Left; }
};

// The pointer left the window.
struct MouseExitEvent {
  Point position;
};

struct ScrollWheelEvent {
  Point position;
  Point delta;         // px; positive y moves the content down (towards its start)
  bool lines = false;  // delta was given in lines (already converted to px)
  Modifiers modifiers;
};

struct ClickEvent {
  MouseDownEvent down;
  MouseUpEvent up;
};

// Keys use the names the views match on: "enter", "space", "escape", "tab", "left", "a"...
struct Keystroke {
  std::string key;
  Modifiers modifiers;
};

struct KeyDownEvent {
  Keystroke keystroke;
  bool is_held = false;
  std::string text;  // what the key types, "" for none
};

struct KeyUpEvent {
  Keystroke keystroke;
};

using InputEvent = std::variant<MouseDownEvent, MouseUpEvent, MouseMoveEvent, MouseExitEvent,
                                ScrollWheelEvent, KeyDownEvent, KeyUpEvent>;

}  // namespace gui::inline input
