/*
 * Walks a call through ten permission steps together with a peer process and prints one result
 * line at the end. For each table row, run lets apply_step act, polls settled until settled_on
 * accepts a reading, writes a marker file and waits for the peer's. The teacher sends the
 * permission commands and judges by media counters, while the student works its own devices and
 * judges by its own status. The epoch read before the first row must hold in every poll, and the
 * baseline carries the counts from one poll to the next.
 */
#include "desktop/room_checks/media_permission_check.hpp"

#include <fmt/format.h>

#include <chrono>
#include <filesystem>
#include <utility>

#include "desktop/call_session/status_keys.hpp"
#include "desktop/check_support/barrier.hpp"
#include "desktop/check_support/failure.hpp"
#include "desktop/check_support/lines.hpp"
#include "desktop/room_checks/classroom_media_check.hpp"
#include "desktop/room_checks/window_step.hpp"

namespace room_checks::media_permission_check {

namespace {

using namespace std::chrono_literals;
using call_session::member;
using call_session::unsigned_key;
using classroom_media_check::epoch_text;

constexpr std::uint64_t kPhaseInCall = 2;
constexpr gui::Duration kQuiet = 900ms;
// Counts must grow by more than these numbers: sound from a baseline of 100 passes at 111, and
// pictures from 40 pass at 46.
constexpr std::uint64_t kAudioGrowth = 10;
constexpr std::uint64_t kFrameGrowth = 5;

const Json& key_or_null(const Json& value, const char* key) {
  static const Json null;
  const Json* found = member(value, key);
  return found ? *found : null;
}

// The type is tested before the value is read, so a missing key matches neither true nor false and
// settled_on goes on waiting.
bool is_bool(const Json& value, bool expected) {
  return value.is_boolean() && value.get<bool>() == expected;
}

bool text_is(const Json& record, const char* key, std::string_view text) {
  const std::string* found = call_session::text_key(record, key);
  return found != nullptr && *found == text;
}

void write_progress(std::string_view line) {
  check_support::write_line(line, check_support::Stream::standard_output);
}

}  // namespace

const std::array<PermissionStep, 10>& permission_steps() {
  // Expectations build on earlier rows. Step 2 gives audio back and the microphone reopens, but
  // the student mutes in step 3, so step 7 gives audio back with the microphone still expected
  // off. Step 4 gives video back with the camera still off, until the student switches it on in
  // step 5. Both sides walk the same table, and the step number also names the barrier files.
  static const std::array<PermissionStep, 10> steps = {{
      {"audio", 0, false, false, true},
      {"video", 1, false, false, false},
      {"audio", 2, true, true, false},
      {"", 3, true, false, false},
      {"video", 4, true, false, false},
      {"", 5, true, false, true},
      {"audio", 6, false, false, true},
      {"audio", 7, true, false, true},
      {"operation", 8, true, false, true},
      {"operation", 9, false, false, true},
  }};
  return steps;
}

// The pointer leads into document and is good only while that stays alive and unchanged.
const Json* first_present_student(const Json& document) {
  const Json* participants = member(document, "participants");
  if (participants == nullptr || !participants->is_array()) return nullptr;
  for (const Json& p : *participants)
    if (text_is(p, "role", "student") && text_is(p, "status", "present")) return &p;
  return nullptr;
}

// A return of false only means that the caller should poll again. A room error is tested first, so
// it ends the check at once instead of being waited out until the time limit.
bool settled_on(const SettleReading& r, const PermissionStep& row, bool teacher,
                Baseline& baseline) {
  if (!r.room_error.empty())
    check_support::fail(fmt::format("permission command failed: {}", r.room_error));
  if (r.command_in_flight) return false;
  // An empty expected epoch cannot settle, so two missing epochs do not count as a match.
  if (r.expected_epoch.empty() || epoch_text(r.document) != r.expected_epoch) return false;
  if (unsigned_key(r.status, "phase") != kPhaseInCall) return false;
  if (!call_session::true_key(r.status, "remotePresent")) return false;
  if (row.kind == "operation") {
    const Json* student = first_present_student(r.document);
    if (student == nullptr) return false;
    if (!is_bool(key_or_null(*student, "canWriteBoard"), row.granted) ||
        !is_bool(key_or_null(*student, "canEditMaterials"), row.granted))
      return false;
  }
  // The student has no counters to wait for: it settles on the first poll where its own two
  // switches match the row.
  if (!teacher) {
    return is_bool(key_or_null(r.status, "mic"), row.expect_microphone) &&
           is_bool(key_or_null(r.status, "camera"), row.expect_camera);
  }

  // This is a failure and not a reason to wait, because apply_step mutes the teacher in step 0 and
  // no later step switches that microphone on. An absent key fails too, as null differs from
  // false.
  check_support::require_equal(key_or_null(r.status, "mic"), Json(false),
                               "reconnect reopened teacher's muted microphone");
  if (!is_bool(key_or_null(r.status, "remoteVideo"), row.expect_camera)) return false;
  const std::uint64_t frames = r.remote_frames;
  const std::uint64_t audio = unsigned_key(r.status, "decodedAudioFrames").value_or(0);
  // The baseline is taken only once the tests above hold, so sound and pictures that arrived
  // earlier do not count as growth.
  if (!baseline) baseline = MediaFlowBaseline{r.now, frames, audio};
  if (row.expect_microphone) {
    if (audio <= baseline->audio + kAudioGrowth) return false;
  } else if (audio != baseline->audio) {
    // Sound still arriving: the quiet window starts again from here.
    baseline = MediaFlowBaseline{r.now, frames, audio};
    // Say the baseline holds audio 200 at time 0 and a poll at 400 ms reads 203: the new baseline
    // is 203 at 400 ms, and the row can settle only after 1300 ms, if the count stays there.
    return false;
  }
  if (row.expect_camera && frames <= baseline->frames + kFrameGrowth) return false;
  return r.now - baseline->at > kQuiet;
}

// Step 0 withdraws audio alone and the camera may still be on, so the camera is required off only
// at step 1.
void require_bypass_refused(const Json& status, std::uint32_t step) {
  check_support::require_equal(key_or_null(status, "mic"), Json(false),
                               "student bypassed audio prohibition");
  if (step == 1)
    check_support::require_equal(key_or_null(status, "camera"), Json(false),
                                 "student bypassed video prohibition");
}

Json describe_media_state(const room::RoomView& view, const gui::App& app) {
  const Json& status = app.read(view.media).status;
  Json out = Json::object();
  out["epoch"] = epoch_text(view.state.document_value());
  out["phase"] = unsigned_key(status, "phase").value_or(0);
  out["peer"] = key_or_null(status, "remotePresent");
  out["mic"] = key_or_null(status, "mic");
  out["camera"] = key_or_null(status, "camera");
  out["remoteVideo"] = key_or_null(status, "remoteVideo");
  out["resume"] = view.call.join_wanted;
  out["pending"] = view.call.in_flight;
  out["connected"] = view.state.joined;
  out["notice"] = view.call.notice;
  out["dispatchError"] = view.command_notice;
  out["roomError"] = view.state.last_error;
  out["commandPending"] = view.state.pending;
  out["error"] = key_or_null(status, "error");
  return out;
}

std::expected<void, std::string> apply_step(gui::App& app, gui::AnyWindowHandle window,
                                            const Room& room, bool teacher,
                                            const PermissionStep& row) {
  // The early returns below leave only the innermost lambda. The window step still returns true,
  // so a row in which this side has nothing to do counts as applied.
  auto done = window_step<bool>(app, window, [&](gui::Window&, gui::App& a) {
    check_support::thrown_again(room.update(a, [&](room::RoomView& view, room::RoomView::Cx& cx) {
      return check_support::caught([&] {
        using call_session::MediaSession;
        const bool in_call = unsigned_key(cx.read(view.media).status, "phase") == kPhaseInCall;
        const auto switch_media = [&](auto change) {
          cx.update(view.media, [&](MediaSession& m, MediaSession::Cx& mcx) { change(m, mcx); });
        };
        if (!teacher) {
          if (!row.kind.empty() || !in_call) return;
          if (row.step == 3)
            switch_media(
                [](MediaSession& m, MediaSession::Cx& mcx) { m.set_microphone_on(false, mcx); });
          if (row.step == 5 && cx.read(view.media).camera_allowed)
            switch_media(
                [](MediaSession& m, MediaSession::Cx& mcx) { m.set_camera_on(true, mcx); });
          return;
        }
        if (row.step == 0 && in_call)
          switch_media(
              [](MediaSession& m, MediaSession::Cx& mcx) { m.set_microphone_on(false, mcx); });
        if (row.kind.empty()) return;
        const Json& document = view.state.document_value();
        const Json& student = *check_support::unwrap(first_present_student(document));
        const auto shown = [&](const char* key) {
          const Json* value = member(student, key);
          return value ? value->dump() : std::string("null");
        };
        // Written before the command goes out, so it shows the rights as they were; a missing one
        // prints as null.
        write_progress(
            fmt::format("PERMISSION_STEP {} field={} allowed={} before_audio={} "
                        "before_video={} epoch={}",
                        row.step, row.kind, row.granted, shown("canPublishAudio"),
                        shown("canPublishVideo"), epoch_text(document)));
        view.set_participant_permission(key_or_null(student, "id"), row.kind, row.granted, cx);
        // This catches a refusal that is known as soon as the call returns; a later one is caught
        // by settled_on through last_error.
        if (!view.command_notice.empty())
          check_support::fail(fmt::format("permission dispatch failed: {}", view.command_notice));
      });
    }));
    return true;
  });
  if (!done) return std::unexpected(done.error());
  return {};
}

std::expected<bool, std::string> settled(gui::App& app, gui::AnyWindowHandle window,
                                         const Room& room, const PermissionStep& row, bool teacher,
                                         const std::string& epoch, Baseline& baseline) {
  return window_step<bool>(app, window, [&](gui::Window& w, gui::App& a) {
    check_support::force_frame(w, a);
    const room::RoomView& view = a.read(room);
    SettleReading reading{view.state.last_error,
                          view.state.pending,
                          view.state.document_value(),
                          a.read(view.media).status,
                          view.media_check_snapshot(a).remote_frames,
                          a.foreground().now(),
                          epoch};
    if (!settled_on(reading, row, teacher, baseline)) return false;
    // Only the student in steps 0 and 1 goes further. Its attempt follows a settled reading, so it
    // runs once per row and starts with the device already off. At step 1 audio is still
    // withdrawn, so both devices are tried.
    if (teacher || row.step > 1) return true;
    // The student's own buttons against the withdrawn right: the session's gate keeps them off.
    const Json after = view.media.update(
        a, [&](call_session::MediaSession& m, call_session::MediaSession::Cx& mcx) {
          m.set_microphone_on(true, mcx);
          if (row.step == 1) m.set_camera_on(true, mcx);
          return m.status;
        });
    require_bypass_refused(after, row.step);
    return true;
  });
}

std::expected<std::string, std::string> media_state(gui::App& app, gui::AnyWindowHandle window,
                                                    const Room& room) {
  return window_step<std::string>(app, window, [&](gui::Window&, gui::App& a) {
    return describe_media_state(a.read(room), a).dump();
  });
}

gui::Task<void> run(gui::App& app, check_support::Waits& waits, gui::AnyWindowHandle window,
                    Room room, std::string role) {
  return app.foreground().spawn([&app, &waits, window, room = std::move(room),
                                 role = std::move(role)]() -> gui::Task<void> {
    const bool teacher = role == "teacher";
    const std::string peer = teacher ? "student" : "teacher";
    const std::filesystem::path folder = check_support::barrier_folder();
    const std::string epoch = step_answer(classroom_media_check::media_epoch(app, window, room));
    for (const PermissionStep& row : permission_steps()) {
      step_answer(apply_step(app, window, room, teacher, row));
      const gui::TimePoint start = app.foreground().now();
      // A new baseline for each row keeps growth from the step before from settling this one.
      Baseline baseline;
      for (;;) {
        co_await waits.pause(100ms);
        if (step_answer(settled(app, window, room, row, teacher, epoch, baseline))) break;
        if (check_support::limit_reached(start, app.foreground().now(), 25s))
          check_support::fail(fmt::format("media permission did not settle at step {}: {}",
                                          row.step, step_answer(media_state(app, window, room))));
      }
      // The marker must be written before the wait, or both sides would wait for each other until
      // the limit. In step 3 the teacher writes permission-3-teacher and waits for
      // permission-3-student.
      check_support::write_marker(folder / fmt::format("permission-{}-{}", row.step, role),
                                  "ready");
      check_support::BarrierPoint point{
          50ms, 25s, fmt::format("peer did not finish permission step {}", row.step)};
      std::filesystem::path peer_file = folder / fmt::format("permission-{}-{}", row.step, peer);
      co_await check_support::wait_for_file(app, waits, peer_file, point);
    }
    check_support::write_line(kPermissionLine, check_support::Stream::standard_output);
  });
}

}  // namespace room_checks::media_permission_check
