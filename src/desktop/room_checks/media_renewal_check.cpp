/*
 * Holds a call past the expiry of its first grant, then leaves it and joins again with a fresh
 * one, in step with a peer process. The scenario records the starting counters and deadline,
 * samples about every 5 seconds until 15 seconds past that deadline, and lets check_continuity
 * compare each sample with the one before. Marker files bring both sides together after the
 * renewal and again after the rejoin. The fresh grant is requested only once the call has exited,
 * and media is then judged from a new baseline.
 */
#include "desktop/room_checks/media_renewal_check.hpp"

#include <fmt/format.h>

#include "desktop/call_session/status_keys.hpp"
#include "desktop/check_support/barrier.hpp"
#include "desktop/check_support/failure.hpp"
#include "desktop/check_support/lines.hpp"
#include "desktop/room_checks/classroom_media_check.hpp"
#include "desktop/room_checks/window_step.hpp"

namespace room_checks::media_renewal_check {

namespace {

using namespace std::chrono_literals;
using classroom_media_check::epoch_text;

// The text repeats the threshold of four tested in check_continuity, so the two must change
// together.
constexpr const char* kMapKeyFailure =
    "assertion failed: r.media.read(cx).status[\"mapKeyUpdates\"].as_u64().unwrap_or(0) >= 4";

}  // namespace

std::expected<InitialGrant, std::string> initial_grant(gui::App& app, gui::AnyWindowHandle window,
                                                       const Room& room) {
  return window_step<InitialGrant>(app, window, [&](gui::Window&, gui::App& a) {
    const room::RoomView& view = a.read(room);
    const MediaCheckSnapshot s = view.media_check_snapshot(a);
    return InitialGrant{epoch_text(view.state.document_value()),
                        check_support::unwrap(view.call.expires_at), s.phase, s.remote_frames,
                        s.decoded_audio_frames};
  });
}

// A deadline exactly 310 s ahead passes and one 311 s ahead fails; one already behind now gives a
// negative difference and passes. It must run before the sampling loop, whose length depends on
// the deadline.
void require_deadline_in_reach(gui::TimePoint deadline, gui::TimePoint now) {
  if (deadline - now <= kLongestDeadline) return;
  check_support::fail(fmt::format(
      "media grant runs out {} s from now, past the longest grant the call accepts ({} s)",
      std::chrono::duration_cast<std::chrono::seconds>(deadline - now).count(),
      kLongestDeadline.count()));
}

// Each sample must beat the last one and not just the start: frame counts of 100, 130 and 130 fail
// at the third, although the total has grown. A counter that starts again from zero fails as well.
void check_continuity(const RenewalSample& sample, Continuity& c) {
  const MediaCheckSnapshot& s = sample.snapshot;
  if (s.phase != 2 || !s.remote_present || s.remote_frames <= c.last_frames ||
      s.decoded_audio_frames <= c.last_audio)
    check_support::fail(
        fmt::format("media stopped during renewal: phase={} notice={}", s.phase, s.notice));
  check_support::require_equal(sample.epoch, c.original_epoch,
                               "renewal must not rotate the classroom");
  // The counts move before the early return below; otherwise every sample up to the deadline would
  // be compared with the starting counts.
  c.last_frames = s.remote_frames;
  c.last_audio = s.decoded_audio_frames;
  // Until the original deadline the renewal may still be to come, so a later deadline and the map
  // keys are demanded only from then on.
  if (sample.now < c.original_deadline) return;
  check_support::require(check_support::unwrap(sample.deadline) > c.original_deadline,
                         "assertion failed: r.media_deadline.unwrap() > original_deadline");
  check_support::require(sample.map_key_updates >= 4, kMapKeyFailure);
}

std::expected<RenewalSample, std::string> renewal_sample(gui::App& app, gui::AnyWindowHandle window,
                                                         const Room& room) {
  return window_step<RenewalSample>(app, window, [&](gui::Window& w, gui::App& a) {
    check_support::force_frame(w, a);
    const room::RoomView& view = a.read(room);
    const auto& status = a.read(view.media).status;
    // A missing mapKeyUpdates reads as 0, which does no harm before the original deadline and
    // fails the check after it.
    return RenewalSample{
        view.media_check_snapshot(a), epoch_text(view.state.document_value()), view.call.expires_at,
        call_session::unsigned_key(status, "mapKeyUpdates").value_or(0), a.foreground().now()};
  });
}

std::expected<bool, std::string> call_exited(gui::App& app, gui::AnyWindowHandle window,
                                             const Room& room) {
  return classroom_media_check::exited(app, window, room);
}

std::expected<void, std::string> leave_call(gui::App& app, gui::AnyWindowHandle window,
                                            const Room& room) {
  auto done = window_step<bool>(app, window, [&](gui::Window&, gui::App& a) {
    room.update(a, [](room::RoomView& view, room::RoomView::Cx& cx) { view.leave_media_call(cx); });
    return true;
  });
  if (!done) return std::unexpected(done.error());
  return {};
}

std::expected<void, std::string> request_fresh_grant(gui::App& app, gui::AnyWindowHandle window,
                                                     const Room& room) {
  auto done = window_step<bool>(app, window, [&](gui::Window& w, gui::App& a) {
    room.update(a, [&](room::RoomView& view, room::RoomView::Cx& cx) {
      view.request_media_grant(true, w, cx);
    });
    return true;
  });
  if (!done) return std::unexpected(done.error());
  return {};
}

// The first poll with the call up sets the baseline and returns false, since no count exceeds
// itself by more than 10. From a baseline of 3 frames and 5 audio frames, 14 and 16 are the lowest
// counts that pass, and both must be reached.
bool restored(const MediaCheckSnapshot& s, RenewalBaseline& baseline) {
  if (s.phase != 2 || !s.remote_present) return false;
  if (!baseline) baseline.emplace(s.remote_frames, s.decoded_audio_frames);
  return s.remote_frames > baseline->first + 10 && s.decoded_audio_frames > baseline->second + 10;
}

std::expected<bool, std::string> media_restored(gui::App& app, gui::AnyWindowHandle window,
                                                const Room& room, RenewalBaseline& baseline) {
  auto s = classroom_media_check::media_snapshot(app, window, room);
  if (!s) return std::unexpected(s.error());
  return restored(*s, baseline);
}

gui::Task<void> run(gui::App& app, check_support::Waits& waits, gui::AnyWindowHandle window,
                    Room room, std::string role) {
  return app.foreground().spawn(
      [&app, &waits, window, room = std::move(room), role = std::move(role)]() -> gui::Task<void> {
        const std::string peer = role == "teacher" ? "student" : "teacher";
        const std::filesystem::path folder = check_support::barrier_folder();
        const InitialGrant start = step_answer(initial_grant(app, window, room));
        require_deadline_in_reach(start.deadline, app.foreground().now());
        Continuity continuity{start.epoch, start.deadline, start.frames, start.audio};
        // With a grant of 300 s the samples fall near 5 s, 10 s and so on to about 315 s, so
        // several are taken past the original deadline and test the renewed grant.
        const gui::TimePoint renewal_end = start.deadline + 15s;
        for (;;) {
          co_await waits.pause(5s);
          check_continuity(step_answer(renewal_sample(app, window, room)), continuity);
          if (app.foreground().now() >= renewal_end) break;
        }

        // Neither side may leave before the other has finished sampling, because check_continuity
        // fails as soon as the peer is no longer present.
        check_support::write_marker(folder / ("renewed-" + role), "ok");
        check_support::BarrierPoint renewed{100ms, 20s, "peer did not survive initial expiry"};
        std::filesystem::path renewed_peer = folder / ("renewed-" + peer);
        co_await check_support::wait_for_file(app, waits, renewed_peer, renewed);

        step_answer(leave_call(app, window, room));
        gui::TimePoint wait_start = app.foreground().now();
        while (!step_answer(call_exited(app, window, room))) {
          if (check_support::limit_reached(wait_start, app.foreground().now(), 15s))
            check_support::fail("renewal test exit callback missing");
          co_await waits.pause(100ms);
        }

        step_answer(request_fresh_grant(app, window, room));
        wait_start = app.foreground().now();
        // Starts empty, so growth is measured inside the new call and not against counts from the
        // old one.
        RenewalBaseline baseline;
        for (;;) {
          co_await waits.pause(100ms);
          if (step_answer(media_restored(app, window, room, baseline))) break;
          if (check_support::limit_reached(wait_start, app.foreground().now(), 30s))
            check_support::fail("fresh credentials did not restore media");
        }

        // The result line waits for the peer too, since the peer's own restore test needs this
        // side present in the call.
        check_support::write_marker(folder / ("rejoined-" + role), "ok");
        check_support::BarrierPoint rejoined{100ms, 20s, "peer did not rejoin"};
        std::filesystem::path rejoined_peer = folder / ("rejoined-" + peer);
        co_await check_support::wait_for_file(app, waits, rejoined_peer, rejoined);
        check_support::write_line(kRenewalLine, check_support::Stream::standard_output);
      });
}

}  // namespace room_checks::media_renewal_check
