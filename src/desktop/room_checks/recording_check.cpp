/*
 * Plays the two sides of the recording scenario and judges the files it leaves. `run` picks the
 * student's or the teacher's coroutine by role, and the two keep step through marker files in one
 * barrier folder. On the teacher's side the marks of record_first_stretch, in milliseconds from
 * the recording's own start, go to judge_first_stretch, whose loudness list is used again at the
 * end for the page's and the student's sound. Waits are polls that pause, force a frame and then
 * test, and one that runs out of time ends in `fail`. The order matters: unrecorded class seen,
 * first stretch, upload, change of size, recording off, done marker.
 */
#include "desktop/room_checks/recording_check.hpp"

#include <fcntl.h>
#include <fmt/format.h>
#include <unistd.h>

#include <QImage>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <utility>

#include "core/base/fd.hpp"
#include "core/base/rfc3339.hpp"
#include "core/control/recordings/store.hpp"
#include "desktop/call_session/status_keys.hpp"
#include "desktop/check_support/barrier.hpp"
#include "desktop/check_support/failure.hpp"
#include "desktop/check_support/lines.hpp"
#include "desktop/check_support/shots.hpp"
#include "desktop/native/media_file.hpp"
#include "desktop/native/web_page.hpp"
#include "desktop/room_checks/recording_download.hpp"
#include "desktop/room_checks/recording_rules.hpp"
#include "desktop/room_checks/recording_steps.hpp"
#include "desktop/room_checks/window_step.hpp"

namespace room_checks::recording_check {

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using check_support::fail;
using check_support::limit_reached;

// Written by the student once the running class was seen without a recording; the teacher starts
// nothing before it appears.
constexpr const char* kUnseenMarker = "recording-unseen";
// Written by the teacher after the recording was turned off; the student's last step needs it
// besides the status.
constexpr const char* kDoneMarker = "recording-done";
constexpr std::uint64_t kPageToneAction = 10006;
constexpr std::uint64_t kPlaceCourseware = 60;
// A stretch counts as running from this many frames on, both for the first one and for the one
// after the change of size.
constexpr std::uint64_t kBegunFrames = 16;
// The sound must be longer than this: exactly 1000 ms is not yet enough.
constexpr std::uint64_t kBegunSoundMs = 1000;

void print(std::string_view line) {
  check_support::write_line(line, check_support::Stream::standard_output);
}

// Wall-clock time, because the marks are differences to the record's `startedAt`, which is a
// calendar time. The limits of the polls use the app's own clock instead, and the two must not be
// mixed.
std::int64_t now_ms() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(
             std::chrono::system_clock::now().time_since_epoch())
      .count();
}

bool contains(const std::string& text, std::string_view part) {
  return text.find(part) != std::string::npos;
}

Json recorder_status() {
  return native::recording_status();
}

std::string json_text(const Json& value) {
  return base::json::dump(value);
}

// Both a file that can't be opened and one that doesn't parse end the scenario at once.
// find_uploaded calls this inside its poll, so the record has to be whole JSON at each read, not
// just at the end.
Json read_json_file(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) fail(std::string(check_support::kErrUnwrapped) + ": cannot read " + path.string());
  const std::string text((std::istreambuf_iterator<char>(in)), {});
  auto parsed = base::json::parse(text);
  if (!parsed) fail(std::string(check_support::kErrUnwrapped) + ": " + path.string());
  return std::move(*parsed);
}

// Gives the zero point of the marks A to G. A `startedAt` that is missing, no string or not an RFC
// 3339 time fails here, before a mark could be counted from a wrong origin.
std::int64_t started_at_ms(const fs::path& record) {
  const Json value = read_json_file(record);
  const Json& started = base::json::member_or_null(value, "startedAt");
  if (!started.is_string()) fail(std::string(check_support::kNoneUnwrapped));
  const auto ms = base::rfc3339::parse_ms(started.get<std::string>());
  if (!ms) fail(std::string(check_support::kErrUnwrapped) + ": startedAt");
  return *ms;
}

// Forces a frame of the room's window, as every poll does before it tests its condition.
void frame(gui::App& app, gui::AnyWindowHandle window) {
  // The answer `true` carries no news; step_answer is there to bring up a failure of the step
  // itself.
  step_answer(window_step<bool>(app, window, [](gui::Window& w, gui::App& a) {
    check_support::force_frame(w, a);
    return true;
  }));
}

// Lets time pass while the window goes on drawing, which one long pause would not do. It ends at a
// poll, so it can run over `length` by a poll or more on a loaded machine; callers therefore read
// the clock afterwards instead of adding `length` to a mark. `app` and `waits` are held by
// reference and must outlive the task.
gui::Task<void> hold(gui::App& app, check_support::Waits& waits, gui::AnyWindowHandle window,
                     std::chrono::seconds length) {
  return app.foreground().spawn([&app, &waits, window, length]() -> gui::Task<void> {
    const gui::TimePoint start = app.foreground().now();
    while (!limit_reached(start, app.foreground().now(), length)) {
      co_await waits.pause(100ms);
      frame(app, window);
    }
  });
}

// A shot of the file's picture, in the shot folder only and never through a link.
void save_picture(const native::MediaFrame& picture, const std::string& path) {
  // Stays false for a picture without area or with too few bytes. The line printed below then says
  // `failed`, but the scenario goes on: a shot is an aid and not a check.
  bool written = false;
  // The product starts as size_t so that it isn't computed in 32 bits. A 1920 by 1080 picture
  // needs 8,294,400 bytes; QImage reads the buffer in place, so a shorter one would be read past
  // its end.
  const std::size_t needed = std::size_t{picture.width} * picture.height * 4;
  if (picture.width > 0 && picture.height > 0 && picture.pixels.size() >= needed) {
    // Blue, green, red and a byte left over: the 32-bit RGB form, opaque.
    QImage image(picture.pixels.data(), static_cast<int>(picture.width),
                 static_cast<int>(picture.height), static_cast<int>(picture.width * 4),
                 QImage::Format_RGB32);
    // The conversion makes a new 24-bit image without the left-over byte, so what is saved no
    // longer refers to the frame's buffer.
    written = check_support::save_png(image.convertToFormat(QImage::Format_RGB888), path);
  }
  print(fmt::format("UI_SHOT {} {}", written ? "ok" : "failed", path));
}

// Copies the recording beside the shots; a copy that fails is left at that.
void copy_recording(const fs::path& from, const std::string& to) {
  base::Fd in(::open(from.c_str(), O_RDONLY | O_CLOEXEC));
  // The copy is readable by its owner alone when newly made, an earlier one is emptied first, and
  // a symbolic link in the file's place makes the open fail.
  base::Fd out(::open(to.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0600));
  if (!in.ok() || !out.ok()) return;
  char buffer[1 << 16];
  for (;;) {
    // Zero is the end of the file and a negative value an error; both end the copy without a
    // message.
    const ssize_t got = ::read(in.get(), buffer, sizeof buffer);
    if (got <= 0) return;
    // A write may take fewer bytes than asked, so the rest is offered again from `at` until the
    // whole chunk is out.
    for (ssize_t at = 0; at < got;) {
      const ssize_t put = ::write(out.get(), buffer + at, static_cast<std::size_t>(got - at));
      if (put <= 0) return;
      at += put;
    }
  }
}

// The time is raised to 0 before it becomes unsigned, as a negative one would turn into a huge
// position. `missing` is the text of the failure when no picture can be read there.
native::MediaFrame picture_at(const fs::path& file, std::int64_t at_ms, const char* missing) {
  auto picture = native::media_read_frame(
      file.string(), static_cast<std::uint64_t>(std::max<std::int64_t>(at_ms, 0)));
  if (!picture) fail(missing);
  return std::move(*picture);
}

// ---- student

struct StudentStep {
  // Counted anew from the start of each step, not from the start of the scenario.
  std::chrono::seconds limit;
  // Whether the status must tell of the recording; false demands that it does not.
  bool told;
  const char* marker;  // awaited besides the status; none
};

// Walks through three states of the class status in order. Each step polls until its state is met,
// and a state that comes too late fails with the last text seen.
gui::Task<void> run_student(gui::App& app, check_support::Waits& waits, gui::AnyWindowHandle window,
                            Room room, fs::path folder) {
  return app.foreground().spawn([&app, &waits, window, room, folder]() -> gui::Task<void> {
    // First the class runs unrecorded, then it is recorded, then the recording is over. The last
    // step also wants the done marker, so a moment without the notice between two stretches can't
    // end it while the teacher is still at work. Its 150 s have to cover the teacher's remaining
    // work.
    static constexpr StudentStep kSteps[] = {
        {30s, false, nullptr}, {40s, true, nullptr}, {150s, false, kDoneMarker}};
    for (std::size_t n = 0; n < std::size(kSteps); ++n) {
      const StudentStep& step = kSteps[n];
      const gui::TimePoint start = app.foreground().now();
      for (;;) {
        co_await waits.pause(100ms);
        frame(app, window);
        const std::string text = step_answer(status_text(app, window, room));
        // The comparison binds tighter than `&&`: the notice must be present exactly when `told`
        // is true, and the class must be running in each step. A status that is blank or from
        // before the class therefore doesn't pass as unrecorded.
        const bool met = contains(text, "上课中") && contains(text, "本节课录制中") == step.told &&
                         (!step.marker || check_support::file_present(folder / step.marker));
        if (met) break;
        // The message names what was found, the opposite of what was wanted: a step with `told`
        // true reports "not told".
        if (limit_reached(start, app.foreground().now(), step.limit))
          fail(fmt::format("the student is {}told: {}", step.told ? "not " : "", text));
      }
      // Only after the first step was met. Written sooner, it would let the teacher start
      // recording before the student had seen the class without it.
      if (n == 0) check_support::write_marker(folder / kUnseenMarker, "ok");
    }
    print(kStudentLine);
  });
}

// ---- teacher

struct FirstStretch {
  fs::path file;
  // Milliseconds since the epoch, taken from the record beside the file; the marks below are
  // relative to it.
  std::int64_t started_ms = 0;
  // A and B enclose the running share, C and D the hold with share and microphone off, E and F the
  // page's tone, and G follows the stop. Each is read later than the one before, and the windows
  // built from them in the judgement rely on that order.
  std::int64_t a = 0, b = 0, c = 0, d = 0, e = 0, f = 0, g = 0;  // marks, from the start
  Json status;  // the recorder's, just before the stop
};

// Pauses, draws, tests `done`, and only then looks at the limit, so a condition met at the last
// poll still passes. `timeout` is called just on failure and can report what `done` stored last.
// Callers hand in lambdas that refer to their own locals, so the task must be awaited while those
// locals live, as each call here does.
gui::Task<void> wait_until(gui::App& app, check_support::Waits& waits, gui::AnyWindowHandle window,
                           gui::Duration interval, std::chrono::seconds limit,
                           std::function<bool()> done, std::function<std::string()> timeout) {
  return app.foreground().spawn([&app, &waits, window, interval, limit, done = std::move(done),
                                 timeout = std::move(timeout)]() -> gui::Task<void> {
    const gui::TimePoint start = app.foreground().now();
    for (;;) {
      co_await waits.pause(interval);
      frame(app, window);
      if (done()) co_return;
      if (limit_reached(start, app.foreground().now(), limit)) fail(timeout());
    }
  });
}

// A key that is missing counts as 0, so an empty or partial status reads as not begun. Frames, the
// app's sound and the microphone's sound must all be flowing.
bool recording_begun(const Json& status) {
  using call_session::unsigned_key;
  return unsigned_key(status, "frames").value_or(0) >= kBegunFrames &&
         unsigned_key(status, "appAudioMs").value_or(0) > kBegunSoundMs &&
         unsigned_key(status, "micAudioMs").value_or(0) > kBegunSoundMs;
}

// Produces the one recording that most checks judge. Share, silence of the microphone, page tone
// and the return of the microphone follow each other without overlap, so that each can be found in
// the file by its marks.
gui::Task<FirstStretch> record_first_stretch(gui::App& app, check_support::Waits& waits,
                                             gui::AnyWindowHandle window, Room room) {
  return app.foreground().spawn([&app, &waits, window, room]() -> gui::Task<FirstStretch> {
    FirstStretch s;
    step_answer(set_recording(app, window, room, true));
    // `file` and `status` live outside the poll because both lambdas use them: the first stores
    // what it saw, the second prints it on a timeout.
    std::optional<std::string> file;
    Json status;
    co_await wait_until(
        app, waits, window, 100ms, 15s,
        [&] {
          status = recorder_status();
          file = step_answer(recording_path(app, window, room));
          return file && recording_begun(status);
        },
        [&] {
          return fmt::format("the teacher's side is not recording: {} file={}", json_text(status),
                             file ? *file : std::string("None"));
        });
    const std::string told = step_answer(status_text(app, window, room));
    if (!contains(told, "录制中")) fail(fmt::format("the teacher is not told: {}", told));
    // `file` has a value here, since the wait returns normally only after its test found one.
    s.file = *file;
    s.started_ms = started_at_ms(control::recordings::record_of(s.file));

    // A share can only start from a listed source, so the list is asked for, awaited and drawn
    // before the first one is chosen.
    step_answer(refresh_screen_sources(app, window, room));
    co_await wait_until(
        app, waits, window, 50ms, 15s,
        [&] { return step_answer(screen_sources_listed(app, window, room)); },
        [] { return std::string("the teacher may share"); });
    frame(app, window);  // the render after the answer opens the picker
    step_answer(start_first_screen_share(app, window, room));
    // The share's pictures are sampled from mark A on: it counts once the call shares, not when
    // it was asked to (a loaded machine takes seconds to start the screen's stream).
    co_await wait_until(
        app, waits, window, 100ms, 15s,
        [&] {
          const Json call = step_answer(call_status(app, window, room));
          return call_session::true_key(call, "sharing");
        },
        [] { return std::string("the share did not start"); });
    s.a = now_ms() - s.started_ms;
    co_await hold(app, waits, window, 4s);
    // Asked once more after the hold: the share was on at both ends of the span from A to B, whose
    // middle supplies the judged picture.
    const Json call = step_answer(call_status(app, window, room));
    if (!(call_session::unsigned_key(call, "phase") == 2u &&
          call_session::true_key(call, "sharing")))
      fail("the share did not start");
    // Read before the share is stopped, so that the middle of A and B lies within the share.
    s.b = now_ms() - s.started_ms;

    step_answer(stop_screen_share(app, window, room));
    // From here to mark F the teacher's microphone is off. Sound found between C and D thus has to
    // come from what this side plays.
    step_answer(set_microphone(app, window, room, false));
    // Read after both were switched off, so no time before the muting counts as muted.
    s.c = now_ms() - s.started_ms;
    co_await hold(app, waits, window, 4s);
    s.d = now_ms() - s.started_ms;

    co_await wait_until(
        app, waits, window, 100ms, 20s,
        [&] { return step_answer(courseware_loaded(app, window, room)); },
        [] { return std::string("the courseware page did not load"); });
    // Read before the tone is asked for, so the window of the page's sound can't start too late.
    s.e = now_ms() - s.started_ms;
    // Listening starts before the action is sent; an answer that came in between would otherwise
    // have no receiver.
    const gui::Entity<PageReports> reports = step_answer(listen_to_pages(app, window, room));
    step_answer(room_action(app, window, room, kPageToneAction));
    std::optional<Json> sound;
    // Counts the questions put to the page, so each poll asks under a new number: 1, 2, 3 and so
    // on.
    std::uint64_t asked = 0;
    const gui::TimePoint playing = app.foreground().now();
    // Runs the full 3 s even if the page says early that it plays. The tone gets time to reach the
    // recording, and the last answer is the one that counts.
    while (!limit_reached(playing, app.foreground().now(), 3s)) {
      co_await waits.pause(100ms);
      sound = step_answer(courseware_sound(app, window, room, reports, ++asked));
    }
    // No answer, an answer that is no string and a string other than "playing" all fail alike.
    if (!(sound && sound->is_string() && sound->get<std::string>() == "playing"))
      fail("the courseware page did not play its sound");
    s.f = now_ms() - s.started_ms;
    step_answer(set_microphone(app, window, room, true));

    // The classroom picture is taken 1.5 s before mark G, which falls into this 3 s hold: the
    // share has long ended and the class is still recorded.
    co_await hold(app, waits, window, 3s);
    s.status = recorder_status();
    step_answer(stop_stretch(app, window, room));
    // Read after the stop was answered, so G can be a little longer than the file;
    // check_first_stretch allows for the difference.
    s.g = now_ms() - s.started_ms;
    co_return s;
  });
}

struct FirstJudgement {
  // One reading per second of the file, so a mark in milliseconds divided by 1000 is an index into
  // it.
  std::vector<double> loudness;
  // Kept so that run_teacher judges the student's sound over the same seconds that the call's
  // check left out.
  SecondRange muted;
  std::size_t quiet_seconds = 0;
  Json probe;
};

// Checks the file from the outside in: size and lengths first, then sound, then pictures. The
// muted window is built before the call's sound is judged, because those seconds must not count as
// a silent call.
FirstJudgement judge_first_stretch(const FirstStretch& s) {
  FirstJudgement j;
  j.probe = native::media_probe(s.file.string());
  // Printed before the first check, so the figures are in the output even when a check fails.
  print(fmt::format("RECORDING_PROBE {} status={}", json_text(j.probe), json_text(s.status)));
  const std::int64_t measured = s.g;
  check_first_stretch(j.probe, measured);
  j.loudness = loudness_list(j.probe);
  j.muted = muted_window(s.c, s.d, j.loudness.size());
  j.quiet_seconds = check_call_sound(j.loudness, j.muted);
  const native::MediaFrame share =
      picture_at(s.file, share_picture_ms(s.a, s.b), "a picture during the share");
  const native::MediaFrame classroom =
      picture_at(s.file, classroom_picture_ms(measured), "a picture of the classroom");
  // The shots are saved before the colours are judged; a failed colour check then leaves the
  // pictures behind to look at.
  if (const auto shots = check_support::shot_folder()) {
    save_picture(share, *shots + "/recording-share.png");
    save_picture(classroom, *shots + "/recording-classroom.png");
    copy_recording(s.file, *shots + "/recording.mp4");
  }
  const Colour classroom_colour = mean_colour(classroom.pixels);
  check_classroom_bright(classroom_colour);
  check_share_differs(mean_colour(share.pixels), classroom_colour);
  return j;
}

// The result points into `listed` and is valid only as long as that vector is left unchanged. The
// key is tested first because reading a missing key of a constant object isn't allowed.
const Json* find_recording(const std::vector<Json>& listed, const Json& id) {
  for (const Json& entry : listed)
    if (entry.is_object() && entry.contains("recordingId") && entry["recordingId"] == id)
      return &entry;
  return nullptr;
}

// Follows the file from its local record to the lesson's list and on to its link, and returns the
// byte count that both copies share. The list and the download run in the background, so the
// window's thread isn't held up by the network.
gui::Task<std::uint64_t> find_uploaded(gui::App& app, check_support::Waits& waits,
                                       gui::AnyWindowHandle window, Room room, fs::path file) {
  return app.foreground().spawn([&app, &waits, window, room, file]() -> gui::Task<std::uint64_t> {
    // Fetched through the window first and then copied into the background job, which has no
    // access to the room.
    const LessonContext context = step_answer(lesson_context(app, window, room));
    const fs::path record_path = control::recordings::record_of(file);
    Json record;
    co_await wait_until(
        app, waits, window, 500ms, 60s,
        [&] {
          record = read_json_file(record_path);
          // Only the JSON value true ends the wait; a missing key, a 1 or the text "true" does
          // not.
          return base::json::member_or_null(record, "uploaded") == Json(true);
        },
        [&] { return fmt::format("the recording did not upload: {}", json_text(record)); });
    // Each job is a named task before it is awaited: the compiler destroys a capturing
    // temporary awaited in place twice.
    auto listing = app.background().spawn([context] {
      // A failure in the background is caught there and thrown again after the await, so that it
      // ends the scenario like one raised on this side.
      return check_support::caught([&] {
        return check_support::unwrap(control::recordings::list_lesson_recordings(
            context.client, context.tenant, context.lesson));
      });
    });
    auto listed = check_support::thrown_again(co_await listing);
    const Json* entry = find_recording(listed, base::json::member_or_null(record, "recordingId"));
    if (!entry) fail("the lesson lists the uploaded recording");
    const Json& url = base::json::member_or_null(*entry, "url");
    if (!url.is_string()) fail(std::string(check_support::kNoneUnwrapped));
    // Anyone holding the link may read it: it goes out without the sign-in, and only where the
    // client sends files.
    auto link = fetchable_link(context.client.base_address(), url.get<std::string>());
    if (!link) fail("the recording's link reads");
    auto comparing =
        app.background().spawn([link = *link, file] { return compare_with_link(link, file); });
    const auto compared = co_await comparing;
    // Without a full comparison there are no byte counts to tell, hence a message apart from the
    // one for differing content.
    if (!compared) fail("the recording's link reads");
    if (!compared->same)
      fail(fmt::format("the uploaded recording differs: {} of {} bytes", compared->downloaded,
                       compared->local));
    co_return compared->local;
  });
}

struct Switched {
  std::vector<SizeEntry> sizes;
  std::uint32_t lines = 0;
  fs::path file;
  std::string status_while_recording;
};

// Expects a next stretch to follow the first without being asked for, changes the size, waits for
// a stretch of that size and turns the recording off. `first` is the path of the judged file, by
// which a later stretch is told apart.
gui::Task<Switched> switch_size(gui::App& app, check_support::Waits& waits,
                                gui::AnyWindowHandle window, Room room, fs::path first) {
  return app.foreground().spawn([&app, &waits, window, room, first]() -> gui::Task<Switched> {
    Switched out;
    SizeOffers offers;
    co_await wait_until(
        app, waits, window, 200ms, 10s,
        [&] {
          offers = step_answer(size_offers(app, window, room));
          return offers.sizes.has_value();
        },
        [] { return std::string("the next stretch did not start"); });
    // Judged with the bounds and scale read in the same poll as the sizes, so a later change of
    // the window can't make them disagree.
    check_size_offers(*offers.sizes, offers.bounds, offers.scale);
    out.sizes = *offers.sizes;

    // The menu is opened for the shot alone; a run without a shot folder skips this block, and
    // nothing after it depends on it.
    if (check_support::shot_folder()) {
      step_answer(show_size_menu(app, window, room, true));
      // Twelve pauses of 50 ms, each with a forced frame, give the menu at least 600 ms before the
      // shot.
      for (int i = 0; i < 12; ++i) {
        co_await waits.pause(50ms);
        frame(app, window);
      }
      // Frame and shot share one window step, so the shot shows the frame just drawn.
      step_answer(window_step<bool>(app, window, [](gui::Window& w, gui::App& a) {
        check_support::force_frame(w, a);
        (void)check_support::save_shot(w, "recording-size-menu");
        return true;
      }));
      step_answer(show_size_menu(app, window, room, false));
    }

    out.lines = next_lines(out.sizes, offers.lines);
    step_answer(set_quality(app, window, room, out.lines));
    Json status;
    co_await wait_until(
        app, waits, window, 100ms, 15s,
        [&] {
          const auto file = step_answer(recording_path(app, window, room));
          // No path or the first stretch's path means that no new file is being written yet.
          if (!file || fs::path(*file) == first) return false;
          status = recorder_status();
          // A new path alone isn't enough, since the stretch that ran before the change also has
          // one. The recorder must report the chosen line count, and a status without the key
          // doesn't match it either.
          if (call_session::unsigned_key(status, "lines") != out.lines ||
              call_session::unsigned_key(status, "frames").value_or(0) < kBegunFrames)
            return false;
          out.file = *file;
          return true;
        },
        [&] { return fmt::format("no {}-line stretch: {}", out.lines, json_text(status)); });
    // Read while the recording runs but judged at the end, so the recording is turned off and
    // checked first.
    out.status_while_recording = step_answer(status_text(app, window, room));
    step_answer(set_recording(app, window, room, false));

    const gui::TimePoint off = app.foreground().now();
    // Watches for 3 s. In the first second a path may still be there while the recorder stops;
    // from then on one found at any poll is a failure.
    while (!limit_reached(off, app.foreground().now(), 3s)) {
      co_await waits.pause(100ms);
      frame(app, window);
      if (limit_reached(off, app.foreground().now(), 1s) &&
          step_answer(recording_path(app, window, room)))
        fail("recording went on after it was turned off");
    }
    // No value means that no switch is shown, which fails just as `true` does: the teacher must be
    // able to start again.
    if (step_answer(recording_flag(app, window, room)) != std::optional<bool>(false))
      fail("the teacher is not offered to start again");
    const std::string after = step_answer(status_text(app, window, room));
    if (contains(after, "录制中")) fail(after);
    // The file is probed only now, after the recording was seen to be off, and not while it is
    // still being written.
    check_new_stretch_size(native::media_probe(out.file.string()), out.lines);
    if (!contains(out.status_while_recording, "录制中")) fail(out.status_while_recording);
    co_return out;
  });
}

// Runs the teacher's steps in order and gathers their results for the closing line. The recording
// must be off in each of three readings, the switch, the path and the status, before the first
// stretch begins.
gui::Task<void> run_teacher(gui::App& app, check_support::Waits& waits, gui::AnyWindowHandle window,
                            Room room, fs::path folder) {
  return app.foreground().spawn([&app, &waits, window, room, folder]() -> gui::Task<void> {
    // The presence of the variable decides, even with an empty value. It only goes into the
    // closing line and changes no step.
    const bool capture = std::getenv("WEXA_MEDIA_SCREEN_CAPTURE") != nullptr;
    // The page whose tone the recording must hold loads while the class starts, with the click
    // probe that the tone's action uses.
    native::set_courseware_check_active();
    step_answer(room_action(app, window, room, kPlaceCourseware));
    check_support::BarrierPoint seen{100ms, 30s, "the student did not see the class unrecorded"};
    co_await check_support::wait_for_file(app, waits, folder / kUnseenMarker, seen);
    // The switch shows once this side's class is live, which on a loaded machine can come a
    // moment after the student's barrier: it is awaited, then must read off.
    constexpr const char* kNotOffered =
        "assertion `left == right` failed: the teacher is not offered to start recording";
    // Three states: none while no switch is shown, false when it reads off, true when a recording
    // already runs.
    std::optional<bool> offered;
    co_await wait_until(
        app, waits, window, 100ms, 10s,
        [&] {
          offered = step_answer(recording_flag(app, window, room));
          return offered.has_value();
        },
        [&] { return std::string(kNotOffered); });
    if (offered != std::optional<bool>(false)) fail(kNotOffered);
    if (step_answer(recording_path(app, window, room))) fail("recording began by itself");
    const std::string before = step_answer(status_text(app, window, room));
    if (contains(before, "录制中")) fail(before);

    const FirstStretch first = co_await record_first_stretch(app, waits, window, room);
    const FirstJudgement judged = judge_first_stretch(first);
    TeacherFacts facts;
    facts.probe = judged.probe;
    facts.quiet_seconds = judged.quiet_seconds;
    facts.capture = capture;
    facts.uploaded_bytes = co_await find_uploaded(app, waits, window, room, first.file);
    const Switched switched = co_await switch_size(app, waits, window, room, first.file);
    facts.sizes = switched.sizes;
    facts.switched_to = switched.lines;

    // Cut from the first stretch's loudness by E and F, although the size has been switched since:
    // the marks belong to that file alone.
    const SecondRange page = page_window(first.e, first.f, judged.loudness.size());
    facts.muted = seconds_of(judged.loudness, judged.muted);
    facts.page = seconds_of(judged.loudness, page);
    // Written before the last two checks: the recording is off by now, and a failure in them
    // doesn't keep the student waiting.
    check_support::write_marker(folder / kDoneMarker, "ok");
    check_page_sound(facts.page, judged.loudness);
    check_students_sound(facts.muted, judged.loudness);
    // Reached only when no check has failed, so the line itself stands for success.
    print(teacher_line(facts));
  });
}

}  // namespace

// Any role but "teacher" runs as the student. The folder is copied into the task and outlives this
// call.
gui::Task<void> run(gui::App& app, check_support::Waits& waits, gui::AnyWindowHandle window,
                    Room room, std::string role) {
  const fs::path folder = check_support::barrier_folder();
  if (role == "teacher") return run_teacher(app, waits, window, std::move(room), folder);
  return run_student(app, waits, window, std::move(room), folder);
}

}  // namespace room_checks::recording_check
