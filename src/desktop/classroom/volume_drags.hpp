#pragma once
// The classroom volume check's two window steps: find an object's volume track in its bar and
// drag the slider along it, then drag it past the track's start to mute.
#include <expected>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "core/scene/types.hpp"
#include "desktop/gui/gui.hpp"
#include "desktop/native/capture.hpp"

namespace classroom {

class ClassroomView;

struct VolumeTrack {
  float start = 0, end = 0;  // logical window pixels
};
// Finds the light track pixels inside the bar rectangle of the window's capture.
using TrackFinder =
    std::function<std::optional<VolumeTrack>(const native::WindowCapture&, native::LogicalRect)>;

inline constexpr std::string_view kVideoTrackMissing = "the video's bar shows its volume track";
inline constexpr std::string_view kCoursewareTrackMissing =
    "the courseware's bar shows its volume track";

struct PostedDrag {
  float x = 0, y = 0, dx = 0, dy = 0;
  friend bool operator==(const PostedDrag&, const PostedDrag&) = default;
};

// The bar under the object in window pixels: at least 120 wide, 32 high.
native::LogicalRect volume_bar_rect(scene::Rect frame, float zoom, scene::Vec2 pan,
                                    gui::Point board_origin);
// From 80 % to 30 % of the track along the bar's middle line.
PostedDrag track_drag(VolumeTrack track, native::LogicalRect bar);
// From the track's middle to 20 px left of its start.
PostedDrag mute_drag(VolumeTrack track, native::LogicalRect bar);

// The steps on the classroom window: "window not found" when it is gone, `missing` when no
// track is found, an unknown object as a fault of the check ("object not found").
std::expected<VolumeTrack, std::string> drag_volume_track(gui::App& app,
                                                          gui::WindowHandle<ClassroomView> window,
                                                          const scene::Id& object,
                                                          const TrackFinder& find,
                                                          std::string_view missing);
std::expected<void, std::string> drag_volume_to_mute(gui::App& app,
                                                     gui::WindowHandle<ClassroomView> window,
                                                     const scene::Id& object, VolumeTrack track);

}  // namespace classroom
