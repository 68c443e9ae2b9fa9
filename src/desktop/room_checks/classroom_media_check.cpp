/*
 * Reads the live room one window update at a time and turns what it finds into verdicts about the
 * call. The functions that take a window do their work inside window_step and pass its error on to
 * the caller, while epoch_text, exit_reason_of, call_left and FlowWatch::flowing judge plain
 * values and need no window. The two waits are foreground tasks that pause, take a reading through
 * the caller's callback, apply their rule and only then test the overall time limit. Both hold the
 * app and the waits by reference, so these must outlive the tasks.
 */
#include "desktop/room_checks/classroom_media_check.hpp"

#include <fmt/format.h>

#include <utility>

#include "desktop/call_session/status_keys.hpp"
#include "desktop/check_support/barrier.hpp"
#include "desktop/check_support/failure.hpp"
#include "desktop/check_support/fault_points.hpp"
#include "desktop/check_support/lines.hpp"
#include "desktop/room/room_view.hpp"
#include "desktop/room_checks/window_step.hpp"

namespace room_checks::classroom_media_check {

namespace {

using namespace std::chrono_literals;
using base::json::Json;

// Answers a shared static null for a non-object or a missing key, so lookups can be chained
// without checks between them. A found member is a reference into `value`, which must therefore
// outlive the result.
const Json& member(const Json& value, const char* key) {
  static const Json null;
  if (!value.is_object()) return null;
  const auto found = value.find(key);
  return found == value.end() ? null : *found;
}

void write_result(std::string_view line) {
  check_support::write_line(line, check_support::Stream::standard_output);
}

}  // namespace

std::string epoch_text(const Json& document) {
  const Json& epoch = member(member(document, "mediaPlan"), "mediaEpoch");
  return epoch.is_string() ? epoch.get<std::string>() : std::string();
}

std::optional<std::uint64_t> exit_reason_of(const Json& status) {
  return call_session::unsigned_key(status, "exitReason");
}

// The key is read as an optional, and an empty optional never equals 0, so an absent phase
// compares false here without a separate test.
bool call_left(const Json& status) {
  return call_session::unsigned_key(status, "phase") == 0u;
}

std::expected<MediaCheckSnapshot, std::string> media_snapshot(gui::App& app,
                                                              gui::AnyWindowHandle window,
                                                              const Room& room) {
  return window_step<MediaCheckSnapshot>(app, window, [&](gui::Window& w, gui::App& a) {
    // The frame is forced before the read, so the snapshot describes the room after drawing and
    // not before it.
    check_support::force_frame(w, a);
    return a.read(room).media_check_snapshot(a);
  });
}

std::expected<std::string, std::string> media_epoch(gui::App& app, gui::AnyWindowHandle window,
                                                    const Room& room) {
  return window_step<std::string>(app, window, [&](gui::Window&, gui::App& a) {
    return epoch_text(a.read(room).state.document_value());
  });
}

std::expected<Replacement, std::string> replacement_room(gui::App& app, gui::AnyWindowHandle window,
                                                         const Room& room) {
  // The epoch and the snapshot come from the same update. wait_for_replacement judges them
  // together, and two separate reads could pair a new epoch with counts taken at another moment.
  return window_step<Replacement>(app, window, [&](gui::Window& w, gui::App& a) {
    check_support::force_frame(w, a);
    const room::RoomView& view = a.read(room);
    return Replacement{epoch_text(view.state.document_value()), view.media_check_snapshot(a)};
  });
}

std::expected<std::optional<std::uint64_t>, std::string> exit_reason(gui::App& app,
                                                                     gui::AnyWindowHandle window,
                                                                     const Room& room) {
  return window_step<std::optional<std::uint64_t>>(app, window, [&](gui::Window&, gui::App& a) {
    // A test build may lose the reason, as a call host that reports another would.
    if (PELU_FAULT("media-check-exit-reason")) return std::optional<std::uint64_t>();
    // The call status lives in the room's media entity, so this takes two reads: the room first,
    // then the entity it names.
    return exit_reason_of(a.read(a.read(room).media).status);
  });
}

std::expected<bool, std::string> exited(gui::App& app, gui::AnyWindowHandle window,
                                        const Room& room) {
  return window_step<bool>(app, window, [&](gui::Window&, gui::App& a) {
    return call_left(a.read(a.read(room).media).status);
  });
}

std::expected<void, std::string> show_media_strip(gui::App& app, gui::AnyWindowHandle window,
                                                  const Room& room, bool teacher) {
  // The bool only gives window_step a value to carry; callers get success or the window error.
  auto done = window_step<bool>(app, window, [&](gui::Window& w, gui::App& a) {
    w.activate();
    room.update(a, [&](room::RoomView& view, room::RoomView::Cx& cx) {
      // The classroom is an entity of its own, so it is changed and notified through its own
      // context, nested in the room's update.
      cx.update(view.classroom, [](classroom::ClassroomView& c, auto& ccx) {
        c.show_placed_videos = true;
        ccx.notify();
      });
      if (teacher) view.handle_room_action(101, cx);
    });
    return true;
  });
  if (!done) return std::unexpected(done.error());
  return {};
}

std::expected<void, std::string> show_device_check(gui::App& app, gui::AnyWindowHandle window,
                                                   const Room& room, bool shown) {
  auto done = window_step<bool>(app, window, [&](gui::Window&, gui::App& a) {
    room.update(a, [&](room::RoomView& view, room::RoomView::Cx& cx) {
      view.device_check_pending = shown;
      // Setting the flag alone does not announce the change; notify does.
      cx.notify();
    });
    return true;
  });
  if (!done) return std::unexpected(done.error());
  return {};
}

// Keeps state between calls, so one watch must see all readings of a wait in order. With a first
// non-zero count of 40, a reading of 50 frames is not enough and 51 is, given 16 decoded audio
// frames.
bool FlowWatch::flowing(const MediaCheckSnapshot& s) {
  // Recorded before the phase and peer tests, so frames seen while the call is still connecting
  // already set the base. It is never reset.
  if (s.remote_frames > 0 && !first_frames) first_frames = s.remote_frames;
  if (s.phase != 2 || !s.remote_present) return false;
  // The fallback applies only while no frame has been seen; the count is then 0, and 0 > 10 is
  // false.
  const std::uint64_t base = first_frames.value_or(s.remote_frames);
  return s.decoded_audio_frames >= 16 && s.remote_frames > base + 10;
}

std::string arrival_failure(const MediaCheckSnapshot& s) {
  return fmt::format("classroom media did not arrive phase={} frames={} audio={} peer={} notice={}",
                     s.phase, s.remote_frames, s.decoded_audio_frames, s.remote_present, s.notice);
}

gui::Task<void> wait_for_media(gui::App& app, check_support::Waits& waits, ArrivalInputs inputs) {
  return app.foreground().spawn([&app, &waits, inputs = std::move(inputs)]() -> gui::Task<void> {
    const gui::TimePoint start = app.foreground().now();
    FlowWatch watch;
    std::optional<gui::TimePoint> arrived;
    for (;;) {
      co_await waits.pause(100ms);
      const MediaCheckSnapshot s = inputs.snapshot();
      // The marker file doubles as the once-only flag: after it is written, later polls skip this
      // block. A file that exists from the start skips the handshake and its result line
      // altogether.
      if (inputs.auto_join && s.phase == 2 && !check_support::file_present(*inputs.auto_join)) {
        check_support::require(!s.remote_present, "teacher should connect before student enters");
        check_support::write_marker(*inputs.auto_join, "connected");
        write_result(kAutoJoinLine);
      }
      const gui::TimePoint now = app.foreground().now();
      // Only the first arrival time is kept, so the 10 s hold is measured from there and later
      // readings do not restart it.
      if (watch.flowing(s) && !arrived) arrived = now;
      if (arrived && check_support::limit_reached(*arrived, now, 10s)) co_return;
      // This limit also runs during the hold. Arrival at 30 s ends well at about 40 s, but arrival
      // at 37 s would need 47 s and fails at 45 s, so media has to arrive within roughly 35 s.
      if (check_support::limit_reached(start, now, 45s)) check_support::fail(arrival_failure(s));
    }
  });
}

gui::Task<void> wait_for_replacement(gui::App& app, check_support::Waits& waits,
                                     std::function<Replacement()> read, std::string old_epoch) {
  return app.foreground().spawn([&app, &waits, read = std::move(read),
                                 old_epoch = std::move(old_epoch)]() -> gui::Task<void> {
    const gui::TimePoint start = app.foreground().now();
    std::optional<std::uint64_t> first;
    for (;;) {
      co_await waits.pause(100ms);
      const Replacement r = read();
      const MediaCheckSnapshot& s = r.snapshot;
      // The base is taken only from a reading that already shows the new epoch, so frames counted
      // under the old one cannot serve as it. If it is 5, success needs at least 16 frames.
      if (r.epoch != old_epoch && s.remote_present && s.phase == 2 && s.remote_frames > 0) {
        if (!first) first = s.remote_frames;
        if (s.decoded_audio_frames >= 16 && s.remote_frames > *first + 10) {
          write_result(kRotateLine);
          co_return;
        }
      }
      // Tested after the reading, so a replacement that is complete on the last poll still passes.
      if (check_support::limit_reached(start, app.foreground().now(), 35s))
        check_support::fail(
            fmt::format("replacement room failed epoch={} phase={} frames={} notice={}", r.epoch,
                        s.phase, s.remote_frames, s.notice));
    }
  });
}

}  // namespace room_checks::classroom_media_check
