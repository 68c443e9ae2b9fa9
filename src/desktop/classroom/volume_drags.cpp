/*
 * Drives a volume slider through native input, as a hand on the mouse would. Each step runs inside
 * the window's update, works out the bar from the object's current frame and the board's camera,
 * and posts one drag. The first step also captures the window, has the finder locate the track in
 * it and returns that track, which the caller hands to the mute step. Success means the drag was
 * posted; whether the volume changed is for the caller to check.
 */
#include "desktop/classroom/volume_drags.hpp"

#include <algorithm>

#include "desktop/classroom/classroom_view.hpp"
#include "desktop/native/input_posting.hpp"
#include "desktop/native/window_handle.hpp"

namespace classroom {

// With y 20, height 50, zoom 2, pan 5 and board origin 60 the bar's top is 60 + 140 + 5 = 205, the
// object's lower edge in the window.
native::LogicalRect volume_bar_rect(scene::Rect frame, float zoom, scene::Vec2 pan,
                                    gui::Point board_origin) {
  return {board_origin.x + frame.position.x * zoom + pan.x,
          board_origin.y + (frame.position.y + frame.size.y) * zoom + pan.y,
          std::max(frame.size.x * zoom, 120.0f), 32};
}

// A track from 100 to 200 gives a press at 180 and a move of -50. The 16 is half the bar's height
// of 32.
PostedDrag track_drag(VolumeTrack t, native::LogicalRect bar) {
  const float from = t.start + 0.8f * (t.end - t.start);
  const float to = t.start + 0.3f * (t.end - t.start);
  return {from, bar.y + 16, to - from, 0};
}

// For a track from 100 to 200 the press is at 150 and the move -70, ending at 80.
PostedDrag mute_drag(VolumeTrack t, native::LogicalRect bar) {
  const float from = t.start + 0.5f * (t.end - t.start);
  return {from, bar.y + 16, (t.start - 20) - from, 0};
}

namespace {

// The object's bar on this window, or why there is none.
std::expected<native::LogicalRect, std::string> bar_of(const ClassroomView& v,
                                                       const scene::Id& object, gui::App& app) {
  const scene::Board& b = app.read(v.board);
  const scene::SceneObject* o = b.model.doc.get(object);
  if (!o) return std::unexpected(std::string("object not found"));
  return volume_bar_rect(o->frame, b.model.zoom, b.model.pan, b.bounds.origin);
}

std::expected<void, std::string> post(gui::Window& w, PostedDrag d) {
  // A value here is the reason for refusal, so a truthy result is the failure, the reverse of
  // std::expected.
  if (auto refused = native::post_drag(native::window_native_handle(w), d.x, d.y, d.dx, d.dy))
    return std::unexpected(*refused);
  return {};
}

}  // namespace

std::expected<VolumeTrack, std::string> drag_volume_track(gui::App& app,
                                                          gui::WindowHandle<ClassroomView> window,
                                                          const scene::Id& object,
                                                          const TrackFinder& find,
                                                          std::string_view missing) {
  // Two results are nested: the outer one tells whether the window could be updated, the inner one
  // whether the step worked.
  auto done = window.update(app,
                            [&](ClassroomView& v, gui::Window& w,
                                ClassroomView::Cx& cx) -> std::expected<VolumeTrack, std::string> {
                              const auto bar = bar_of(v, object, cx.app());
                              if (!bar) return std::unexpected(bar.error());
                              const auto capture = native::capture_window_image(w);
                              // A failed capture or an empty finder ends up as no track, reported
                              // with the caller's `missing` text.
                              const auto track =
                                  capture && find ? find(*capture, *bar) : std::nullopt;
                              if (!track) return std::unexpected(std::string(missing));
                              if (auto posted = post(w, track_drag(*track, *bar)); !posted)
                                return std::unexpected(posted.error());
                              return *track;
                            });
  if (!done) return std::unexpected(done.error());
  return *done;
}

// Reuses the horizontal span found earlier without a new capture, so the bar must not have shifted
// sideways or changed width since; its height on screen is worked out afresh.
std::expected<void, std::string> drag_volume_to_mute(gui::App& app,
                                                     gui::WindowHandle<ClassroomView> window,
                                                     const scene::Id& object, VolumeTrack track) {
  auto done = window.update(app,
                            [&](ClassroomView& v, gui::Window& w,
                                ClassroomView::Cx& cx) -> std::expected<void, std::string> {
                              const auto bar = bar_of(v, object, cx.app());
                              if (!bar) return std::unexpected(bar.error());
                              return post(w, mute_drag(track, *bar));
                            });
  if (!done) return std::unexpected(done.error());
  return *done;
}

}  // namespace classroom
