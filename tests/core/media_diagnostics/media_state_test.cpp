/*
 * Exercises how call status JSON becomes media events and a camera health value. The first tests
 * feed status objects to record_media_state under a hand-moved clock and read the events back from
 * a Recorded sink. The camera tests pass scripted statuses through one CameraHealthTracker per
 * script, so a step's result can depend on the steps before it. Time is given by the test in both
 * halves, which lets the limits be checked to the millisecond.
 */
#include <gtest/gtest.h>

#include "core/media_diagnostics/media_state.hpp"

using media_diagnostics::CameraHealth;
using media_diagnostics::Json;

namespace {

struct Recorded {
  std::vector<std::pair<std::string, Json>> events;
  // The returned sink captures this, so the Recorded object must stay in place and outlive the log
  // that holds the sink. That is why each test declares it before the log.
  media_diagnostics::RecordSink sink() {
    return [this](std::string_view event, Json data) { events.emplace_back(event, data); };
  }
};

TEST(MediaState, RecordsChangesAndFramesEveryFiveSecondsInACall) {
  base::ManualClock clock(0, 1'000);
  Recorded recorded;
  media_diagnostics::MediaStateLog log(clock, recorded.sink());
  // One status feeds both events: phase and mic go to media-state, localFrames goes to
  // media-frames beside the frame count passed as the last argument, and the key "unknown" reaches
  // neither.
  const Json call = Json::parse(R"({"phase":2,"mic":true,"localFrames":10,"unknown":1})");
  media_diagnostics::record_media_state(log, call, 7);
  ASSERT_EQ(recorded.events.size(), 2u);
  EXPECT_EQ(recorded.events[0].first, "media-state");
  EXPECT_EQ(base::json::dump(recorded.events[0].second), R"({"phase":2,"mic":true})");
  EXPECT_EQ(recorded.events[1].first, "media-frames");
  EXPECT_EQ(base::json::dump(recorded.events[1].second), R"({"localFrames":10,"uiFrames":7})");

  // The first frames event starts a five second wait. At 4,999 ms nothing is due, and one more
  // millisecond makes exactly 5,000, which is enough.
  clock.advance_ms(4'999);
  media_diagnostics::record_media_state(log, call, 8);
  EXPECT_EQ(recorded.events.size(), 2u);
  clock.advance_ms(1);
  media_diagnostics::record_media_state(log, call, 9);
  ASSERT_EQ(recorded.events.size(), 3u);
  EXPECT_EQ(recorded.events[2].first, "media-frames");

  // The same state in another member order is no change.
  const Json reordered = Json::parse(R"({"mic":true,"phase":2,"localFrames":11})");
  // No time has passed since the last frames event, so the rise of localFrames from 10 to 11
  // records nothing either. Frame counters are not part of the compared state.
  media_diagnostics::record_media_state(log, reordered, 10);
  EXPECT_EQ(recorded.events.size(), 3u);
}

TEST(MediaState, OutsideACallUnchangedStateRecordsNothing) {
  base::ManualClock clock(0, 0);
  Recorded recorded;
  media_diagnostics::MediaStateLog log(clock, recorded.sink());
  const Json connecting = Json::parse(R"({"phase":1})");
  media_diagnostics::record_media_state(log, connecting, 0);
  // A minute is twelve times the interval used in a call, yet with phase 1 it brings no further
  // frames event.
  clock.advance_ms(60'000);
  media_diagnostics::record_media_state(log, connecting, 0);
  EXPECT_EQ(recorded.events.size(), 2u);  // one media-state and its media-frames
}

struct Step {
  const char* status;
  std::int64_t at_ms;
  CameraHealth expected;
};

// Plays the steps in order against one tracker. The times are handed over as they are and should
// not go backwards within a list.
void run(const std::vector<Step>& steps) {
  media_diagnostics::CameraHealthTracker tracker;
  for (const auto& step : steps) {
    // camera_fields updates the tracker in place, so the old health has to be copied first. Its
    // return value must be true exactly when the health differs from that copy.
    const CameraHealth before = tracker.health;
    const bool changed =
        media_diagnostics::camera_fields(tracker, Json::parse(step.status), step.at_ms);
    EXPECT_EQ(tracker.health, step.expected)
        << step.status << " at " << step.at_ms << ": "
        << media_diagnostics::camera_health_name(tracker.health);
    EXPECT_EQ(changed, before != step.expected) << step.status;
  }
}

constexpr const char* kStarted =
    R"({"phase":2,"camera":true,"cameraStartRequested":true,"cameraAttempt":1,"localFrames":0})";

TEST(CameraHealth, PhasesAndPermissions) {
  // All steps share time 0, so none of these results comes from a time limit. The phase must be
  // the integer 2: 2.0 counts as Off. A denied or restricted permission wins even when the camera
  // is off or not mentioned. A device count of 0 still gives Starting here, where no start was
  // requested.
  run({{R"({})", 0, CameraHealth::Off},
       {R"({"phase":1})", 0, CameraHealth::Connecting},
       {R"({"phase":2.0})", 0, CameraHealth::Off},
       {R"({"phase":3})", 0, CameraHealth::Off},
       {R"({"phase":2,"camera":false,"cameraPermission":"denied"})", 0,
        CameraHealth::PermissionDenied},
       {R"({"phase":2,"cameraPermission":"restricted"})", 0, CameraHealth::PermissionDenied},
       {R"({"phase":2,"camera":true,"cameraPermission":"pending"})", 0,
        CameraHealth::PermissionPending},
       {R"({"phase":2,"camera":false})", 0, CameraHealth::Off},
       {R"({"phase":2,"camera":true,"cameraSelectionMissing":true})", 0,
        CameraHealth::SelectedMissing},
       {R"({"phase":2,"camera":true,"cameraSelectionFailed":true})", 0,
        CameraHealth::SelectionFailed},
       {R"({"phase":2,"camera":true,"cameraDeviceCount":0})", 0, CameraHealth::Starting}});
}

TEST(CameraHealth, WindowOfEightSeconds) {
  // The window closes at exactly 8,000 ms: 7,999 is still Starting. New frames at 9,000 start it
  // again, so an unchanged count of 5 becomes Interrupted at 17,000. At 30,000 the count falls
  // from 9 to 1, which gives Starting although twelve seconds have passed since Live. With a start
  // requested, zero devices means Missing, while the largest unsigned 64-bit count is read as a
  // count other than zero.
  run({{kStarted, 0, CameraHealth::Starting},
       {kStarted, 7'999, CameraHealth::Starting},
       {kStarted, 8'000, CameraHealth::NoFrames},
       {R"({"phase":2,"camera":true,"cameraStartRequested":true,"cameraAttempt":1,"localFrames":5})",
        9'000, CameraHealth::Live},
       {R"({"phase":2,"camera":true,"cameraStartRequested":true,"cameraAttempt":1,"localFrames":5})",
        17'000, CameraHealth::Interrupted},
       // A new attempt restarts the window without frames.
       {R"({"phase":2,"camera":true,"cameraStartRequested":true,"cameraAttempt":2,"localFrames":5})",
        17'500, CameraHealth::Starting},
       {R"({"phase":2,"camera":true,"cameraStartRequested":true,"cameraAttempt":2,"localFrames":9})",
        18'000, CameraHealth::Live},
       // A counter that drops back restarts it too.
       {R"({"phase":2,"camera":true,"cameraStartRequested":true,"cameraAttempt":2,"localFrames":1})",
        30'000, CameraHealth::Starting},
       {R"({"phase":2,"camera":true,"cameraStartRequested":true,"cameraAttempt":2,"localFrames":1,"cameraDeviceCount":0})",
        31'000, CameraHealth::Missing},
       {R"({"phase":2,"camera":true,"cameraStartRequested":true,"cameraAttempt":2,"localFrames":1,"cameraDeviceCount":18446744073709551615})",
        32'000, CameraHealth::Starting}});
}

}  // namespace
