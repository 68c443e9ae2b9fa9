// The volume check's window steps: the bar under an object, the drags along its track, and
// their failures.
#include <gtest/gtest.h>

#include "classroom_fixture.hpp"
#include "desktop/classroom/volume_drags.hpp"

namespace classroom::testing {
namespace {

// Checks the bar's place by hand-worked sums. Left edge: board offset 40, plus 100 × 0.5, plus pan
// 10, gives 100. Top: 60, plus the object's bottom edge (50 + 200) × 0.5 = 125, plus pan 20, gives
// 205. The bar therefore hangs directly below the object.
TEST(VolumeDrags, BarAndDragPoints) {
  // A 300 × 200 object at (100, 50) on a board at (40, 60) in the window, zoom 0.5, pan (10, 20).
  const native::LogicalRect bar =
      volume_bar_rect({{100, 50}, {300, 200}}, 0.5f, {10, 20}, {40, 60});
  EXPECT_FLOAT_EQ(bar.x, 40 + 50 + 10);
  EXPECT_FLOAT_EQ(bar.y, 60 + 125 + 20);
  EXPECT_FLOAT_EQ(bar.width, 150);
  // The height stays 32 at zoom 0.5, while the width follows the zoom: 300 × 0.5 = 150.
  EXPECT_FLOAT_EQ(bar.height, 32);
  EXPECT_FLOAT_EQ(volume_bar_rect({{0, 0}, {100, 10}}, 1, {}, {}).width, 120);  // at least 120 wide

  // With the track from 200 to 300, the first drag starts at 280 and ends at 230, so it stays on
  // the track. The mute drag starts at the middle, 250, and ends at 180, 20 past the left end.
  // Both run level at half the bar's height.
  const VolumeTrack track{200, 300};
  EXPECT_EQ(track_drag(track, bar), (PostedDrag{280, bar.y + 16, -50, 0}));
  EXPECT_EQ(mute_drag(track, bar), (PostedDrag{250, bar.y + 16, -70, 0}));
}

TEST(VolumeDrags, FailuresOfTheWindowSteps) {
  ClassroomFixture f;
  scene::Id video;
  f.app.update(f.v().board, [&](scene::Board& b, scene::Board::Cx& cx) {
    video = b.insert_object(scene::ImageContent{}, "clip", 320, 180, scene::Vec2{100, 100}, cx);
  });
  f.d().draw();
  std::optional<native::LogicalRect> asked;
  // Records the rectangle it is asked to search, so the test can tell that the search really ran
  // before the failure.
  const TrackFinder none = [&](const native::WindowCapture&,
                               native::LogicalRect r) -> std::optional<VolumeTrack> {
    asked = r;
    return std::nullopt;
  };
  auto missing = drag_volume_track(f.app, f.handle, video, none, kVideoTrackMissing);
  ASSERT_FALSE(missing);
  EXPECT_EQ(missing.error(), kVideoTrackMissing);
  ASSERT_TRUE(asked);
  EXPECT_FLOAT_EQ(asked->height, 32);

  // A track found: the drag is posted as real input, which this offscreen platform refuses.
  const TrackFinder found = [](const native::WindowCapture&,
                               native::LogicalRect r) -> std::optional<VolumeTrack> {
    return VolumeTrack{r.x + 10, r.x + 90};
  };
  // The other message is passed here, yet the platform's error comes back: the caller's text is
  // used when the finder returns nothing, not for a failed post.
  auto posted = drag_volume_track(f.app, f.handle, video, found, kCoursewareTrackMissing);
  ASSERT_FALSE(posted);
  EXPECT_EQ(posted.error(), "Unsupported desktop platform");
  EXPECT_EQ(drag_volume_to_mute(f.app, f.handle, scene::Id::new_v4(), {1, 2}).error(),
            "object not found");

  // Running until parked lets the close finish before the handle is used again.
  f.app.close_window(f.handle);
  f.app.run_until_parked();
  EXPECT_EQ(drag_volume_track(f.app, f.handle, video, found, kVideoTrackMissing).error(),
            "window not found");
  EXPECT_EQ(drag_volume_to_mute(f.app, f.handle, video, {1, 2}).error(), "window not found");
}

// Joins a call with a made-up status and checks that the rows come back in the order the kinds
// were asked for.
TEST(DeviceRows, EachKindWithItsDevicesAndMissingSelection) {
  using call_session::DeviceKind;
  ClassroomFixture f;
  const struct {
    base::json::Json extra;
    bool camera_missing, mic_missing;
  } cases[] = {
      {{{"cameraSelectionMissing", true}, {"micSelectionMissing", true}}, true, true},
      {{{"micSelectionMissing", "yes"}}, false, false},  // not a boolean: not missing
      {base::json::Json::object(), false, false},
  };
  for (const auto& c : cases) {
    base::json::Json status = {
        {"phase", 2},
        {"cameraDevices", {{{"id", "c1"}, {"name", "USB 摄像头"}}}},
        {"micDevices", {{{"id", "m1"}, {"name", "内置麦克风"}}, {{"id", "m2"}, {"name", "耳机"}}}},
        {"speakerSelectionMissing", true}};
    // Lays the case's own fields over the common status, which reports a missing speaker selection
    // in every case.
    for (const auto& [k, v] : c.extra.items()) status[k] = v;
    f.join_call(status);
    const DeviceKind kinds[] = {DeviceKind::Microphone, DeviceKind::Speaker, DeviceKind::Camera};
    const auto rows = f.v().device_selector_rows(kinds, f.app);
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(rows[0].kind, DeviceKind::Microphone);
    EXPECT_EQ(rows[0].devices.size(), 2u);
    EXPECT_EQ(rows[0].selection_missing, c.mic_missing);
    EXPECT_FALSE(rows[1].selection_missing);  // the speaker never
    EXPECT_EQ(rows[2].devices.size(), 1u);
    EXPECT_EQ(rows[2].selection_missing, c.camera_missing);
  }
}

}  // namespace
}  // namespace classroom::testing
