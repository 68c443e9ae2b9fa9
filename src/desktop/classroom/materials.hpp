#pragma once
// Where the material windows lie over the board: one per picture, PDF, video or web object,
// in drawing order, in pixels of the board area; and the pieces each is split into where the
// windows above cover it, so that a page window of a web material never covers the windows
// drawn after it.
#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "core/scene/model.hpp"
#include "desktop/gui/gui.hpp"

namespace classroom {

inline constexpr float kTitleStrip = 28;
inline constexpr float kControlsStrip = 32;
inline constexpr float kMinWindowWidth = 120;
inline constexpr float kWindowMargin = 6;

struct MaterialWindow {
  scene::Id object;
  std::size_t index = 0;  // the object's place in the board's list
  std::string title;
  gui::Bounds rect;       // grown by the margin on every side
  bool controls = false;  // with a control strip below the material
};

// Skips text and ink, objects the gesture in progress moves, minimized ones and windows wholly
// outside the viewport.
// `has_controls` tells which windows get the control strip.
std::vector<MaterialWindow> place_material_windows(
    const scene::SceneModel& model, const std::vector<scene::Id>& minimized,
    const std::function<bool(const scene::SceneObject&)>& has_controls = {});

struct MaterialPiece {
  std::size_t window = 0;  // into the placed list
  gui::Bounds part;
  bool whole = true;  // nothing lies above it: drawn as one element
};
std::vector<MaterialPiece> split_material_windows(const std::vector<MaterialWindow>& windows);

// The windows as elements over the board area: whole ones, else "material-part" pieces.
// `frame` draws one window's frame at its size, without the margin; by default a title strip
// and a border. For a piece it is told the part that shows (relative to the frame), so it may
// leave out what lies outside.
using WindowFrame = std::function<gui::Div(const MaterialWindow&, float width, float height,
                                           std::optional<gui::Bounds> shown)>;
std::vector<gui::AnyElement> material_window_elements(const std::vector<MaterialWindow>& windows,
                                                      const WindowFrame& frame = {});

}  // namespace classroom
