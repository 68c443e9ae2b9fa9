/*
 * Drives the volume controls of a video and then of a courseware page with posted pointer input,
 * and compares the board's sound state with what the window shows. `run` starts `run_stage`, which
 * runs the two halves in order; the first hands its video to the second, which deletes it. Each
 * step posts input in one window update, pauses, and reads the result in a later one. A failed
 * condition throws and ends the stage before its closing line.
 */
#include "desktop/classroom_volume_check/volume_check.hpp"

#include <fmt/format.h>

#include <chrono>
#include <cmath>
#include <optional>
#include <string>
#include <utility>

#include "core/base/on_exit.hpp"
#include "core/base/uuid.hpp"
#include "desktop/check_support/fault_points.hpp"
#include "desktop/check_support/lines.hpp"
#include "desktop/classroom/volume_drags.hpp"
#include "desktop/classroom_volume_check/pace.hpp"
#include "desktop/classroom_volume_check/page_watch.hpp"
#include "desktop/classroom_volume_check/probe.hpp"
#include "desktop/classroom_volume_check/rules.hpp"
#include "desktop/native/capture.hpp"
#include "desktop/native/input_posting.hpp"
#include "desktop/native/web_page.hpp"
#include "desktop/native/window_handle.hpp"
#include "desktop/scene/check_probe.hpp"

namespace classroom_volume_check {

namespace {

using namespace std::chrono_literals;
using check_support::fail;
using check_support::require;
using check_support::require_equal;
using check_support::unwrap;
using Board = scene::Board;

// Six whole cycles of `Pace::pause`, between posting input and reading its effect.
constexpr std::chrono::milliseconds kSettleInput{360};
constexpr std::chrono::milliseconds kSoundTry{240};
// With 240 ms before each try, the page gets 4.8 s of sleeps to report its sound.
constexpr int kSoundTries = 20;
constexpr std::uint32_t kSoundElement = 6;
// How far left of the track's start the speaker is clicked, in logical pixels.
constexpr float kSpeakerLeft = 22;
// A width as shown in the window; it is divided by the zoom before it goes into an object's frame.
constexpr float kNarrowWidth = 200;

#ifdef PELU_VOLUME_TEST_VIDEO
constexpr const char* kTestVideo = PELU_VOLUME_TEST_VIDEO;
#else
constexpr const char* kTestVideo = "assets/video-test.mp4";
#endif
#ifdef PELU_VOLUME_TEST_COURSEWARE
constexpr const char* kTestCourseware = PELU_VOLUME_TEST_COURSEWARE;
#else
constexpr const char* kTestCourseware = "assets/courseware-test";
#endif

// One check's view of the board, its pace and its window.
struct Stage {
  // Holds references to the application and the waits, so both must outlive the stage.
  Pace pace;
  gui::Entity<Board> board;

  const Board& b() { return pace.app.read(board); }
  template <class F>
  decltype(auto) on_board(F&& f) {
    return pace.app.update(board, [&](Board& bd, Board::Cx& cx) {
      // Runs when the scope ends, after `f` has made its changes, so that observers of the board
      // are told on every way out.
      base::OnExit notify{[&] { cx.notify(); }};
      return f(bd, cx);
    });
  }
};

SoundState video_state(const Board& b, const scene::Id& video) {
  const auto& videos = b.embedded().videos;
  const auto it = videos.find(video);
  // A video without a player entry fails the check here instead of reading as some default sound.
  if (it == videos.end()) fail(std::string(check_support::kNoneUnwrapped));
  return video_sound(it->second.state);
}

std::optional<SoundState> courseware_state(const Board& b, const scene::Id& courseware) {
  const auto& hosts = b.embedded().page_hosts;
  const auto it = hosts.find(courseware);
  // None covers both a missing host and a host that has no page yet; callers that need a value
  // unwrap it.
  if (it == hosts.end() || !it->second.page) return std::nullopt;
  return SoundState{it->second.muted, it->second.volume};
}

native::LogicalRect strip_of(const Board& b, const scene::Id& id) {
  return unwrap(bar_strip(b, id));
}

// The track now shown in the object's strip, from a fresh capture of the window.
std::optional<VolumeTrack> probe(gui::Window& w, const Board& b, const scene::Id& id) {
  // Three outcomes stay apart: a missing capture or a refused read fails the check, while a strip
  // without a knob returns none, which the narrow-window step expects.
  const auto capture = native::capture_window_image(w);
  if (!capture) fail("window capture");
  auto track = find_track(*capture, strip_of(b, id));
  if (!track) fail(track.error());
  return *track;
}

// A drag of zero length serves as a click, as the speaker step uses it.
void post(gui::Window& w, float x, float y, float dx, float dy) {
  if (auto refused = native::post_drag(native::window_native_handle(w), x, y, dx, dy))
    fail(*refused);
}

// Probes the strip and drags from 80 % to 30 % of the track, in one update of the window (not of
// its root view: the capture draws the window, which reads that view); the full-volume track.
VolumeTrack drag_track(Stage& s, const scene::Id& id, std::string_view missing) {
  VolumeTrack found;
  s.pace.in_window([&](gui::Window& w, gui::App&) {
    const auto track = probe(w, s.b(), id);
    if (!track) fail(std::string(missing));
    found = *track;
    // The drag is worked out from the track just measured, so its start fits the knob's present
    // place.
    const classroom::PostedDrag d = classroom::track_drag(found, strip_of(s.b(), id));
    post(w, d.x, d.y, d.dx, d.dy);
  });
  return found;
}

// From the track's middle to 20 px left of its start.
void drag_past_start(Stage& s, const scene::Id& id, VolumeTrack track) {
  s.pace.in_window([&](gui::Window& w, gui::App&) {
    const classroom::PostedDrag d = classroom::mute_drag(track, strip_of(s.b(), id));
    post(w, d.x, d.y, d.dx, d.dy);
  });
}

scene::Id insert_test_video(Board& b, Board::Cx& cx) {
  // With the pen active, a knob drag that reached the board could draw; the object count taken in
  // `video_half` is there to show that.
  b.model.set_tool(scene::Tool::Pen);
  // The ids are copied first because deleting changes the list being walked; the windows below are
  // handled the same way.
  std::vector<scene::Id> objects;
  for (const scene::SceneObject& o : b.model.doc.objects) objects.push_back(o.id);
  for (const scene::Id& id : objects) b.delete_object(id, cx);
  std::vector<scene::Id> windows;
  for (const scene::SceneWindow& w : b.model.doc.windows) windows.push_back(w.id);
  for (const scene::Id& id : windows) b.close_window(id, cx);
  b.media().insert_video(b, kTestVideo, cx);
  // The newest video object is the one just placed; none when the board refused it.
  const scene::SceneObject* placed = nullptr;
  // No break: the last video in the list wins.
  for (const scene::SceneObject& o : b.model.doc.objects)
    if (o.as<scene::VideoContent>()) placed = &o;
  if (!placed) fail("the test video was not put on the board: " + b.notice);
  return placed->id;
}

scene::Id insert_test_courseware(Board& b, const scene::Id& video, Board::Cx& cx) {
  b.delete_object(video, cx);
  const float zoom = b.model.zoom;
  const scene::Vec2 pan = b.model.pan;
  // Undoes pan and zoom so that the window appears at 280, 40 with size 512 by 384 at any view. At
  // zoom 2 and pan x 80, the board x is 100 and the width 256.
  const scene::Id id = b.model.doc.insert_object(
      scene::WebContent{"index.html", scene::CoursewarePackage{kTestCourseware, false},
                        base::Uuid::new_v4()},
      "课件", scene::make_rect((280 - pan.x) / zoom, (40 - pan.y) / zoom, 512 / zoom, 384 / zoom),
      std::nullopt);
  // The insert went straight into the document, so the board has to be told separately.
  b.objects_changed(cx);
  return id;
}

// Clicks the page's sound element, then asks the page for its state until it plays.
gui::Task<base::json::Json> wait_for_page_sound(Stage& s, const scene::Id& courseware,
                                                PageHeard& heard) {
  s.pace.in_window([&](gui::Window&, gui::App&) {
    scene::CheckProbe::click_page_element(s.b(), courseware, kSoundElement);
  });
  for (int n = 0; n < kSoundTries; ++n) {
    // Each round sleeps, reads, then asks, so a request is answered at the earliest in the next
    // round. The last request's answer is never read.
    co_await s.pace.pause(kSoundTry);
    // Taking the state empties the record: a report that is not yet playing is dropped, and the
    // next round waits for a newer one.
    if (auto state = heard.take_state(); state && page_playing(*state)) co_return *state;
    s.pace.in_window([&](gui::Window&, gui::App&) {
      s.on_board([&](Board& b, Board::Cx&) {
        b.media().post_courseware_message(courseware, {{"type", "read"}, {"id", n}});
      });
    });
  }
  fail("the courseware page did not play its sound");
}

gui::Task<scene::Id> video_half(Stage& s) {
  scene::Id video;
  s.pace.in_window([&](gui::Window&, gui::App&) { video = s.on_board(insert_test_video); });
  co_await s.pace.wait_until("the video did not load", [&](gui::Window&, gui::App&) {
    const auto& videos = s.b().embedded().videos;
    const auto it = videos.find(video);
    return it != videos.end() && it->second.state.ready;
  });
  // Counted before the drag, for the comparison after it.
  std::size_t objects_before = 0;
  s.pace.in_window(
      [&](gui::Window&, gui::App&) { objects_before = s.b().model.doc.objects.size(); });
  s.pace.in_window([&](gui::Window&, gui::App&) {
    // At full volume the knob stands at the track's end, so the track measured next spans 0 to 100
    // % and can serve as the scale for later knob positions.
    require_equal(video_state(s.b(), video), SoundState{false, 100}, "a video starts at full");
  });
  const VolumeTrack full = drag_track(s, video, classroom::kVideoTrackMissing);
  // Also catches a track whose fill was not found, since its start and end are then equal.
  require(full.end - full.start > 30,
          fmt::format("the track has room: {}..{}", full.start, full.end));
  co_await s.pace.pause(kSettleInput);
  SoundState dragged;
  s.pace.in_window([&](gui::Window&, gui::App&) {
    // Kept beyond this step: the knob's place and the level after muting are both compared with
    // this reading.
    dragged = video_state(s.b(), video);
    if (auto wrong = dragged_to_30(dragged, kVideoDraggedTo30)) fail(*wrong);
  });
  s.pace.in_window([&](gui::Window& w, gui::App&) {
    require(s.b().model.doc.objects.size() == objects_before, "dragging the knob draws nothing");
    save_shot(w, "volume-video");
    const auto knob = probe(w, s.b(), video);
    // Uses the level really reached, not 30. On a 200 px track a level of 32 stands 4 px from the
    // place of 30, beyond the tolerance of 2, though the drag rule accepts it.
    require(knob && knob_at_level(knob->end, dragged.level, full.start, full.end),
            fmt::format("the knob shows at {}%: at {}, track {}..{}", unsigned{dragged.level},
                        knob ? knob->end : -1.0f, full.start, full.end));
    // Clicks the speaker at the strip's half height, left of the track.
    post(w, full.start - kSpeakerLeft, strip_of(s.b(), video).y + kStripHeight / 2, 0, 0);
  });
  co_await s.pace.pause(kSettleInput);
  s.pace.in_window([&](gui::Window& w, gui::App&) {
    // Muting must set the flag alone; the level stays what the drag left.
    require(video_state(s.b(), video) == SoundState{true, dragged.level},
            "the speaker mutes and keeps the level");
    save_shot(w, "volume-video-muted");
    const auto knob = probe(w, s.b(), video);
    // While muted the knob is drawn at the start although the stored level is not 0.
    require(knob && std::abs(knob->end - full.start) <= kKnobTolerance,
            fmt::format("a muted video shows its knob at the start: at {}, track from {}",
                        knob ? knob->end : -1.0f, full.start));
    s.on_board([&](Board& b, Board::Cx& cx) {
      scene::SceneObject* o = b.model.doc.objects.find_mut(video);
      if (!o) fail(std::string(check_support::kNoneUnwrapped));
      // Changes the frame directly, in board units: at zoom 2 the width becomes 100 and still
      // shows as 200.
      o->frame.size.x = kNarrowWidth / b.model.zoom;
      b.objects_changed(cx);
    });
  });
  co_await s.pace.pause(kSettleInput);
  s.pace.in_window([&](gui::Window& w, gui::App&) {
    save_shot(w, "volume-video-narrow");
    // Passes only when the strip's middle row has no light pixel between its margins.
    require(!probe(w, s.b(), video), "a narrow video window leaves the track out");
  });
  co_return video;
}

gui::Task<void> courseware_half(Stage& s, scene::Id video) {
  // Set before the page is inserted, and needed by the clicks in `wait_for_page_sound`.
  native::set_courseware_check_active();
  // Test pages take the click probe only until this half is over, whatever ends it.
  base::OnExit probe_off{[] { native::clear_courseware_check_active(); }};
  scene::Id courseware;
  s.pace.in_window([&](gui::Window&, gui::App&) {
    courseware =
        s.on_board([&](Board& b, Board::Cx& cx) { return insert_test_courseware(b, video, cx); });
  });
  // The entity owns the subscription and is held to the end of this half; `heard` alone would keep
  // the record but receive nothing new.
  const gui::Entity<PageWatch> watch = watch_page_events(s.pace.app, s.board);
  const std::shared_ptr<PageHeard> heard = s.pace.app.read(watch).heard;
  co_await s.pace.wait_until("the courseware did not load", [&](gui::Window&, gui::App&) {
    const auto& hosts = s.b().embedded().page_hosts;
    const auto it = hosts.find(courseware);
    // A host may exist before its page is ready, so both are tested.
    return it != hosts.end() && it->second.status.ready;
  });
  s.pace.in_window([&](gui::Window&, gui::App&) {
    require(courseware_state(s.b(), courseware) == SoundState{false, 100},
            "a courseware starts at full");
  });
  const VolumeTrack track = drag_track(s, courseware, classroom::kCoursewareTrackMissing);
  co_await s.pace.pause(kSettleInput);
  s.pace.in_window([&](gui::Window& w, gui::App&) {
    const SoundState state = unwrap(courseware_state(s.b(), courseware));
    if (auto wrong = dragged_to_30(state, kCoursewareDraggedTo30)) fail(*wrong);
    save_shot(w, "volume-courseware");
  });
  // Reuses the track measured at full volume, because after the first drag a new probe would end
  // at the lowered knob.
  drag_past_start(s, courseware, track);
  co_await s.pace.pause(kSettleInput);
  s.pace.in_window([&](gui::Window&, gui::App&) {
    // Unlike the speaker, this drag leaves the mute flag off and brings the level to 0.
    require(courseware_state(s.b(), courseware) == SoundState{false, 0},
            "a drag past the start silences the courseware");
  });
  const base::json::Json playing =
      co_await s.pace.start([&] { return wait_for_page_sound(s, courseware, *heard); });
  // The page must report volume 0 while it plays; silence from a page that never started would
  // prove nothing.
  require(page_silent(playing),
          "the page's own sound plays at this side's level: " + playing.dump());
  // Taken before the reload, so that earlier connects do not count: from 1, the wait needs 2.
  const std::int32_t connects_before = heard->connects;
  s.pace.in_window([&](gui::Window&, gui::App&) {
    s.on_board([&](Board& b, Board::Cx& cx) {
      // With the fault point on, the reload is skipped and the wait below has no new connect to
      // find.
      if (!PELU_FAULT("reloaded_page_never_connects"))
        b.media().reload_courseware_page(courseware, cx);
    });
  });
  co_await s.pace.wait_until(
      "the reloaded courseware did not connect",
      [&](gui::Window&, gui::App&) { return heard->connects > connects_before; });
  // The reloaded page has to be clicked again, and must report level 0 without another drag.
  const base::json::Json reloaded =
      co_await s.pace.start([&] { return wait_for_page_sound(s, courseware, *heard); });
  require(page_silent(reloaded), "a reloaded page plays at this side's level: " + reloaded.dump());
  // Ends the click probe before the page is deleted; the guard above repeats the call at scope end
  // and covers the failing paths.
  native::clear_courseware_check_active();
  s.pace.in_window([&](gui::Window&, gui::App&) {
    s.on_board([&](Board& b, Board::Cx& cx) { b.delete_object(courseware, cx); });
  });
}

gui::Task<void> run_stage(gui::App& app, gui::AnyWindowHandle window,
                          gui::Entity<classroom::ClassroomView> view, check_support::Waits& waits) {
  Pace pace{app, window, waits};
  std::optional<gui::Entity<Board>> board;
  // The board handle is read inside an update and passed out through the optional, which starts
  // empty.
  pace.in_window([&](gui::Window&, gui::App& a) { board = a.read(view).board; });
  Stage s{pace, std::move(unwrap(board))};
  // Both halves refer to `s` in this coroutine's frame, so each is awaited before the frame can
  // end.
  const scene::Id video = co_await s.pace.start([&] { return video_half(s); });
  co_await s.pace.start([&] { return courseware_half(s, video); });
  // Reached only when neither half has thrown.
  check_support::write_line(std::string(kVolumeLine));
  // For the bench: the stage ends here.
  waits.mark("volume stage ends");
}

}  // namespace

gui::Task<void> run(gui::App& app, gui::AnyWindowHandle window,
                    gui::Entity<classroom::ClassroomView> view, check_support::Waits& waits) {
  // `app` and `waits` are captured by reference and must outlive the task. The window and view are
  // copied into the parameters of `run_stage`, whose frame keeps them across its waits.
  return app.foreground().spawn(
      [&app, window, view, &waits] { return run_stage(app, window, view, waits); });
}

}  // namespace classroom_volume_check
