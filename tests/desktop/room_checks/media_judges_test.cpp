// What the two-process media check makes of the room's snapshots and the call's status: when
// the peer's media counts as arrived, when a renewal kept it flowing, when fresh credentials
// restored it and when the call counts as left; and the arrival wait on the manual clock.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <optional>
#include <string>

#include "desktop/check_support/failure.hpp"
#include "desktop/check_support/waits.hpp"
#include "desktop/gui/gui.hpp"
#include "desktop/room_checks/classroom_media_check.hpp"
#include "desktop/room_checks/media_renewal_check.hpp"

namespace room_checks {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using base::json::Json;
using room::MediaCheckSnapshot;
namespace media = classroom_media_check;
namespace renewal = media_renewal_check;

MediaCheckSnapshot snap(std::uint64_t phase, std::uint64_t frames, std::uint64_t audio,
                        bool peer = true) {
  return MediaCheckSnapshot{phase, frames, audio, peer, "正在上课"};
}

template <class F>
std::string failure_of(F&& f) {
  try {
    f();
  } catch (const check_support::CheckFailure& failure) {
    return failure.sentence;
  }
  return {};
}

// Frames count from the first non-zero count seen (here 5), audio from 16.
TEST(MediaJudges, MediaArrivesPastTheFirstFramesWithEnoughSound) {
  struct Case {
    MediaCheckSnapshot s;
    bool flowing;
  };
  const Case cases[] = {
      {snap(2, 16, 16), true},  {snap(2, 16, 15), false},        {snap(2, 15, 16), false},
      {snap(1, 40, 40), false}, {snap(2, 40, 40, false), false}, {snap(2, 1000, 16), true},
  };
  for (const auto& c : cases) {
    media::FlowWatch watch;
    EXPECT_FALSE(watch.flowing(snap(2, 5, 0)));
    EXPECT_EQ(watch.flowing(c.s), c.flowing)
        << c.s.phase << " " << c.s.remote_frames << " " << c.s.decoded_audio_frames;
  }
  // Without an earlier count, the first one seen is the base: a high first count is no arrival.
  media::FlowWatch fresh;
  EXPECT_FALSE(fresh.flowing(snap(2, 900, 500)));
  EXPECT_TRUE(fresh.flowing(snap(2, 911, 500)));
}

TEST(MediaJudges, TheCallStatusReadsStrictly) {
  const std::tuple<const char*, bool, std::optional<std::uint64_t>> cases[] = {
      {R"({"phase":0,"exitReason":2})", true, 2},
      {R"({"phase":0,"exitReason":2.0})", true, std::nullopt},
      {R"({"phase":0,"exitReason":-2})", true, std::nullopt},
      {R"({"phase":2})", false, std::nullopt},
      {R"({"phase":1})", false, std::nullopt},
      {R"({"phase":"0"})", false, std::nullopt},
      {R"({"phase":0.0})", false, std::nullopt},
      {R"({})", false, std::nullopt},
      {R"(null)", false, std::nullopt},
  };
  for (const auto& [text, left, reason] : cases) {
    const Json status = Json::parse(text);
    EXPECT_EQ(media::call_left(status), left) << text;
    EXPECT_EQ(media::exit_reason_of(status), reason) << text;
  }
}

TEST(MediaJudges, TheEpochIsTextOnly) {
  const std::pair<const char*, const char*> cases[] = {
      {R"({"mediaPlan":{"mediaEpoch":"7"}})", "7"},
      {R"({"mediaPlan":{"mediaEpoch":7}})", ""},
      {R"({"mediaPlan":{}})", ""},
      {R"({"mediaPlan":"x"})", ""},
  };
  for (const auto& [text, epoch] : cases)
    EXPECT_EQ(media::epoch_text(Json::parse(text)), epoch) << text;
}

TEST(MediaJudges, ARenewalKeepsMediaGrowingInOneRoomAndRenewsItsKeys) {
  const gui::TimePoint deadline{100s};
  const auto stopped_at = [](int phase) {
    return "media stopped during renewal: phase=" + std::to_string(phase) + " notice=正在上课";
  };
  struct Case {
    renewal::RenewalSample sample;
    std::string failure;
  };
  const Case cases[] = {
      // Before the deadline only growth and the epoch count.
      {{snap(2, 11, 21), "1", std::nullopt, 0, gui::TimePoint{90s}}, ""},
      {{snap(2, 10, 21), "1", std::nullopt, 0, gui::TimePoint{90s}}, stopped_at(2)},
      {{snap(2, 11, 20), "1", std::nullopt, 0, gui::TimePoint{90s}}, stopped_at(2)},
      {{snap(1, 11, 21), "1", std::nullopt, 0, gui::TimePoint{90s}}, stopped_at(1)},
      {{snap(2, 11, 21, false), "1", std::nullopt, 0, gui::TimePoint{90s}}, stopped_at(2)},
      {{snap(2, 11, 21), "2", std::nullopt, 0, gui::TimePoint{90s}},
       "assertion `left == right` failed: renewal must not rotate the classroom (left: 2, right: "
       "1)"},
      // From the deadline on: a later deadline and four map-key updates.
      {{snap(2, 11, 21), "1", gui::TimePoint{160s}, 4, gui::TimePoint{100s}}, ""},
      {{snap(2, 11, 21), "1", gui::TimePoint{160s}, 3, gui::TimePoint{100s}},
       "assertion failed: r.media.read(cx).status[\"mapKeyUpdates\"].as_u64().unwrap_or(0) >= 4"},
      {{snap(2, 11, 21), "1", gui::TimePoint{100s}, 9, gui::TimePoint{101s}},
       "assertion failed: r.media_deadline.unwrap() > original_deadline"},
      {{snap(2, 11, 21), "1", std::nullopt, 9, gui::TimePoint{101s}},
       std::string(check_support::kNoneUnwrapped)},
  };
  for (const auto& c : cases) {
    renewal::Continuity continuity{"1", deadline, 10, 20};
    EXPECT_EQ(failure_of([&] { renewal::check_continuity(c.sample, continuity); }), c.failure)
        << c.sample.snapshot.remote_frames << " " << c.sample.map_key_updates;
    if (c.failure.empty()) {
      EXPECT_EQ(continuity.last_frames, 11u);
      EXPECT_EQ(continuity.last_audio, 21u);
    }
  }
}

TEST(MediaJudges, ADeadlineBeyondTheLongestGrantEndsAtOnce) {
  const gui::TimePoint now{1000s};
  EXPECT_EQ(failure_of([&] { renewal::require_deadline_in_reach(now + 310s, now); }), "");
  EXPECT_EQ(failure_of([&] { renewal::require_deadline_in_reach(now + 311s, now); }),
            "media grant runs out 311 s from now, past the longest grant the call accepts (310 s)");
}

// After the rejoin only what comes after the first sample with the call up counts, and both
// sound and pictures must grow by more than ten.
TEST(MediaJudges, FreshCredentialsRestoreBothSoundAndPictures) {
  struct Case {
    std::vector<MediaCheckSnapshot> samples;
    bool restored;
  };
  const Case cases[] = {
      {{snap(2, 100, 200), snap(2, 111, 211)}, true},
      {{snap(2, 100, 200), snap(2, 111, 210)}, false},
      {{snap(2, 100, 200), snap(2, 110, 211)}, false},
      {{snap(2, 100, 200), snap(2, 500, 200)}, false},
      // Samples before the peer is there take no baseline.
      {{snap(2, 0, 0, false), snap(1, 50, 60), snap(2, 100, 200), snap(2, 111, 211)}, true},
      {{snap(2, 111, 211)}, false},
  };
  for (const auto& c : cases) {
    renewal::RenewalBaseline baseline;
    bool last = false;
    for (const auto& s : c.samples) last = renewal::restored(s, baseline);
    EXPECT_EQ(last, c.restored) << c.samples.size();
  }
}

struct Blank {
  gui::AnyElement render(gui::Window&, gui::Context<Blank>&) {
    return gui::into_element(gui::div().size_full());
  }
};

struct Arrival {
  Arrival() : app({.manual_clock = true}), waits(app), start(app.foreground().now()) {}
  // Runs the wait over snapshots that the script gives for each moment.
  void run(std::function<MediaCheckSnapshot(gui::Duration)> script,
           std::optional<std::string> auto_join = std::nullopt) {
    media::ArrivalInputs inputs;
    inputs.snapshot = [this, script] { return script(app.foreground().now() - start); };
    inputs.auto_join = std::move(auto_join);
    app.foreground()
        .spawn([this, inputs]() -> gui::Task<void> {
          try {
            co_await media::wait_for_media(app, waits, inputs);
            ended = app.foreground().now() - start;
          } catch (const check_support::CheckFailure& f) {
            failure = f.sentence;
            ended = app.foreground().now() - start;
          }
        })
        .detach();
    for (int i = 0; i < 5000 && !ended; ++i) app.advance_clock(10ms);
  }
  gui::App app;
  check_support::Waits waits;
  gui::TimePoint start;
  std::optional<gui::Duration> ended;
  std::optional<std::string> failure;
};

// Media from 1 s on: held 10 s, then the stage goes on. Media first seen after 35 s cannot be
// held for 10 s before the 45 s limit, so it fails there with the last snapshot.
TEST(MediaArrival, ArrivalIsHeldTenSecondsWithinFortyFive) {
  const auto flowing_from = [](gui::Duration from) {
    return [from](gui::Duration at) {
      if (at < from) return snap(2, 0, 0);
      const auto ticks = static_cast<std::uint64_t>((at - from) / 10ms);
      return snap(2, 1 + ticks, 16 + ticks);
    };
  };
  Arrival early;
  early.run(flowing_from(1s));
  EXPECT_FALSE(early.failure) << *early.failure;
  ASSERT_TRUE(early.ended);
  EXPECT_GE(*early.ended, 11s);
  EXPECT_LE(*early.ended, 11300ms);

  Arrival late;
  late.run(flowing_from(35s));
  ASSERT_TRUE(late.failure);
  EXPECT_TRUE(late.failure->starts_with("classroom media did not arrive phase=2 frames="))
      << *late.failure;
  EXPECT_TRUE(late.failure->ends_with(" peer=true notice=正在上课")) << *late.failure;
  EXPECT_EQ(*late.ended, 45s);
}

TEST(MediaArrival, TheTeacherMustBeInTheCallBeforeTheStudent) {
  const fs::path folder =
      fs::temp_directory_path() / ("pelu-auto-join-" + std::to_string(::getpid()));
  fs::create_directories(folder);
  const std::string ready = (folder / "auto-join").string();
  // Alone at first: the handshake file is written once, then media arrives.
  Arrival alone;
  ::testing::internal::CaptureStdout();
  alone.run(
      [](gui::Duration at) {
        if (at < 2s) return snap(2, 0, 0, false);
        const auto ticks = static_cast<std::uint64_t>((at - 2s) / 10ms);
        return snap(2, 1 + ticks, 16 + ticks);
      },
      ready);
  EXPECT_EQ(::testing::internal::GetCapturedStdout(), std::string(media::kAutoJoinLine) + "\n");
  EXPECT_FALSE(alone.failure) << *alone.failure;
  std::ifstream in(ready);
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "connected");
  fs::remove(ready);
  // The student already there at the teacher's first look.
  Arrival late;
  late.run([](gui::Duration) { return snap(2, 50, 50, true); }, ready);
  EXPECT_EQ(late.failure, "teacher should connect before student enters");
  EXPECT_FALSE(fs::exists(ready));
  fs::remove_all(folder);
}

}  // namespace
}  // namespace room_checks
