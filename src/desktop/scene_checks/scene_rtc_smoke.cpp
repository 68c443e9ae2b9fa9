/*
 * Drives a live call through a chain of stages: join, open windows, close and resize, remove
 * everything, leave, confirm the end. A coroutine calls step on every tick, and each stage sets
 * step_ itself once its conditions hold. The stages hand on frame and audio marks, so that a later
 * one can show the counts grew after the board was changed. A CheckFailure is held back until the
 * call has been left or the wait for that has run out.
 */
#include "desktop/scene_checks/scene_rtc_smoke.hpp"

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <fmt/format.h>

#include "desktop/call_session/status_keys.hpp"
#include "desktop/check_support/fault_points.hpp"
#include "desktop/check_support/lines.hpp"
#include "desktop/check_support/waits.hpp"
#include "desktop/native/window_handle.hpp"
#include "desktop/scene/checks/bare_board.hpp"
#include "desktop/scene/video_checks/video_smoke.hpp"
#include "desktop/scene_checks/first_remote_peer.hpp"

namespace scene_checks {

namespace {

using call_session::MediaSession;
using check_support::fail;
using check_support::require;
using check_support::require_equal;
using scene::Board;
using scene::video::VideoCommand;
using namespace std::chrono_literals;

constexpr scene::Vec2 kFirstRemoteAt{50, 50};
constexpr scene::Vec2 kSecondRemoteAt{420, 50};
constexpr scene::Vec2 kLocalAt{50, 290};
// Movie paints that close_and_resize wants to see; its 3 s dwell runs from the opening of the
// windows, at the same time as these paints and not after them.
constexpr std::uint64_t kPaintedBeforeDwell = 10;
// How far to the left the second window's bottom-right corner is dragged.
constexpr float kCornerDrag = 120;

// The status's decoded audio count, 0 where it is missing or no count.
std::uint64_t decoded_audio(const MediaSession& m) {
  return call_session::unsigned_key(m.status, "decodedAudioFrames").value_or(0);
}

// The count, when the status holds one above `mark`.
bool audio_grew(const MediaSession& m, std::uint64_t mark) {
  // The comparison is strict and a missing count is no growth, so a status that loses the key
  // cannot pass even with a mark of 0.
  const auto now = call_session::unsigned_key(m.status, "decodedAudioFrames");
  return now && *now > mark;
}

std::string json_text(const MediaSession& m, const char* key) {
  const auto* value = call_session::member(m.status, key);
  return value ? value->dump() : "null";
}

bool holds_frame(const MediaSession& m, const std::string& room, const std::string& user) {
  return m.frames.contains(call_session::FrameKey{room, user});
}

// The call source a window shows.
std::pair<std::string, std::string> window_source(const scene::SceneWindow& w) {
  // A window without these keys gives empty strings, which close_and_resize looks up like any
  // other source.
  const auto* room = call_session::text_key(w.content, "roomKey");
  const auto* user = call_session::text_key(w.content, "userId");
  return {room ? *room : std::string(), user ? *user : std::string()};
}

}  // namespace

const MediaSession& SceneRtcSmoke::session(Board::Cx& cx) const {
  return cx.app().read(media_);
}

bool SceneRtcSmoke::dwelt(Board::Cx& cx, std::chrono::milliseconds ms) const {
  // step_started_ is set anew on entering steps 2, 3 and 4, so a dwell counts from the last change
  // to the board and not from the start of the check.
  return cx.foreground().now() - step_started_ >= ms;
}

// The stages return false both while they wait and when they have moved on, so the next one starts
// on a later call. Only left can return true.
bool SceneRtcSmoke::step(Board& b, Board::Cx& cx) {
  switch (step_) {
    case 0:
      return join(cx);
    case 1:
      return open_windows(b, cx);
    case 2:
      return close_and_resize(b, cx);
    case 3:
      return remove_all(b, cx);
    case 4:
      return leave(cx);
    default:
      return left(cx);
  }
}

bool SceneRtcSmoke::join(Board::Cx& cx) {
  auto joined = media_.update(cx.app(), [&](MediaSession& m, MediaSession::Cx& mcx) {
    return m.join_named_room(kSceneRtcCallId, true, window_, mcx);
  });
  if (!joined) fail("TRTC credentials/join: " + base::json::Json(joined.error()).dump());
  // From here on leave_if_joined has a call to leave, whatever fails later.
  joined_ = true;
  step_ = 1;
  return false;
}

bool SceneRtcSmoke::open_windows(Board& b, Board::Cx& cx) {
  const MediaSession& m = session(cx);
  // Looked at on every tick of the wait, so a reported error ends the check at once and not at the
  // time limit.
  if (const auto* error = call_session::member(m.status, "error"); error && !error->is_null())
    fail("RTC error: " + error->dump());
  std::vector<CallStream> streams;
  for (const auto& [room, user] : m.remote_users()) streams.push_back({room, user});
  const auto remote = first_remote_peer(std::move(streams), m.user_id, m);
  if (!remote) return false;
  const scene::CallSource other{remote->stream, remote->user_id};
  const scene::CallSource own{m.room, m.user_id};
  b.open_window(other, kFirstRemoteAt, cx);
  // Both remote windows show the same source, so closing one tests that the other and the call go
  // on. Only this id is kept, because this is the window resized later.
  second_ = b.open_window(other, kSecondRemoteAt, cx);
  b.open_window(own, kLocalAt, cx);
  b.media().insert_video(b, video_, cx);
  step_ = 2;
  step_started_ = cx.foreground().now();
  return false;
}

bool SceneRtcSmoke::close_and_resize(Board& b, Board::Cx& cx) {
  const auto& videos = b.embedded().videos;
  if (!videos.empty()) {
    const auto& [id, player] = *videos.begin();
    // Runs on each tick of this stage, so Play is repeated until the player reports that it is
    // playing.
    if (player.state.ready && !player.state.playing) {
      // Copied because id refers into the board's own video map, and the board is passed to the
      // calls below.
      const scene::Id video = id;
      b.media().control_video(b, video, VideoCommand::Volume, 1.0, cx);
      b.media().control_video(b, video, VideoCommand::Play, 0.0, cx);
    }
  }
  if (b.counts().movie_paints < kPaintedBeforeDwell || !dwelt(cx, 3s)) return false;
  const MediaSession& m = session(cx);
  if (call_session::unsigned_key(m.status, "rxAudio").value_or(0) == 0) return false;
  for (const scene::SceneWindow& w : b.model.doc.windows) {
    const auto [room, user] = window_source(w);
    // Each window, the own camera's included, must have a held frame before any is closed.
    if (!holds_frame(m, room, user)) return false;
  }
  // Marks are taken before the close, so that remove_all measures only what arrives after it.
  frames_mark_ = m.ui_frames;
  audio_mark_ = decoded_audio(m);
  b.close_window(b.model.doc.windows.front().id, cx);
  // With this fault on, the call is left here, which the phase check in remove_all must then
  // notice.
  if (PELU_FAULT("scene-rtc-delete-view-hangs-up")) {
    media_.update(cx.app(),
                  [](MediaSession& s, MediaSession::Cx& mcx) { s.leave(__FILE__, __LINE__, mcx); });
  }
  // Looked up only after the close, because removing a window can invalidate pointers into the
  // list.
  const scene::SceneWindow* second = nullptr;
  for (const scene::SceneWindow& w : b.model.doc.windows)
    if (w.id == *second_) second = &w;
  require(second != nullptr,
          "assertion failed: b.model.doc.windows.iter().any(|w| w.id == second)");
  const scene::Rect r = b.model.window_rect(second->frame);
  const float x = r.right();
  const float y = r.bottom();
  b.model.begin_window_drag(*second_, x, y, {true, 1, 1});
  // Only x changes: a corner at 600 moves to 480 and the height is left alone.
  b.model.pointer_move(x - kCornerDrag, y);
  b.finish_gesture(cx);
  step_ = 3;
  step_started_ = cx.foreground().now();
  return false;
}

bool SceneRtcSmoke::remove_all(Board& b, Board::Cx& cx) {
  require_equal(session(cx).phase(), std::uint64_t{call_session::kPhaseInRoom},
                "deleting view ended call");
  // More than 10 new frames are needed: with a mark of 200, 211 is the first count that passes.
  if (!dwelt(cx, 3s) || session(cx).ui_frames <= frames_mark_ + 10) return false;
  b.model.doc.windows.clear();
  // The ids are collected first because remove_object changes the list they come from.
  std::vector<scene::Id> ids;
  for (const scene::SceneObject& o : b.model.doc.objects) ids.push_back(o.id);
  for (const scene::Id& id : ids) b.model.doc.remove_object(id);
  const MediaSession& m = session(cx);
  require(audio_grew(m, audio_mark_), "audio stopped after deleting one view");
  audio_mark_ = decoded_audio(m);
  frames_mark_ = m.ui_frames;
  // The model was edited directly, so the board is told here; the check below needs its video
  // players gone by the time this returns.
  b.objects_changed(cx);
  require(b.embedded().videos.empty(), "assertion failed: b.videos.is_empty()");
  step_ = 4;
  step_started_ = cx.foreground().now();
  return false;
}

bool SceneRtcSmoke::leave(Board::Cx& cx) {
  require_equal(session(cx).phase(), std::uint64_t{call_session::kPhaseInRoom},
                "no objects must not hang up");
  if (!dwelt(cx, 2s) || session(cx).ui_frames <= frames_mark_ + 5) return false;
  const MediaSession& m = session(cx);
  require(audio_grew(m, audio_mark_), "audio stopped after deleting all views");
  // Written before the leave, while the session's numbers still describe the running call.
  check_support::write_line(
      fmt::format("LIVE_OBJECTS_OK frames={} duplicate_views=true movie_concurrent=true "
                  "delete_all_keeps_call=true decoded_audio_frames={}",
                  m.ui_frames, json_text(m, "decodedAudioFrames")));
  media_.update(cx.app(),
                [](MediaSession& s, MediaSession::Cx& mcx) { s.leave(__FILE__, __LINE__, mcx); });
  // Cleared so that neither the failure path nor the guard asks to leave a second time.
  joined_ = false;
  step_ = 5;
  return false;
}

bool SceneRtcSmoke::left(Board::Cx& cx) {
  const MediaSession& m = session(cx);
  // A status without a phase counts as ended, as it does in call_ended.
  if (call_session::unsigned_key(m.status, "phase").value_or(0) > 0) return false;
  require(m.frames.empty(), "assertion failed: media.images.is_empty()");
  check_support::write_line("SCENE_RTC_SMOKE_OK exit_seen=true frames_cleared=true");
  return true;
}

bool SceneRtcSmoke::leave_if_joined(gui::App& app) {
  if (!joined_) return false;
  // Cleared before the leave, which makes a second call do nothing; the failure path and the
  // guard's destructor may both get here.
  joined_ = false;
  media_.update(app,
                [](MediaSession& s, MediaSession::Cx& mcx) { s.leave(__FILE__, __LINE__, mcx); });
  return true;
}

bool SceneRtcSmoke::call_ended(gui::App& app) const {
  return call_session::unsigned_key(app.read(media_).status, "phase").value_or(0) == 0;
}

gui::AnyView start_scene_rtc_smoke(gui::Window& window, gui::App& app, check_support::Ending end) {
  const auto [media, board] = scene::checks::new_bare_board(app);
  const std::intptr_t native = native::window_native_handle(window);
  check_support::start_check(
      app, std::move(end),
      [&app, handle = window.handle(), board, media,
       native](check_support::Waits& waits) -> gui::Task<void> {
        SceneRtcSmoke smoke(media, scene::video_checks::test_video_path(), native,
                            app.foreground().now());
        // Any other end still asks to leave the call before the process ends.
        struct LeaveOnFailure {
          SceneRtcSmoke* smoke;
          gui::App* app;
          // The guard is declared after smoke and so is destroyed before it, while the pointer is
          // still good.
          ~LeaveOnFailure() { smoke->leave_if_joined(*app); }
        } guard{&smoke, &app};
        // A coroutine cannot co_await inside a catch handler, so the failure is kept here and
        // dealt with after the block.
        std::optional<check_support::CheckFailure> failed;
        try {
          co_await check_support::run_steps(
              app, handle, waits,
              {kSceneRtcLimit, kSceneRtcTick,
               [&] { return fmt::format("scene RTC timeout at {}", smoke.step_number()); }},
              check_support::entity_step(
                  board, [&](Board& b, Board::Cx& cx) { return smoke.step(b, cx); }));
        } catch (check_support::CheckFailure& f) {
          failed = std::move(f);
        }
        if (!failed) co_return;
        // A failure leaves the call and waits for the leave to end it before the process ends:
        // a leave only posted to the call's thread is lost with the process, and the other side
        // sees a dropped connection instead.
        if (smoke.leave_if_joined(app)) {
          const gui::TimePoint asked = app.foreground().now();
          // Polls every 60 ms, and gives up after 10 s so that a leave that never completes cannot
          // hold back the failure.
          while (!smoke.call_ended(app) &&
                 !check_support::limit_reached(asked, app.foreground().now(), kSceneRtcLeaveLimit))
            co_await waits.pause(kSceneRtcTick);
        }
        throw std::move(*failed);
      });
  return gui::AnyView(board);
}

}  // namespace scene_checks
