/*
 * Drives the check as a polled state machine on a live board. Each call of step runs the case for
 * the current stage: it returns false to be asked again while something is still pending, or
 * breaks to move on. Stages hand results to later ones through the members, such as the two ids,
 * the frame baseline and the remembered position, so their order matters. The waits measure from
 * the last restart_clock, and a failed requirement ends the run on the spot.
 */
#include "desktop/scene/video_checks/video_smoke.hpp"

#include <cmath>
#include <cstdlib>
#include <string>
#include <utility>

#include <fmt/format.h>

#include "desktop/check_support/lines.hpp"
#include "desktop/check_support/waits.hpp"
#include "desktop/scene/checks/bare_board.hpp"

namespace scene::video_checks {

namespace {

using check_support::fail;
using check_support::require;
using check_support::require_equal;
using check_support::unwrap;
using video::VideoCommand;
using namespace std::chrono_literals;

// Fails the check when the id has no entry, so callers use the result untested.
const embedded::VideoPlayer& video_of(const Board& b, const Id& id) {
  const auto& videos = b.embedded().videos;
  const auto found = videos.find(id);
  if (found == videos.end()) fail("no player entry for video " + id.to_string());
  return found->second;
}

std::optional<std::uint64_t> image_id(const gui::Image& image) {
  if (!image) return std::nullopt;
  return image->id();
}

// The volume in whole percent, halves away from zero, as the board shows it.
std::uint32_t volume_percent(double volume) {
  // NaN is replaced first, because clamp would let it through and casting it to an integer is
  // undefined. 0.4 gives 40, and 0.125 gives 12.5, which rounds to 13.
  const double clamped = std::clamp(std::isnan(volume) ? 0.0 : volume, 0.0, 1.0);
  return static_cast<std::uint32_t>(std::clamp(std::round(clamped * 100), 0.0, 255.0));
}

// Lets one comparison cover both videos: the mute and percent are the second's, the volume is the
// first's.
struct SoundTriple {
  bool muted;
  std::uint32_t percent;
  double first_volume;
  friend bool operator==(const SoundTriple&, const SoundTriple&) = default;
  friend std::ostream& operator<<(std::ostream& out, const SoundTriple& t) {
    return out << "(" << t.muted << ", " << t.percent << ", " << t.first_volume << ")";
  }
};

}  // namespace

std::filesystem::path test_video_path() {
  if (const char* path = std::getenv("WEXA_VIDEO_TEST_PATH")) return path;
#ifdef PELU_VIDEO_TEST_DEFAULT
  return PELU_VIDEO_TEST_DEFAULT;
#else
  return {};
#endif
}

bool VideoSmoke::waited(Board::Cx& cx, std::chrono::milliseconds ms) const {
  return std::chrono::duration_cast<std::chrono::milliseconds>(cx.foreground().now() -
                                                               step_started_) >= ms;
}

void VideoSmoke::restart_clock(Board::Cx& cx) {
  step_started_ = cx.foreground().now();
}

// A stage that returns false runs again from its top, so anything that changes the board must come
// after its waiting tests.
bool VideoSmoke::step(Board& b, Board::Cx& cx) {
  switch (stage_) {
    case 0: {
      b.media().insert_video(b, path_, cx);
      // The insert leaves the new object picked, which is how its id is learned.
      first_ = unwrap(b.model.picked);
      require(!cx.app().read(media_).call.has_value(), "file playback must not create RTC");
      break;
    }
    case 1: {
      const auto& v = video_of(b, first_);
      // Tested before readiness, so a load error ends the check with its own sentence instead of
      // running into the time limit.
      if (!v.state.error.empty()) fail(v.state.error);
      if (!v.state.ready || v.frames_read < 1) return false;
      require(!v.state.playing, "insert must not autoplay");
      require(v.state.duration > 5.0, "assertion failed: the test video is longer than 5 s");
      require(v.state.width <= 1280 && v.state.height <= 1280,
              "assertion failed: frames are at most 1280 pixels on their longer side");
      if (std::getenv("WEXA_VIDEO_EXPECT_PORTRAIT"))
        require(v.state.height > v.state.width, "portrait transform ignored");
      b.media().control_video(b, first_, VideoCommand::Mute, 1.0, cx);
      b.media().control_video(b, first_, VideoCommand::Play, 0, cx);
      // Baseline for stage 2, which wants ten more frames and a different image than these.
      frames_at_play_ = video_of(b, first_).frames_read;
      image_at_play_ = image_id(video_of(b, first_).image);
      restart_clock(cx);
      break;
    }
    case 2: {
      const auto& v = video_of(b, first_);
      // Time and frame count must both be reached, so a slow machine only polls longer. Asking for
      // 0.5 s of movement after 1.2 s leaves room for playback to start.
      if (!waited(cx, 1200ms) || v.frames_read < frames_at_play_ + 10) return false;
      require(v.state.position > 0.5, "assertion failed: the playing video moved on");
      const auto now = image_id(v.image);
      require(now.has_value() && image_at_play_.has_value(),
              "assertion failed: the playing video shows frames");
      check_support::require_unequal(*now, *image_at_play_, "a playing video shows new frames");
      b.media().control_video(b, first_, VideoCommand::Pause, 0, cx);
      restart_clock(cx);
      break;
    }
    case 3: {
      if (!waited(cx, 300ms)) return false;
      // Sampled 300 ms after the pause, so that a late position update is not taken for movement
      // in stage 4.
      paused_at_ = video_of(b, first_).state.position;
      restart_clock(cx);
      break;
    }
    case 4: {
      if (!waited(cx, 600ms)) return false;
      const auto& v = video_of(b, first_);
      // Had it kept playing at normal speed, the position would have moved by about 0.6 s, well
      // past this tolerance.
      require(std::fabs(v.state.position - paused_at_) < 0.1,
              "assertion failed: a paused video keeps its position");
      require(v.image != nullptr, "assertion failed: a paused video keeps its frame");
      b.media().insert_video(b, path_, cx);
      second_ = unwrap(b.model.picked);
      check_support::require_unequal(second_, first_, "a second insert is a second object");
      break;
    }
    case 5: {
      if (!video_of(b, second_).state.ready) return false;
      // The first video was muted in stage 1 but its volume was left alone, so stage 6 can tell
      // whether this 40 percent reached it.
      b.media().set_video_sound(second_, true, 40, cx);
      b.media().control_video(b, second_, VideoCommand::Seek, 4.0, cx);
      restart_clock(cx);
      break;
    }
    case 6: {
      // The seek is polled until it lands within 0.15 s of the target; one that never lands shows
      // up as the timeout, not as a failed requirement.
      const auto& two = video_of(b, second_);
      if (!waited(cx, 400ms) || two.state.seeking || std::fabs(two.state.position - 4.0) > 0.15)
        return false;
      const auto& one = video_of(b, first_);
      require(std::fabs(one.state.position - paused_at_) < 0.1, "instances share playback state");
      require_equal(
          SoundTriple{two.state.muted, volume_percent(two.state.volume), one.state.volume},
          SoundTriple{true, 40, 1.0}, "instances share their volume");
      b.model.set_tool(Tool::Pen);
      // The stroke starts 40 units inside the video's top-left corner so that it attaches to it,
      // and it is then expected as the last object in the list.
      const Vec2 at = unwrap(b.model.doc.get(second_))->frame.position;
      b.model.pointer_down(at.x + 40, at.y + 40);
      b.model.pointer_move(at.x + 120, at.y + 70);
      b.finish_gesture(cx);
      require(!b.model.doc.objects.empty(), "the board lost its objects");
      const SceneObject& top = b.model.doc.objects[b.model.doc.objects.size() - 1];
      require(top.attachment.has_value(), "assertion failed: the stroke is attached");
      require_equal(top.attachment->parent, second_, "the stroke belongs to the video");
      b.model.picked = second_;
      // The second video is scaled and left playing before its deletion, so the undo has a
      // changed, running video to bring back paused.
      b.scale_selection(1.15f, cx);
      b.media().control_video(b, second_, VideoCommand::Play, 0, cx);
      restart_clock(cx);
      break;
    }
    case 7: {
      if (!waited(cx, 500ms)) return false;
      // From here the member holds the second video's position, read just before the delete; stage
      // 8 compares the restored player with it.
      paused_at_ = video_of(b, second_).state.position;
      b.model.picked = second_;
      b.commit_pending_erase(cx);
      require(!b.embedded().videos.contains(second_), "deleted player retained");
      // Of three objects the video and its attached stroke go, leaving the first video.
      require_equal(b.model.doc.objects.size(), std::size_t{1}, "the delete took the stroke too");
      b.undo_redo(false, cx);
      require(b.embedded().videos.contains(second_),
              "assertion failed: undo gives the video a player");
      break;
    }
    case 8: {
      // The restored player loads anew, so readiness, the old position within 0.2 s and a frame
      // are all waited for.
      const auto& two = video_of(b, second_);
      if (!two.state.ready || two.state.seeking ||
          std::fabs(two.state.position - paused_at_) > 0.2 || !two.image)
        return false;
      require(!two.state.playing, "undo auto-played video");
      require_equal(b.model.doc.objects.size(), std::size_t{3}, "undo restores both objects");
      finish(b, cx);
      restart_clock(cx);
      break;
    }
    // Returns before the stage counter moves. The fixed true values hold because a failed
    // requirement would have ended the run earlier.
    default: {
      if (!waited(cx, 500ms)) return false;
      check_support::write_line(fmt::format(
          "VIDEO_OBJECT_SMOKE_OK paints={} independent_instances=true paused_frame=true "
          "seek=true own_volume=true annotations=true delete_releases=true "
          "undo_restores_paused=true pause_all=true pending_load_release=true",
          b.counts().movie_paints));
      return true;
    }
  }
  // Reached only by a break, that is, when the stage has done its work.
  ++stage_;
  cx.notify();
  return false;
}

// Stage 8's own steps: one playing at a time, stop all, a refused path, a player let go while
// it loads, and every player released by the deletes.
void VideoSmoke::finish(Board& b, Board::Cx& cx) {
  b.media().control_video(b, second_, VideoCommand::Mute, 1.0, cx);
  // The second plays first, so that starting the first has something to pause. The state is read
  // right after the command, without a polling stage, so the pause must show in the board's entry
  // at once.
  b.media().control_video(b, second_, VideoCommand::Play, 0, cx);
  b.media().control_video(b, first_, VideoCommand::Play, 0, cx);
  require(!video_of(b, second_).state.playing, "two materials playing concurrently");
  b.media().suspend_media(cx);
  for (const auto& [id, v] : b.embedded().videos)
    require(!v.state.playing, "assertion failed: every video's state.playing is false");
  // The same path with another extension stands for a file that is not there; the count stays at
  // two videos and one stroke.
  std::filesystem::path missing = path_;
  missing.replace_extension("missing");
  b.media().insert_video(b, missing, cx);
  require_equal(b.model.doc.objects.size(), std::size_t{3}, "invalid path changed board");
  require(b.counts().movie_paints > 20, "assertion failed: more than 20 video paints");
  {
    // The player lives only to the end of this block, where its destructor closes it.
    auto player = video::open_player(path_.string(), 0.0);
    if (!player) fail(player.error());
  }  // closed at once, before it has loaded anything
  // The erase acts on the picked object, so each video is picked just before it.
  b.model.picked = first_;
  b.commit_pending_erase(cx);
  b.model.picked = second_;
  b.commit_pending_erase(cx);
  require(b.embedded().videos.empty(), "assertion failed: no player is left");
}

gui::AnyView start_video_smoke(gui::Window& window, gui::App& app, check_support::Ending end) {
  const auto [media, board] = checks::new_bare_board(app);
  check_support::start_check(
      app, std::move(end),
      [&app, handle = window.handle(), board,
       media](check_support::Waits& waits) -> gui::Task<void> {
        // The check lives in the coroutine's frame, so the lambdas below may refer to it while
        // run_steps is awaited.
        VideoSmoke smoke(test_video_path(), media, app.foreground().now());
        co_await check_support::run_steps(
            app, handle, waits,
            {kVideoSmokeLimit, 60ms,
             [&] { return fmt::format("video smoke timeout at {}", smoke.stage()); }},
            check_support::entity_step(board,
                                       [&](Board& b, Board::Cx& cx) { return smoke.step(b, cx); }));
      });
  return gui::AnyView(board);
}

}  // namespace scene::video_checks
