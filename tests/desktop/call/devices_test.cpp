// The host's cameras, microphones and speakers over a scripted device monitor: the lists in the
// status, choices taken and refused, a chosen device unplugged and plugged back between polls,
// and the synthetic call that lists nothing.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "desktop/call/fake_call_sdk.hpp"
#include "desktop/native/call/entries.hpp"
#include "desktop/native/call/wexa_call.h"

namespace native::call {
namespace {

using nlohmann::json;
constexpr DeviceType camera = DeviceType::camera;
constexpr DeviceType microphone = DeviceType::microphone;
constexpr DeviceType speaker = DeviceType::speaker;

// Drives one host over a fake call engine and a scripted set of devices. A test plugs or unplugs
// devices, calls the host's C functions and reads the result back as status JSON. Time stands
// still unless poll_after moves the clock, so a test decides exactly which poll reads the device
// lists again.
class DevicesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    sdk = std::make_shared<FakeCallSdk>();
    sdk->manager = &devices;
    sdk->enter_result.reset();
    sdk->exit_reason.reset();
    host = create_host(
        1, [this] { return sdk; }, clock);
    // The mutex belongs to the host, so both fakes can be given its address only once create_host
    // has returned.
    sdk->host_lock = &host->mutex;
    devices.host_lock = &host->mutex;
  }
  // The host goes before the fixture's members do: its engine factory captures this, and it works
  // with the fixture's clock and devices.
  void TearDown() override { wexa_rtc_destroy_host(host); }

  json status() { return json::parse(wexa_rtc_status(host)); }
  // Entered, answered, and the first poll that starts the devices.
  json in_room(bool synthetic = false, bool mic = true, bool cam = true) {
    wexa_rtc_enter_room(host, 1400000000, "alice", "sig", "class-7", "", synthetic ? 1 : 0, 0,
                        mic ? 1 : 0, cam ? 1 : 0);
    // The answer to entering is delivered by hand on the test's thread, so the status that follows
    // already sees the room entered. That status also makes the first listing, from which the next
    // second is counted.
    host->on_enter_room(80);
    return status();
  }
  // The empty user id marks the picture as the local one. The frame points into a buffer that is
  // gone on return, so a later has_local_picture depends on the host having copied the pixels
  // during the call.
  void local_picture() {
    std::vector<std::uint8_t> pixels(8 * 8 * 4, 9);
    VideoFrame f;
    f.data = pixels.data();
    f.length = pixels.size();
    f.width = 8;
    f.height = 8;
    host->on_render_video_frame("", Stream::main, &f);
  }
  // The buffer holds exactly the 8 × 8 picture of local_picture at four bytes a pixel, 256 bytes.
  // seq starts at 0 on each call, so nothing is carried over from an earlier one.
  bool has_local_picture() {
    std::vector<unsigned char> buffer(8 * 8 * 4);
    std::uint32_t w = 0;
    std::uint32_t h = 0;
    std::uint64_t seq = 0;
    return wexa_rtc_local_frame(host, 0, buffer.data(), 256, &w, &h, &seq) > 0;
  }
  std::size_t count(const std::string& op) {
    // The list is taken once into a local, so that begin and end belong to the same container.
    const auto ops = sdk->ops();
    return static_cast<std::size_t>(std::count(ops.begin(), ops.end(), op));
  }
  // The clock moves before the poll: 1000 ms after the last listing brings a new one, 999 ms still
  // shows the old lists.
  json poll_after(std::int64_t ms) {
    clock.advance_ms(ms);
    return status();
  }

  base::ManualClock clock{0, 1'000'000};
  FakeDevices devices;
  std::shared_ptr<FakeCallSdk> sdk;
  Host* host = nullptr;
};

// Audio devices without an id are left out even when they have a name, so "Ghost" appears in
// neither list. The camera without an id counts towards cameraDeviceCount, which is therefore 2.
TEST_F(DevicesTest, ListsKeepTheEngineOrderWithFallbackNames) {
  devices.plug(camera, "usb-2", "Front");
  devices.plug(camera, "", "");  // a camera without id is still listed
  devices.plug(microphone, "", "Ghost");
  devices.plug(microphone, "m1", "");
  devices.plug(speaker, "", "Ghost");
  devices.plug(speaker, "s1", "");
  devices.current[camera] = "usb-2";
  const json s = in_room();
  EXPECT_EQ(s["cameraDevices"],
            json::parse(R"([{"id":"usb-2","name":"Front"},{"id":"","name":"Camera"}])"));
  EXPECT_EQ(s["cameraDeviceCount"], 2);
  EXPECT_EQ(s["cameraSelectedId"], "usb-2");
  EXPECT_EQ(s["cameraSelectionMissing"], false);
  EXPECT_EQ(s["cameraSelectionFailed"], false);
  EXPECT_EQ(s["micDevices"], json::parse(R"([{"id":"m1","name":"Microphone"}])"));
  // The choice is made after the listing: the next listing shows it.
  EXPECT_EQ(poll_after(1000)["micSelectedId"], "m1");  // no choice: the system default
  EXPECT_EQ(s["micSelectionMissing"], false);
  EXPECT_EQ(s["speakerDevices"], json::parse(R"([{"id":"s1","name":"Speaker"}])"));
  EXPECT_TRUE(devices.following[microphone]);
  EXPECT_TRUE(devices.following[speaker]);
}

// An empty list means different things for the two kinds. The camera is still tried once and is
// merely not ready, while the microphone counts as missing and is not started.
TEST_F(DevicesTest, BareComputerStartsTheCameraButNeverTheMicrophone) {
  const json s = in_room();
  EXPECT_EQ(s["cameraDevices"], json::array());
  EXPECT_EQ(s["cameraDeviceCount"], 0);
  EXPECT_EQ(s["cameraSelectionMissing"], false);
  EXPECT_EQ(s["cameraAttempt"], 1);
  EXPECT_EQ(s["cameraReady"], false);
  EXPECT_EQ(s["cameraStartRequested"], true);
  EXPECT_EQ(s["cameraPermission"], "authorized");
  EXPECT_EQ(s["micDevices"], json::array());
  EXPECT_EQ(s["micSelectionMissing"], true);
  // The key is absent, not false, as long as the microphone has never been started; after a start
  // and a stop it reads false.
  EXPECT_FALSE(s.contains("micStartRequested"));
  EXPECT_FALSE(sdk->called("start_local_audio"));
  // Switching the microphone on does not force a start without a device. The wish is kept, and the
  // listing that first finds one acts on it.
  wexa_rtc_set_microphone(host, 1);
  EXPECT_FALSE(sdk->called("start_local_audio"));
  // Still no microphone a few polls later, and it shows up without a restart.
  EXPECT_FALSE(poll_after(1000).contains("micStartRequested"));
  devices.plug(microphone, "m1", "Desk");
  const json later = poll_after(1000);
  EXPECT_EQ(later["micSelectionMissing"], false);
  EXPECT_EQ(later["micStartRequested"], true);
  EXPECT_EQ(later["micPermission"], "authorized");
  EXPECT_EQ(count("start_local_audio"), 1U);
}

TEST_F(DevicesTest, UnpluggedCameraStopsAndReturnsWithANewAttempt) {
  devices.plug(camera, "c0");
  devices.plug(camera, "c1");
  EXPECT_EQ(wexa_rtc_select_camera(host, "c1"), 1);  // kept for the first call
  json s = in_room();
  EXPECT_EQ(s["cameraAttempt"], 1);
  // The choice was applied after the listing in in_room, so the selected id shows up one listing
  // later.
  EXPECT_EQ(poll_after(1000)["cameraSelectedId"], "c1");
  local_picture();
  ASSERT_TRUE(has_local_picture());

  // The last listing was at 1000 ms on this test's clock. The poll at 1999 ms therefore still
  // reports the old state, and the one at 2000 ms finds c1 gone.
  devices.unplug(camera, "c1");
  s = poll_after(999);  // lists are read at most once a second
  EXPECT_EQ(s["cameraSelectionMissing"], false);
  EXPECT_TRUE(has_local_picture());
  s = poll_after(1);
  EXPECT_EQ(s["cameraSelectionMissing"], true);
  EXPECT_EQ(s["cameraStartRequested"], false);
  // c0 is still attached, yet the host does not switch to it: a chosen camera is waited for, not
  // replaced. The last local picture is dropped as well, so no frozen image stays on view.
  EXPECT_EQ(s["cameraDeviceCount"], 1);
  EXPECT_EQ(count("stop_local_preview"), 1U);
  EXPECT_FALSE(has_local_picture());
  s = poll_after(1000);  // still gone: nothing is retried
  EXPECT_EQ(s["cameraAttempt"], 1);
  EXPECT_EQ(count("start_local_preview"), 1U);

  devices.plug(camera, "c1");
  s = poll_after(1000);
  EXPECT_EQ(s["cameraSelectionMissing"], false);
  EXPECT_EQ(s["cameraStartRequested"], true);
  // The number grows with each start of the preview, so the return of the camera shows as attempt
  // 2.
  EXPECT_EQ(s["cameraAttempt"], 2);
  EXPECT_EQ(count("start_local_preview"), 2U);
  EXPECT_EQ(poll_after(1000)["cameraSelectedId"], "c1");
}

// Missing and running are tracked apart. With the camera switched off, its return clears the
// missing flag but starts nothing, and cameraAttempt never appears.
TEST_F(DevicesTest, UnpluggedCameraWhileOffIsNotRestarted) {
  devices.plug(camera, "c1");
  wexa_rtc_select_camera(host, "c1");
  in_room(false, true, false);
  devices.unplug(camera, "c1");
  EXPECT_EQ(poll_after(1000)["cameraSelectionMissing"], true);
  devices.plug(camera, "c1");
  const json s = poll_after(1000);
  EXPECT_EQ(s["cameraSelectionMissing"], false);
  EXPECT_FALSE(s.contains("cameraAttempt"));
  EXPECT_FALSE(sdk->called("start_local_preview"));
}

TEST_F(DevicesTest, UnpluggedMicrophoneStopsAndReturns) {
  devices.plug(microphone, "m1");
  devices.plug(microphone, "m2");
  EXPECT_EQ(wexa_rtc_select_microphone(host, "m2"), 1);
  json s = in_room(false, true, false);
  EXPECT_EQ(s["micSelectedId"], "m2");
  EXPECT_FALSE(devices.following[microphone]);
  // The empty user id stands for the own microphone, so this level comes back as micVolume.
  const std::vector<VolumeEntry> loud = {{"", 80}};
  host->on_user_volumes(loud, 80);
  EXPECT_EQ(status()["micVolume"], 80);

  devices.unplug(microphone, "m2");
  s = poll_after(1000);
  EXPECT_EQ(s["micSelectionMissing"], true);
  EXPECT_EQ(s["micStartRequested"], false);
  // The level is reset with the stop; otherwise the meter would stay at the last 80 with no
  // microphone behind it.
  EXPECT_EQ(s["micVolume"], 0);
  EXPECT_EQ(count("stop_local_audio"), 1U);
  EXPECT_EQ(count("mute_local_audio"), 1U);

  devices.plug(microphone, "m2");
  s = poll_after(1000);
  EXPECT_EQ(s["micStartRequested"], true);
  EXPECT_EQ(count("start_local_audio"), 2U);
}

// No microphone was chosen here, so missing follows from the empty list alone, not from a lost
// choice.
TEST_F(DevicesTest, AudioServerGoneMidCallStopsTheMicrophoneAndListsNothing) {
  devices.plug(microphone, "m1");
  devices.plug(speaker, "s1");
  in_room();
  devices.attached.clear();
  devices.current.clear();
  const json s = poll_after(1000);
  EXPECT_EQ(s["micDevices"], json::array());
  EXPECT_EQ(s["micSelectionMissing"], true);
  EXPECT_EQ(s["micStartRequested"], false);
  EXPECT_EQ(s["speakerDevices"], json::array());
  EXPECT_EQ(s["speakerSelectedId"], "");
  EXPECT_EQ(s["phase"], 2);
}

// A lost speaker is handled unlike a lost camera or microphone: the choice is forgotten and the
// system default takes over, so sound goes on and nothing waits for the old device.
TEST_F(DevicesTest, VanishedSpeakerFallsBackToTheDefault) {
  devices.plug(speaker, "s1");
  devices.plug(speaker, "s2");
  in_room();
  EXPECT_EQ(wexa_rtc_select_speaker(host, "s2"), 1);
  EXPECT_FALSE(devices.following[speaker]);
  EXPECT_EQ(status()["speakerSelectedId"], "s2");
  EXPECT_EQ(wexa_rtc_select_speaker(host, "s9"), 0);  // not attached: s2 stays
  EXPECT_EQ(host->choices.speaker, "s2");
  EXPECT_EQ(status()["speakerSelectedId"], "s2");

  devices.unplug(speaker, "s2");
  const json s = poll_after(1000);
  EXPECT_EQ(s["speakerSelectedId"], "s1");
  EXPECT_TRUE(devices.following[speaker]);
  EXPECT_EQ(host->choices.speaker, "");
  devices.plug(speaker, "s2");  // choosing again is needed to get it back
  EXPECT_EQ(poll_after(1000)["speakerSelectedId"], "s1");
}

TEST_F(DevicesTest, ChoosingAnAbsentCameraKeepsTheRunningOne) {
  devices.plug(camera, "c1");
  devices.plug(camera, "c2");
  wexa_rtc_select_camera(host, "c1");
  in_room();
  EXPECT_EQ(wexa_rtc_select_camera(host, "nowhere"), 0);
  // The remembered choice is read from the host itself, because the status shows only the device
  // in use.
  EXPECT_EQ(host->choices.camera, "c1");
  json s = status();
  EXPECT_EQ(s["cameraSelectionMissing"], false);
  EXPECT_EQ(s["cameraStartRequested"], true);
  EXPECT_EQ(s["cameraAttempt"], 2);  // the try stopped it, the restored choice started it
  EXPECT_EQ(count("stop_local_preview"), 1U);

  // Changing to an attached camera restarts the preview too, which makes this attempt 3 after the
  // first start and the restored one.
  EXPECT_EQ(wexa_rtc_select_camera(host, "c2"), 1);
  s = status();
  EXPECT_EQ(s["cameraSelectedId"], "c2");
  EXPECT_EQ(s["cameraAttempt"], 3);
  EXPECT_EQ(s["cameraSelectionFailed"], false);
}

TEST_F(DevicesTest, RefusedChoiceBeforeTheCallKeepsTheCameraOff) {
  devices.plug(camera, "c1");
  devices.refused.insert("c1");
  // Before the call the choice is only stored, so it returns 1 even for a device that will refuse
  // it. The refusal surfaces once the devices start, and the camera then stays off instead of
  // opening another one.
  EXPECT_EQ(wexa_rtc_select_camera(host, "c1"), 1);
  const json s = in_room();
  EXPECT_EQ(s["cameraSelectionFailed"], true);
  EXPECT_FALSE(s.contains("cameraAttempt"));
  EXPECT_FALSE(sdk->called("start_local_preview"));
}

TEST_F(DevicesTest, SyntheticCallListsAndChoosesNothing) {
  // Devices are plugged in on purpose: the missing keys below then come from the synthetic call
  // and not from empty lists.
  devices.plug(camera, "c1");
  devices.plug(microphone, "m1");
  devices.plug(speaker, "s1");
  const json s = in_room(true);
  EXPECT_EQ(wexa_rtc_select_camera(host, "c1"), 0);
  EXPECT_EQ(wexa_rtc_select_microphone(host, "m1"), 0);
  EXPECT_EQ(wexa_rtc_select_speaker(host, "s1"), 0);
  // A full second passes so that a new listing would be due if this call made any.
  const json later = poll_after(1000);
  for (const char* key :
       {"cameraDevices", "cameraDeviceCount", "cameraSelectedId", "cameraSelectionMissing",
        "cameraSelectionFailed", "micDevices", "micSelectedId", "micSelectionMissing",
        "speakerDevices", "speakerSelectedId"}) {
    // The keys must be absent altogether; an empty list would read as a computer without devices.
    EXPECT_FALSE(later.contains(key)) << key;
  }
  EXPECT_EQ(s["cameraAttempt"], 1);
  EXPECT_EQ(s["cameraPermission"], "authorized");
  EXPECT_EQ(s["micStartRequested"], true);
  EXPECT_EQ(s["micPermission"], "authorized");
  // An entry here would mean that the host had set the follow-the-default state of a real device.
  EXPECT_TRUE(devices.following.empty());
}

}  // namespace
}  // namespace native::call
