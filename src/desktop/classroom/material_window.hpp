#pragma once
// The frame of a material on the board (picture, PDF, video, web page): a title strip with the
// kind's icon, the title and the minimise and remove buttons, a control strip with the
// material's own controls, a border that marks the selection, and eight resize handles. The
// board draws the material itself and carries out every move, resize and control; a lock of
// the board's is the only rule of what a participant may press.
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "core/scene/gesture.hpp"
#include "desktop/gui/gui.hpp"
#include "desktop/scene/board.hpp"
#include "desktop/scene/web/occluder.hpp"

namespace classroom {

class ClassroomView;
struct SharedBoardLink;

inline constexpr float kControlStrip = 32;
inline constexpr float kHandleReach = 6;  // how far the handles reach beyond the window

// --- handles
struct HandleBox {
  std::int8_t dx = 0, dy = 0;
  gui::Bounds box;  // relative to the window's top-left
  gui::Cursor cursor = gui::Cursor::Arrow;
};
// Clockwise from the top-left corner.
std::array<HandleBox, 8> resize_handle_boxes(float width, float height);
// One number for a window gesture: byte 0 is 1, byte 1 dx, byte 2 dy (−1 as 0xFF).
std::uint32_t gesture_code(int dx, int dy);
scene::Grip grip_of(std::uint32_t code);

// --- locks and kinds
struct WindowLocks {
  bool window = false;    // no minimise, remove, move or resize
  bool controls = false;  // no playback buttons
};
WindowLocks window_locks(const scene::Board& board, const scene::Id& id);
// "image", "play", "globe", "slides" or "file".
const char* kind_icon(const scene::Board& board, const scene::SceneObject& object);

// --- control texts and targets
// "01:05 / 12:30"; negative or NaN times read 0, the minutes are never cut short.
std::string play_time(double position, double duration);
double seek_back(double position);
// Position + 5 s, at most the duration; a duration that is not a number leaves the sum for the
// board to clamp.
double seek_forward(double position, double duration);
// Whether the window gets a control strip, as `material_controls` would build it.
bool has_controls(const scene::Board& board, const scene::SceneObject& object, bool control_lock);

// --- builders
gui::Div page_stepper(const char* id, std::uint64_t index, std::string label, bool enabled,
                      std::function<void(ClassroomView&, gui::Context<ClassroomView>&)> prev,
                      std::function<void(ClassroomView&, gui::Context<ClassroomView>&)> next,
                      gui::Context<ClassroomView>& cx);
// 24 px high with 8 px each side: the seek buttons.
gui::Div control_button(gui::Div button);
// `cloud`: the class's shared board, when attached.
std::vector<gui::AnyElement> material_controls(const scene::Board& board, std::uint64_t index,
                                               const scene::SceneObject& object, bool control_lock,
                                               const SharedBoardLink* cloud,
                                               gui::Context<ClassroomView>& cx);
// The frame for a window of `width` × `height` (strips included), its top-left at (0, 0).
// `shown`: the part that shows, when a window above covers the rest (what lies wholly outside
// it is left out).
gui::Div material_window(const scene::Board& board, std::uint64_t index,
                         const scene::SceneObject& object, float width, float height,
                         std::optional<gui::Bounds> shown, const scene::web::OverlayRects& rects,
                         const SharedBoardLink* cloud, gui::Context<ClassroomView>& cx);

// The chip of the `index`-th minimised object in the strip; a locked one cannot be pressed.
gui::Div minimized_chip(const scene::Board& board, std::uint64_t index,
                        const scene::SceneObject& object, gui::Context<ClassroomView>& cx);
// The strip over the board's lower left, when the minimised list names existing objects.
std::optional<gui::Div> minimized_strip(const scene::Board& board, gui::Context<ClassroomView>& cx);

}  // namespace classroom
