// The engine's devices over a private PulseAudio: the lists as GStreamer's device monitor gives
// them, hot-plugged sinks and sources, the choice and its fall-back, capture from the chosen
// microphone, playout and the speaker test on the chosen speaker, and the sound server dying
// under a running capture. No camera exists on these machines: cameras are only checked absent.
#include <gtest/gtest.h>

#include <cmath>
#include <condition_variable>
#include <cstdio>
#include <deque>
#include <fstream>
#include <mutex>

#include "core/control/temp_folder.hpp"
#include "desktop/native/call/webrtc/device_media.hpp"
#include "desktop/native/call/webrtc/gst_devices.hpp"
#include "desktop/native/call/webrtc/playout.hpp"
#include "support/call/sound_server.hpp"

// LeakSanitizer, for library-internal state only: GLib's buffer made in its library constructor;
// what libpulse and GStreamer's pulse elements keep when their sound server is killed under them
// (a context and its pending operations, never freed by the library); ximagesrc's copy of its
// display name, which it does not free when it is finalized.
extern "C" const char* __lsan_default_suppressions() {
  return "leak:_dl_init\n"
         "leak:libpulse.so\n"
         "leak:libgstpulseaudio.so\n"
         "leak:libgstximagesrc.so\n";
}
extern "C" const char* __asan_default_options() {
  return "fast_unwind_on_malloc=0";
}

namespace native::call::webrtc {
namespace {

using testing_support::SoundServer;

// What the monitor reported, waited for with a bound.
struct Events {
  std::mutex m;
  std::condition_variable cv;
  std::deque<std::pair<bool, std::string>> seen;  // added?, id

  GstDevices::Changed sink() {
    return [this](DeviceType, bool added, const DeviceInfo& d) {
      const std::lock_guard guard(m);
      seen.emplace_back(added, d.id);
      cv.notify_all();
    };
  }
  bool wait(bool added, const std::string& id) {
    std::unique_lock lock(m);
    return cv.wait_for(lock, std::chrono::seconds(10), [&] {
      for (const auto& e : seen) {
        if (e.first == added && e.second == id) return true;
      }
      return false;
    });
  }
};

struct Latch {
  std::mutex m;
  std::condition_variable cv;
  bool done = false;
  void open() {
    const std::lock_guard guard(m);
    done = true;
    cv.notify_all();
  }
  bool wait(int seconds = 10) {
    std::unique_lock lock(m);
    return cv.wait_for(lock, std::chrono::seconds(seconds), [&] { return done; });
  }
};

bool has(const std::vector<DeviceInfo>& list, const std::string& id) {
  for (const auto& d : list) {
    if (d.id == id) return true;
  }
  return false;
}

// Playback streams the server has now.
int playing_streams() {
  const std::string out = SoundServer::pactl_output("list short sink-inputs");
  return static_cast<int>(std::count(out.begin(), out.end(), '\n'));
}

// The server's index of a sink, and whether a playback stream plays on that sink.
std::string sink_index(const std::string& name) {
  const std::string out = SoundServer::pactl_output("list short sinks");
  std::size_t at = 0;
  while (at < out.size()) {
    const std::size_t end = out.find('\n', at);
    const std::string line = out.substr(at, end - at);
    const std::size_t tab = line.find('\t');
    if (tab != std::string::npos &&
        line.substr(tab + 1, line.find('\t', tab + 1) - tab - 1) == name) {
      return line.substr(0, tab);
    }
    if (end == std::string::npos) break;
    at = end + 1;
  }
  return {};
}
bool stream_on(const std::string& sink) {
  // Short sink-input lines: index, sink index, client, driver, format.
  const std::string out = SoundServer::pactl_output("list short sink-inputs");
  std::size_t at = 0;
  while (at < out.size()) {
    const std::size_t end = out.find('\n', at);
    const std::string line = out.substr(at, end - at);
    const std::size_t tab = line.find('\t');
    if (tab != std::string::npos &&
        line.substr(tab + 1, line.find('\t', tab + 1) - tab - 1) == sink) {
      return true;
    }
    if (end == std::string::npos) break;
    at = end + 1;
  }
  return false;
}

class EngineDevices : public ::testing::Test {
 protected:
  void SetUp() override {
    gst_init(nullptr, nullptr);
    ASSERT_TRUE(server_.ready()) << "pulseaudio did not start (scripts/install-deps installs it)";
    ASSERT_TRUE(devices_.start(events_.sink()));
  }

  SoundServer server_;
  Events events_;
  GstDevices devices_;
};

TEST_F(EngineDevices, ListsTheServersSinksAndSourcesButNoMonitor) {
  const auto speakers = devices_.devices(DeviceType::speaker);
  const auto mics = devices_.devices(DeviceType::microphone);
  ASSERT_TRUE(has(speakers, "rec"));
  ASSERT_TRUE(has(mics, "mic"));
  EXPECT_FALSE(has(mics, "rec.monitor"));
  for (const auto& d : speakers) {
    if (d.id == "rec") {
      EXPECT_EQ(d.name, "Desk");
    }
  }
  EXPECT_EQ(devices_.current_device(DeviceType::speaker), "rec");
  EXPECT_EQ(devices_.current_device(DeviceType::microphone), "mic");
  // No camera on this machine: nothing current, nothing to open.
  if (devices_.devices(DeviceType::camera).empty()) {
    EXPECT_EQ(devices_.current_device(DeviceType::camera), "");
    EXPECT_EQ(devices_.make_element(DeviceType::camera), nullptr);
  }
  EXPECT_EQ(devices_.set_current_device(DeviceType::speaker, "nowhere"), -1);
  EXPECT_EQ(devices_.current_device(DeviceType::speaker), "rec");
}

TEST_F(EngineDevices, PluggedSpeakerCanBeChosenAndItsLossFallsBackToTheDefault) {
  const std::string module = SoundServer::pactl_output(
      "load-module module-null-sink sink_name=usb "
      "sink_properties=device.description=USB");
  ASSERT_FALSE(module.empty());
  ASSERT_TRUE(events_.wait(true, "usb"));
  ASSERT_TRUE(has(devices_.devices(DeviceType::speaker), "usb"));

  ASSERT_EQ(devices_.set_current_device(DeviceType::speaker, "usb"), 0);
  devices_.follow_system_default(DeviceType::speaker, false);
  EXPECT_EQ(devices_.current_device(DeviceType::speaker), "usb");
  devices_.follow_system_default(DeviceType::speaker, true);
  EXPECT_EQ(devices_.current_device(DeviceType::speaker), "rec");
  devices_.follow_system_default(DeviceType::speaker, false);

  // Playback on the chosen speaker while it is there: the server shows its stream on "usb".
  auto out = std::make_unique<Playout>(100, devices_.make_element(DeviceType::speaker));
  ASSERT_TRUE(out->playing());
  std::vector<std::int16_t> block(960, 100);
  const std::string usb_index = sink_index("usb");
  bool on_usb = false;
  for (int i = 0; i < 200 && !on_usb; ++i) {
    out->push(block.data(), block.size());
    on_usb = stream_on(usb_index);
    if (!on_usb) std::this_thread::sleep_for(std::chrono::milliseconds(20));  // an outside process
  }
  EXPECT_TRUE(on_usb) << SoundServer::pactl_output("list short sink-inputs");

  ASSERT_EQ(SoundServer::pactl("unload-module " + module), 0);
  ASSERT_TRUE(events_.wait(false, "usb"));
  EXPECT_FALSE(has(devices_.devices(DeviceType::speaker), "usb"));
  EXPECT_EQ(devices_.current_device(DeviceType::speaker), "rec");
  out->push(block.data(), block.size());  // its sink is gone: harmless
  out.reset();
}

TEST_F(EngineDevices, ChosenMicrophoneDeliversSoundAndAPluggedOneIsListed) {
  const std::string module = SoundServer::pactl_output(
      "load-module module-null-source source_name=headset "
      "description=Headset");
  ASSERT_TRUE(events_.wait(true, "headset"));
  ASSERT_EQ(devices_.set_current_device(DeviceType::microphone, "headset"), 0);
  devices_.follow_system_default(DeviceType::microphone, false);
  EXPECT_EQ(devices_.current_device(DeviceType::microphone), "headset");

  Latch heard;
  std::atomic<std::size_t> samples{0};
  auto capture = DevicePipeline::microphone(
      devices_.make_element(DeviceType::microphone),
      [&](const std::int16_t*, std::size_t n) {
        if (samples.fetch_add(n) + n >= 16000 / 5) heard.open();
      },
      [] {});
  ASSERT_NE(capture, nullptr);
  ASSERT_TRUE(heard.wait()) << samples.load();
  EXPECT_TRUE(capture->running());
  capture.reset();
  SoundServer::pactl("unload-module " + module);
  ASSERT_TRUE(events_.wait(false, "headset"));
  EXPECT_EQ(devices_.current_device(DeviceType::microphone), "mic");
}

TEST_F(EngineDevices, SpeakerTestPlaysAFileAndRefusesAMissingOne) {
  TempFolder folder;
  const auto wav = folder.path() / "ding.wav";
  {
    // 0.5 s of 440 Hz, 16-bit mono at 16 kHz.
    const std::uint32_t n = 8000;
    std::ofstream f(wav, std::ios::binary);
    const auto u32 = [&](std::uint32_t v) { f.write(reinterpret_cast<const char*>(&v), 4); };
    const auto u16 = [&](std::uint16_t v) { f.write(reinterpret_cast<const char*>(&v), 2); };
    f.write("RIFF", 4);
    u32(36 + n * 2);
    f.write("WAVEfmt ", 8);
    u32(16);
    u16(1);
    u16(1);
    u32(16000);
    u32(32000);
    u16(2);
    u16(16);
    f.write("data", 4);
    u32(n * 2);
    for (std::uint32_t i = 0; i < n; ++i) {
      u16(static_cast<std::uint16_t>(static_cast<std::int16_t>(8000 * std::sin(i * 0.1728))));
    }
  }
  SpeakerTest test;
  EXPECT_EQ(test.start((folder.path() / "none.wav").string(), 100,
                       devices_.make_element(DeviceType::speaker)),
            -1);
  ASSERT_EQ(test.start(wav.string(), 100, devices_.make_element(DeviceType::speaker)), 0);
  // The server shows the file's stream on the speaker.
  bool seen = false;
  for (int i = 0; i < 200 && !seen; ++i) {
    seen = playing_streams() == 1;
    if (!seen) std::this_thread::sleep_for(std::chrono::milliseconds(20));  // an outside process
  }
  EXPECT_TRUE(seen);
  test.stop();
}

// The sound server dies under a running capture: the capture reports its failure once and is
// torn down without hanging; a new capture without a server cannot be opened.
TEST_F(EngineDevices, SoundServerGoingAwayEndsTheCaptureWithoutHanging) {
  Latch running;
  Latch failed;
  std::atomic<int> failures{0};
  auto capture = DevicePipeline::microphone(
      devices_.make_element(DeviceType::microphone),
      [&](const std::int16_t*, std::size_t) { running.open(); },
      [&] {
        failures.fetch_add(1);
        failed.open();
      });
  ASSERT_NE(capture, nullptr);
  ASSERT_TRUE(running.wait());
  server_.stop();
  ASSERT_TRUE(failed.wait());
  EXPECT_TRUE(capture->failed());
  capture.reset();
  EXPECT_EQ(failures.load(), 1);

  GstElement* src = gst_element_factory_make("pulsesrc", nullptr);
  EXPECT_EQ(DevicePipeline::microphone(
                src, [](const std::int16_t*, std::size_t) {}, [] {}),
            nullptr);
  // A new probe no longer lists the dead server's devices.
  devices_.rescan();
  EXPECT_TRUE(devices_.devices(DeviceType::microphone).empty());
  EXPECT_TRUE(devices_.devices(DeviceType::speaker).empty());
  EXPECT_EQ(devices_.make_element(DeviceType::microphone), nullptr);
}

// No camera exists on these machines: the camera chain is driven by a test source standing in for
// v4l2src, and a V4L2 node that is not there stands for a camera that cannot be opened.
TEST(CameraCapture, PicturesComeAtTheCallsSizeWhateverTheCameraGives) {
  gst_init(nullptr, nullptr);
  GstElement* camera = gst_parse_bin_from_description(
      "videotestsrc is-live=true ! video/x-raw,format=YUY2,width=1280,height=720,framerate=30/1",
      TRUE, nullptr);
  ASSERT_NE(camera, nullptr);
  Latch seen;
  std::atomic<std::size_t> size{0};
  std::atomic<std::uint32_t> width{0};
  auto capture = DevicePipeline::camera(
      camera,
      [&](const std::uint8_t*, std::size_t n, std::uint32_t w, std::uint32_t) {
        size = n;
        width = w;
        seen.open();
      },
      [] {});
  ASSERT_NE(capture, nullptr);
  ASSERT_TRUE(seen.wait());
  EXPECT_EQ(size.load(), 640U * 360U * 3U / 2U);
  EXPECT_EQ(width.load(), 640U);
}

TEST(CameraCapture, ACameraThatCannotBeOpenedIsReportedNotStarted) {
  gst_init(nullptr, nullptr);
  GstElement* missing = gst_element_factory_make("v4l2src", nullptr);
  ASSERT_NE(missing, nullptr);
  g_object_set(missing, "device", "/dev/video-none", nullptr);
  Latch failed;
  auto capture = DevicePipeline::camera(
      missing, [](const std::uint8_t*, std::size_t, std::uint32_t, std::uint32_t) {},
      [&] { failed.open(); });
  // Refused at the start, or failing right after it: never running.
  if (capture != nullptr) {
    EXPECT_TRUE(failed.wait());
    EXPECT_FALSE(capture->running());
  }
}

}  // namespace
}  // namespace native::call::webrtc
