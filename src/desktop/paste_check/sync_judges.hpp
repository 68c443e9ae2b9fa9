#pragma once
// What the product check's paste sync expects of the teacher's class after each Ctrl+V: the
// pasted picture is the topmost window, named as a pasted picture and centred in the visible
// board; the pasted file is the topmost window under its own name with its corner at the paste
// point; the text starts at the paste point. Points are in board units.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/control/scene_replica/replica.hpp"
#include "desktop/gui/layout/geometry.hpp"

namespace paste_check {

using control::scene_replica::ListedObject;

inline constexpr std::string_view kSyncText = "课堂粘贴\n第二行";
// Board-view points of the pastes at a pointer.
inline constexpr gui::Point kTextPoint{300, 220};
inline constexpr gui::Point kFilePoint{560, 24};
inline constexpr std::uint32_t kPictureWidth = 1600;
inline constexpr std::uint32_t kPictureHeight = 1000;

inline constexpr std::string_view kPictureTitlePrefix = "粘贴图片 ";
inline constexpr std::string_view kScreenshotStepLine = "PASTE_SYNC_STEP_OK screenshot";
inline constexpr std::string_view kTextStepLine = "PASTE_SYNC_STEP_OK text";
inline constexpr std::string_view kFileStepLine = "PASTE_SYNC_STEP_OK file";
// Where the bench starts timing the paste sync.
inline constexpr std::string_view kSyncStarts = "paste sync starts";
inline constexpr std::string_view kSyncLine =
    "PASTE_SYNC_OK screenshot=true text=true file=true student=true";

// The centre of the board's visible part (right of its left inset), in board units.
gui::Point visible_centre(float width, float height, float left_inset, gui::Point pan, float zoom);
// The entry with the greatest zIndex, the later one on a tie; none for an empty list.
std::optional<ListedObject> topmost(const std::vector<ListedObject>& listed);

// Strictly less than one board unit off on each axis.
bool within_a_unit(gui::Point a, gui::Point b);
std::string point_text(gui::Point p);

// "the screenshot went as {}" for another title (the bytes compared exactly), "the screenshot is
// not centred in view: {} vs {}" for a centre a unit or more off.
std::optional<std::string> screenshot_failure(const ListedObject& top, gui::Point centre);
// A pasted file is put into the drop box whose corner is the paste point and fitted to its aspect,
// centred in the box: the corner its frame then has.
gui::Point fitted_corner(gui::Point at, gui::Point box, float width, float height);
// "the copied file went under another name", "the file is not at the pointer: {} vs {}" (`at`:
// the corner expected).
std::optional<std::string> file_failure(const ListedObject& top, std::string_view file_name,
                                        gui::Point at);
// "the text is not at the pointer: {} vs {}".
std::optional<std::string> text_failure(gui::Point text, gui::Point at);

}  // namespace paste_check
