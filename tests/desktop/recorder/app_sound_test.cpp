// The application's own sound in the recording, with a private PulseAudio server: what this
// process plays is recorded, what another program plays is not.
#include <gtest/gtest.h>
#include <pulse/simple.h>

#include <atomic>
#include <cmath>
#include <thread>

#include "desktop/native/media_file.hpp"
#include "desktop/native/recorder/session.hpp"
#include "desktop/native/wexa.h"
#include "desktop/recorder/fixture.hpp"

namespace native::recorder {
namespace {

using recorder_fixture::wait_for;

// Plays a sine on the server from this process until stopped.
class TonePlayer {
 public:
  TonePlayer(double hz, double amplitude) {
    const pa_sample_spec spec{PA_SAMPLE_S16LE, 48000, 2};
    int error = 0;
    stream_ = pa_simple_new(nullptr, "recorder test", PA_STREAM_PLAYBACK, nullptr, "tone", &spec,
                            nullptr, nullptr, &error);
    if (!stream_) return;
    thread_ = std::thread([this, hz, amplitude] {
      std::vector<std::int16_t> block(2 * 480);
      long n = 0;
      while (!stop_.load()) {
        for (std::size_t i = 0; i < 480; ++i, ++n)
          block[2 * i] = block[2 * i + 1] = static_cast<std::int16_t>(
              std::lround(amplitude * 32767 * std::sin(2 * M_PI * hz * n / 48000)));
        int e = 0;
        if (pa_simple_write(stream_, block.data(), block.size() * 2, &e) < 0) return;
      }
    });
  }
  ~TonePlayer() {
    stop_.store(true);
    if (thread_.joinable()) thread_.join();
    if (stream_) pa_simple_free(stream_);
  }
  bool playing() const { return stream_ != nullptr; }

 private:
  pa_simple* stream_ = nullptr;
  std::atomic<bool> stop_{false};
  std::thread thread_;
};

TEST(AppSound, RecordsOurOwnPlaybackOnly) {
  recorder_fixture::PrivateSoundServer server;
  if (!server.ready()) GTEST_SKIP() << "pulseaudio could not be started";
  TempFolder folder;
  // Another program plays loudly on the same sink; it stays out of the recording.
  const std::string other =
      "ffmpeg -nostdin -loglevel error -re -f lavfi -i 'sine=frequency=600:duration=8' -af "
      "volume=0.9 -f pulse -server " +
      server.server() + " other >/dev/null 2>&1 & echo $!";
  FILE* pipe = popen(other.c_str(), "r");
  ASSERT_TRUE(pipe);
  long other_pid = 0;
  ASSERT_EQ(std::fscanf(pipe, "%ld", &other_pid), 1);
  pclose(pipe);

  TonePlayer tone(1000, 0.25);  // -15 dB
  ASSERT_TRUE(tone.playing());
  recorder_fixture::SyntheticWindow window;
  const auto path = folder.path() / "sound.mp4";
  ASSERT_EQ(wexa_recording_start(window.id, path.c_str(), 0, 0, 0, 0, 720), 1);
  // The recorder finds our stream within a scan or two and records it.
  ASSERT_TRUE(wait_for([] { return native::recording_status()["appAudioMs"].get<int>() >= 3000; },
                       std::chrono::seconds(30)))
      << native::recording_status().dump();
  wexa_recording_stop();
  ::kill(static_cast<pid_t>(other_pid), SIGTERM);
  const Json done = native::recording_status();
  EXPECT_EQ(done["error"], "");
  const Json facts = media_probe(path.string());
  ASSERT_FALSE(facts.contains("error")) << facts.dump();
  double loudest = -100;
  for (const auto& level : facts["loudness"]) loudest = std::max(loudest, level.get<double>());
  // Our tone alone is -15 dB; with the other program's -1 dB tone it would be far louder.
  EXPECT_NEAR(loudest, -15.0, 1.5) << facts.dump();
  EXPECT_NEAR(facts["audioMs"].get<double>(), facts["durationMs"].get<double>(), 100);
}

TEST(AppSound, ALostServerIsFoundAgainAndTheRecordingGoesOn) {
  recorder_fixture::PrivateSoundServer server;
  if (!server.ready()) GTEST_SKIP() << "pulseaudio could not be started";
  TempFolder folder;
  recorder_fixture::SyntheticWindow window;
  const auto path = folder.path() / "restart.mp4";
  auto tone = std::make_unique<TonePlayer>(500, 0.25);
  ASSERT_EQ(wexa_recording_start(window.id, path.c_str(), 0, 0, 0, 0, 720), 1);
  // Our sound arrives: the recorder is connected.
  ASSERT_TRUE(wait_for([] { return native::recording_status()["appAudioMs"].get<int>() >= 200; }));
  EXPECT_EQ(native::recording_status()["restarts"], 0);
  ASSERT_TRUE(server.restart());
  tone.reset();
  ASSERT_TRUE(wait_for([] { return native::recording_status()["restarts"].get<int>() >= 1; }))
      << native::recording_status().dump();
  const auto frames = native::recording_status()["frames"].get<int>();
  ASSERT_TRUE(wait_for([&] { return native::recording_status()["frames"].get<int>() > frames; }));
  wexa_recording_stop();
  const Json done = native::recording_status();
  EXPECT_EQ(done["error"], "");
  EXPECT_EQ(done["restarts"], 1);
  const Json facts = media_probe(path.string());
  ASSERT_FALSE(facts.contains("error")) << facts.dump();
  EXPECT_NEAR(facts["audioMs"].get<double>(), facts["durationMs"].get<double>(), 100);
}

}  // namespace
}  // namespace native::recorder
