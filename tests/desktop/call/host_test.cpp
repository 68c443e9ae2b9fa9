// The call host over the fake engine: the phase table, the status document, the message stores
// and their bounds, the send rules, the picture filters, the audio-frame route and the periodic
// checks of the status poll.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <stdexcept>
#include <thread>

#include "desktop/call/fake_call_sdk.hpp"
#include "desktop/native/call/entries.hpp"
#include "desktop/native/call/wexa_call.h"

namespace native::call {
namespace {

using nlohmann::json;

// Gives each test a new host on a hand-moved clock, with an engine that leaves entry and exit
// pending. A test plays the engine by calling the host's callbacks itself, then reads the outcome
// through the exported functions.
class HostTest : public ::testing::Test {
 protected:
  void SetUp() override {
    sdk = std::make_shared<FakeCallSdk>();
    sdk->enter_result.reset();  // entry and exit are answered by hand
    sdk->exit_reason.reset();
    // The factory hands out the engine that the test also holds, so what the host does to it can
    // be inspected, even before the host has asked for it.
    host = create_host(
        1, [this] { return sdk; }, clock);
    // Possible only now, as the mutex is a member of the host. From here on, a logged engine
    // operation called with that mutex held hangs the test.
    sdk->host_lock = &host->mutex;
  }
  void TearDown() override {
    wexa_rtc_destroy_host(host);
    // Also covers a test that stopped at a failed assertion before withdrawing its own recording.
    const std::lock_guard guard(recording_lock());
    set_recording_microphone_locked({});
  }

  // Polling is an action, not just a read: it starts devices, updates the audio route, sends
  // synthetic media and checks timeouts. Many tests call it for that effect alone.
  json status() { return json::parse(wexa_rtc_status(host)); }
  void enter(bool synthetic = false, bool mic = true, bool camera = true) {
    wexa_rtc_enter_room(host, 1400000000, "alice", "sig", "class-7", "key", synthetic ? 1 : 0, 0,
                        mic ? 1 : 0, camera ? 1 : 0);
  }
  // A result of zero or more means success, so this ends in phase 2. The devices are still off
  // until the first status().
  void in_room(bool synthetic = false) {
    enter(synthetic);
    host->on_enter_room(120);
  }
  void message(std::string_view sender, std::uint32_t command, std::size_t length,
               std::uint8_t fill = 1) {
    std::vector<std::uint8_t> data(length, fill);
    host->on_custom_message(sender, command, 0, data.data(), static_cast<std::uint32_t>(length));
  }
  std::uint32_t receive(std::uint32_t command, std::string* sender = nullptr,
                        std::uint32_t sender_capacity = 513, std::uint32_t data_capacity = 910,
                        std::vector<std::uint8_t>* data = nullptr) {
    // One spare zeroed byte keeps the sender text terminated and the pointers non-null, whatever
    // capacity a test passes.
    std::vector<char> s(sender_capacity + 1, 0);
    std::vector<std::uint8_t> d(data_capacity + 1, 0);
    const auto n =
        wexa_rtc_receive_message(host, command, s.data(), sender_capacity, d.data(), data_capacity);
    if (sender != nullptr) *sender = s.data();
    if (data != nullptr) data->assign(d.begin(), d.begin() + n);
    return n;
  }
  void picture(std::string_view user, Stream stream, std::uint32_t w, std::uint32_t h,
               std::size_t length = 0, int format = VideoFrame::bgra32) {
    // Length 0 stands for a full picture at 4 bytes a pixel, so 4 by 4 gives 64 bytes. Any other
    // length makes a picture whose bytes need not match its size.
    std::vector<std::uint8_t> pixels(length != 0 ? length : std::size_t{w} * h * 4, 7);
    VideoFrame f;
    f.pixel_format = format;
    f.data = pixels.data();
    f.length = pixels.size();
    f.width = w;
    f.height = h;
    f.rotation = 1;
    host->on_render_video_frame(user, stream, &f);
  }
  // Asks as a caller that has seen nothing yet (sequence 0). The result 0 means that no picture
  // was copied, which includes one too large for the buffer of 64 by 64.
  std::uint64_t frame_sequence(const char* user) {
    std::vector<unsigned char> buffer(64 * 64 * 4);
    std::uint32_t w = 0;
    std::uint32_t h = 0;
    std::uint64_t seq = 0;
    int rotation = 0;
    const int n =
        wexa_rtc_remote_frame(host, user, 0, buffer.data(),
                              static_cast<std::uint32_t>(buffer.size()), &w, &h, &seq, &rotation);
    return n > 0 ? seq : 0;
  }

  // Time stands still unless a test moves it, so limits can be checked to the millisecond.
  base::ManualClock clock{0, 1'000'000};
  std::shared_ptr<FakeCallSdk> sdk;
  Host* host = nullptr;
};

TEST_F(HostTest, NewHostReportsIdleAndHoldsNothing) {
  const auto s = status();
  EXPECT_EQ(s["phase"], 0);
  EXPECT_EQ(s["status"], "未加入通话");
  EXPECT_EQ(s["exitSeen"], false);
  // The document is const, and reading a missing key from a const json object is not allowed.
  // These keys must therefore exist from the start; optional ones are tested with contains.
  for (const char* key : {"micVolume", "remoteVolume", "localFrames", "remoteFrames",
                          "decodedAudioFrames", "capturedAudioFrames"}) {
    EXPECT_EQ(s[key], 0) << key;
  }
  EXPECT_EQ(s["mic"], false);
  EXPECT_EQ(s["windowVisible"], true);
  EXPECT_EQ(frame_sequence("alice"), 0U);
  EXPECT_EQ(receive(5), 0U);
  EXPECT_EQ(receive(3), 0U);
  EXPECT_TRUE(sdk->ops().empty());  // the engine is not touched before the first entry
}

TEST_F(HostTest, EntryReplacesTheDocumentAndAsksTheEngine) {
  enter(false, true, false);
  const auto s = status();
  EXPECT_EQ(s["phase"], 1);
  EXPECT_EQ(s["sdk"], "fake 1.0");
  EXPECT_EQ(s["status"], "正在加入腾讯房间…");
  EXPECT_EQ(s["synthetic"], false);
  EXPECT_EQ(s["mic"], true);
  EXPECT_EQ(s["camera"], false);
  EXPECT_EQ(sdk->entered.user_id, "alice");
  EXPECT_EQ(sdk->entered.str_room_id, "class-7");
  // The room is given by its text name, so the numeric id stays 0.
  EXPECT_EQ(sdk->entered.room_id, 0U);
  EXPECT_EQ(sdk->entered.role, 20);
  EXPECT_EQ(sdk->entered.private_map_key, "key");
  // The custom sources are switched off explicitly, even on a first entry that never used them.
  EXPECT_TRUE(sdk->called("custom_video_off"));
  EXPECT_TRUE(sdk->called("audio_callback_off"));
  EXPECT_EQ(sdk->playout_volume, 100);
  // Devices start at the first poll after the entry succeeded, not before.
  EXPECT_FALSE(sdk->called("start_local_audio"));
  // Zero is the smallest successful result and is reported as the time the entry took; a negative
  // value would be a failure.
  host->on_enter_room(0);
  const auto in = status();
  EXPECT_EQ(in["phase"], 2);
  EXPECT_EQ(in["enterMs"], 0);
  EXPECT_EQ(in["status"], "已连接腾讯 TRTC");
  EXPECT_TRUE(sdk->called("start_local_audio"));
  EXPECT_FALSE(sdk->called("start_local_preview"));  // the camera is off
}

struct PhaseStep {
  const char* name;
  std::function<void(Host&)> act;
  int phase;
};

// The rows build on one another and cannot be reordered: each one starts in the phase the row
// before it left. The phases are 0 idle, 1 entering, 2 in the room and 3 leaving.
TEST_F(HostTest, PhaseTable) {
  // Each row acts on the host and then checks the phase that the status reports.
  const std::vector<PhaseStep> steps = {
      {"enter", [this](Host&) { enter(); }, 1},
      {"second_enter_ignored", [this](Host&) { enter(); }, 1},
      {"negative_result_fails", [](Host& h) { h.on_enter_room(-3301); }, 0},
      {"late_result_ignored", [](Host& h) { h.on_enter_room(50); }, 0},
      {"enter_again", [this](Host&) { enter(); }, 1},
      {"success", [](Host& h) { h.on_enter_room(80); }, 2},
      {"duplicate_result_ignored", [](Host& h) { h.on_enter_room(-1); }, 2},
      {"enter_while_in_room_ignored", [this](Host&) { enter(); }, 2},
      {"exit_entry", [](Host& h) { h.exit(); }, 3},
      {"exit_while_leaving_ignored", [](Host& h) { h.exit(); }, 3},
      {"result_while_leaving_ignored", [](Host& h) { h.on_enter_room(5); }, 3},
      {"exit_callback", [](Host& h) { h.on_exit_room(0); }, 0},
      {"exit_when_idle_ignored", [](Host& h) { h.exit(); }, 0},
  };
  for (const auto& step : steps) {
    step.act(*host);
    // The poll runs its periodic checks after every row too, but the clock does not move, so the
    // entry timeout cannot interfere.
    EXPECT_EQ(status()["phase"], step.phase) << step.name;
  }
  // The last row asked an idle host to exit, which must also leave the closing text as it was.
  EXPECT_EQ(status()["status"], "已退出，摄像头和麦克风已释放");
}

TEST_F(HostTest, FailedEntryGivesTheFailureText) {
  enter();
  // The failure code lands in "error", but the text is the one for a failed entry and not the
  // general engine error of on_error.
  host->on_enter_room(-100018);
  const auto s = status();
  EXPECT_EQ(s["error"], -100018);
  EXPECT_EQ(s["status"], "腾讯入房失败");
}

TEST_F(HostTest, ExitKeepsStoresAndReentryReplacesDocumentWithRisingSequence) {
  in_room();
  message("bob", 5, 10);
  // Stays unread until after the second entry, to show that entering empties the stores while
  // leaving does not.
  message("bob", 3, 200);
  picture("", Stream::main, 4, 4);
  // The sequence has to go on rising across rooms. A caller passes the last one it saw, so a
  // restarted count would make new pictures look old.
  const std::uint64_t before = frame_sequence("alice");
  ASSERT_GT(before, 0U);
  host->on_error(-1);
  host->exit();
  host->on_exit_room(7);
  auto s = status();
  EXPECT_EQ(s["exitSeen"], true);
  EXPECT_EQ(s["exitReason"], 7);
  EXPECT_EQ(s["remotePresent"], false);
  EXPECT_EQ(s["error"], -1);               // stays until the next entry
  EXPECT_EQ(frame_sequence("alice"), 0U);  // pictures go with the room
  EXPECT_EQ(receive(5), 10U);              // messages stay
  sdk->clear_ops();
  in_room();
  s = status();
  EXPECT_FALSE(s.contains("error"));
  EXPECT_FALSE(s.contains("exitReason"));
  EXPECT_EQ(receive(3), 0U);  // the stores were emptied at entry
  picture("", Stream::main, 4, 4);
  EXPECT_GT(frame_sequence("alice"), before);
}

struct CodeCase {
  const char* name;
  bool warning;
  std::int32_t code;
  json expect;  // keys and their values; null means absent
};

// Some codes also set a permission key; the screen capture codes go to "screenError" and leave
// "error" and the status text untouched.
TEST_F(HostTest, ErrorAndWarningTable) {
  const std::string failure = "腾讯 SDK 错误 (-1314)，请检查网络或设备权限";
  const std::vector<CodeCase> cases = {
      {"camera_denied",
       false,
       -1314,
       {{"cameraPermission", "denied"}, {"error", -1314}, {"status", failure}}},
      {"mic_denied",
       false,
       -1317,
       {{"micPermission", "denied"},
        {"error", -1317},
        {"status", "腾讯 SDK 错误 (-1317)，请检查网络或设备权限"}}},
      {"plain_error",
       false,
       -2,
       {{"error", -2}, {"status", "腾讯 SDK 错误 (-2)，请检查网络或设备权限"}}},
      {"screen_capture_error",
       false,
       -1308,
       {{"screenError", -1308}, {"error", nullptr}, {"status", "正在加入腾讯房间…"}}},
      {"screen_capture_error_2", false, -102016, {{"screenError", -102016}, {"error", nullptr}}},
      {"warning_screen", true, 1206, {{"screenError", 1206}, {"warning", nullptr}}},
      {"warning_camera", true, 1112, {{"cameraPermission", "denied"}, {"warning", 1112}}},
      {"warning_mic", true, 1203, {{"micPermission", "denied"}, {"warning", 1203}}},
      {"warning_plain", true, 5, {{"warning", 5}, {"cameraPermission", nullptr}}},
  };
  for (const auto& c : cases) {
    // Each row begins with a new entry, which replaces the document, so no key of the row before
    // can satisfy or spoil the checks.
    wexa_rtc_exit_room(host);
    host->on_exit_room(0);
    enter();
    // Lowered by hand, so that a request raised by an earlier row is not mistaken for this one's.
    host->stop_share_requested = false;
    if (c.warning) {
      host->on_warning(c.code);
    } else {
      host->on_error(c.code);
    }
    const auto s = status();
    for (const auto& [key, value] : c.expect.items()) {
      if (value.is_null()) {
        EXPECT_FALSE(s.contains(key)) << c.name << " " << key;
      } else {
        EXPECT_EQ(s[key], value) << c.name << " " << key;
      }
    }
    EXPECT_EQ(s["phase"], 1) << c.name;  // errors never move the phase
    // Just the two capture errors ask for the share to stop. Warning 1206 also fills "screenError"
    // but makes no such request.
    EXPECT_EQ(host->stop_share_requested.load(), c.code == -1308 || c.code == -102016) << c.name;
  }
}

struct VolumeCase {
  const char* name;
  bool mic;
  std::vector<VolumeEntry> entries;
  std::uint32_t mic_volume;
  std::uint32_t remote_volume;
};

// An entry with an empty id or the user's own id is the local microphone. The remote figure is the
// loudest of the others and not their sum: 30, 70 and 10 give 70.
TEST_F(HostTest, VolumeTable) {
  in_room();
  const std::vector<VolumeCase> cases = {
      {"local_capped", true, {{"", 150}}, 100, 0},
      {"local_by_own_id", true, {{"alice", 40}}, 40, 0},
      {"mic_off_keeps_zero", false, {{"", 60}}, 0, 0},
      {"loudest_remote_wins", true, {{"bob", 30}, {"carol", 70}, {"dave", 10}}, 0, 70},
      {"last_local_wins", true, {{"", 20}, {"bob", 5}, {"alice", 35}}, 35, 5},
      {"empty_report_clears", true, {}, 0, 0},
  };
  for (const auto& c : cases) {
    // Set directly on the host; while it is false a reported local level must still read as 0.
    host->mic_on = c.mic;
    host->on_user_volumes(c.entries, 0);
    const auto s = status();
    EXPECT_EQ(s["micVolume"], c.mic_volume) << c.name;
    EXPECT_EQ(s["remoteVolume"], c.remote_volume) << c.name;
  }
  // The last row left the microphone on, so the local 50 counts.
  host->on_user_volumes(std::vector<VolumeEntry>{{"", 50}, {"bob", 50}}, 0);
  clock.advance_ms(499);
  EXPECT_EQ(status()["micVolume"], 50);
  clock.advance_ms(1);  // a report 500 ms old is stale
  EXPECT_EQ(status()["micVolume"], 0);
  EXPECT_EQ(status()["remoteVolume"], 0);
}

struct SizeCase {
  const char* name;
  std::uint32_t command;
  std::size_t length;
  bool kept;
};

// One table for both directions. Command 5 takes 1 to 910 bytes and command 3 takes 118 to 910;
// command 4 needs exactly 136 and command 7 exactly 57; command 6 starts at 135. Commands 2 and 8
// are refused at any size tried.
std::vector<SizeCase> size_cases() {
  return {
      {"c5_empty", 5, 0, false}, {"c5_one", 5, 1, true},    {"c5_910", 5, 910, true},
      {"c5_911", 5, 911, false}, {"c3_117", 3, 117, false}, {"c3_118", 3, 118, true},
      {"c3_910", 3, 910, true},  {"c3_911", 3, 911, false}, {"c4_135", 4, 135, false},
      {"c4_136", 4, 136, true},  {"c4_137", 4, 137, false}, {"c6_134", 6, 134, false},
      {"c6_135", 6, 135, true},  {"c7_56", 7, 56, false},   {"c7_57", 7, 57, true},
      {"c7_58", 7, 58, false},   {"c8", 8, 100, false},     {"c2", 2, 100, false},
  };
}

TEST_F(HostTest, ReceivedMessageSizes) {
  in_room();
  for (const auto& c : size_cases()) {
    message("bob", c.command, c.length);
    // Each message is read back before the next arrives, so no limit on the number held plays a
    // part.
    EXPECT_EQ(receive(c.command), c.kept ? c.length : 0U) << c.name;
  }
  // 128 bytes is the longest sender that is accepted; one more and the message is dropped.
  message(std::string(128, 'b'), 5, 3);
  EXPECT_EQ(receive(5), 3U);
  message(std::string(129, 'b'), 5, 3);  // over-long sender
  message("", 5, 3);                     // no sender
  EXPECT_EQ(receive(5), 0U);
}

TEST_F(HostTest, MessagesOutsideTheRoomAreDropped) {
  enter();
  // Arrives while the entry is still pending. It must be dropped, not kept until the entry
  // succeeds.
  message("bob", 5, 3);
  host->on_enter_room(0);
  EXPECT_EQ(receive(5), 0U);
}

TEST_F(HostTest, SentMessageSizesAndThrottle) {
  // Before any entry a send is refused with 0, though its size is valid.
  EXPECT_EQ(wexa_rtc_send_message(host, 5, std::vector<std::uint8_t>(3).data(), 3), 0);
  in_room();
  for (const auto& c : size_cases()) {
    clock.advance_ms(75);  // out of the throttle
    // At least one byte, so that data() is a real pointer even in the rows of length 0.
    std::vector<std::uint8_t> data(std::max<std::size_t>(c.length, 1));
    EXPECT_EQ(wexa_rtc_send_message(host, static_cast<int>(c.command), data.data(),
                                    static_cast<std::uint32_t>(c.length)),
              c.kept ? 1 : (c.length > max_message_bytes ? -1 : 0))  // -1: can never fit
        << c.name;
  }
  const auto sent = sdk->sent();
  ASSERT_FALSE(sent.empty());
  for (const auto& m : sent) {
    // Command 5 alone is sent reliably and in order; the others go out with both flags off.
    EXPECT_EQ(m.reliable, m.command == 5);
    EXPECT_EQ(m.ordered, m.command == 5);
  }
  // The gap is 75 ms for each throttled command. Counted from the accepted send, tries at 10 and
  // 74 ms fail and the one at 75 ms passes, so a refused try does not restart the gap.
  clock.advance_ms(75);
  std::vector<std::uint8_t> live(200);
  EXPECT_EQ(wexa_rtc_send_message(host, 3, live.data(), 200), 1);
  clock.advance_ms(10);
  EXPECT_EQ(wexa_rtc_send_message(host, 3, live.data(), 200), 0);  // 10 ms later
  EXPECT_EQ(wexa_rtc_send_message(host, 6, live.data(), 200), 1);  // its own throttle
  EXPECT_EQ(wexa_rtc_send_message(host, 5, live.data(), 200), 1);  // never throttled
  EXPECT_EQ(wexa_rtc_send_message(host, 5, live.data(), 200), 1);
  clock.advance_ms(64);  // 74 ms after the accepted one
  EXPECT_EQ(wexa_rtc_send_message(host, 3, live.data(), 200), 0);
  clock.advance_ms(1);
  EXPECT_EQ(wexa_rtc_send_message(host, 3, live.data(), 200), 1);
  // When the engine itself turns a message down, the caller gets the same 0 as for the throttle.
  sdk->accept_messages = false;
  EXPECT_EQ(wexa_rtc_send_message(host, 5, live.data(), 200), 0);
}

TEST_F(HostTest, RealtimeQueueOverflowsAt2049) {
  in_room();
  // The lengths run from 1 to 900, all valid for command 5. The first message has length 1 and
  // fill 0, by which it is recognised below.
  for (int i = 0; i < 2048; ++i) message("bob", 5, 1 + i % 900, static_cast<std::uint8_t>(i));
  EXPECT_FALSE(status().contains("eventQueueOverflow"));
  // The 2049th message is dropped and the flag is raised; the 2048 already waiting stay.
  message("bob", 5, 5);
  EXPECT_EQ(status()["eventQueueOverflow"], true);
  std::vector<std::uint8_t> first;
  EXPECT_EQ(receive(5, nullptr, 513, 910, &first), 1U);  // oldest first
  EXPECT_EQ(first[0], 0);
  message("bob", 5, 5);                             // a place is free again
  EXPECT_EQ(status()["eventQueueOverflow"], true);  // and the flag stays
  std::size_t count = 0;
  while (receive(5) != 0) ++count;
  // 2048 less the one read plus the one added makes 2048. The message that overflowed is not among
  // them.
  EXPECT_EQ(count, 2048U);
  // Only a new entry, with its new document, lowers the flag.
  host->exit();
  host->on_exit_room(0);
  in_room();
  EXPECT_FALSE(status().contains("eventQueueOverflow"));
}

TEST_F(HostTest, LatestPerSenderWith32SendersLowestFirst) {
  in_room();
  // The senders arrive from s131 down to s100, the reverse of the order expected on reading. Three
  // digits throughout make text order the same as number order.
  for (int i = 31; i >= 0; --i) message("s" + std::to_string(100 + i), 3, 200, 1);
  // The store holds one message for each of 32 senders. A 33rd sender finds no place, while one
  // already held may still replace its message, here 200 bytes by 300.
  message("s999", 3, 200);     // the 33rd sender
  message("s105", 3, 300, 2);  // a held sender updates
  std::string sender;
  std::vector<std::uint8_t> data;
  std::vector<std::string> order;
  while (receive(3, &sender, 513, 910, &data) != 0) {
    order.push_back(sender);
    if (sender == "s105") {
      EXPECT_EQ(data.size(), 300U);
    }
  }
  ASSERT_EQ(order.size(), 32U);
  EXPECT_EQ(order.front(), "s100");
  EXPECT_EQ(order.back(), "s131");
  EXPECT_TRUE(std::is_sorted(order.begin(), order.end()));
}

// A read that fails for want of space still uses up the message, and it returns 0 just as for an
// empty store. Callers therefore have to pass buffers for the largest message from the start.
TEST_F(HostTest, ShortCallerBuffersLoseTheMessage) {
  in_room();
  message("bob", 5, 100);
  message("bob", 5, 50);
  EXPECT_EQ(receive(5, nullptr, 513, 99), 0U);  // data does not fit: lost
  EXPECT_EQ(receive(5), 50U);
  message("bob", 5, 10);
  EXPECT_EQ(receive(5, nullptr, 3), 0U);  // "bob" and its NUL need 4
  message("bob", 5, 10);
  std::string sender;
  EXPECT_EQ(receive(5, &sender, 4), 10U);
  EXPECT_EQ(sender, "bob");
  // The stores that keep the latest message behave the same: the second read finds nothing, even
  // with room enough.
  message("bob", 7, 57);
  EXPECT_EQ(receive(7, nullptr, 513, 56), 0U);
  EXPECT_EQ(receive(7), 0U);
}

TEST_F(HostTest, RemoteUserOutClearsItsTraces) {
  in_room();
  host->on_remote_user_enter("bob");
  EXPECT_EQ(status()["remoteUser"], "bob");
  // Availability by itself starts no view; the next poll does.
  host->on_user_video_available("bob", true);
  host->on_user_sub_stream_available("bob", true);
  status();  // the poll shows bob's camera and screen
  EXPECT_TRUE(sdk->called("start_remote_view bob 0"));
  EXPECT_TRUE(sdk->called("start_remote_view bob 2"));
  picture("bob", Stream::main, 4, 4);
  picture("bob", Stream::sub, 8, 8);
  message("bob", 3, 200);
  EXPECT_GT(frame_sequence("bob"), 0U);
  std::vector<unsigned char> buffer(8 * 8 * 4);
  int w = 0;
  int h = 0;
  std::uint64_t seq = 0;
  // The result is the number of bytes copied: 8 by 8 pixels at 4 bytes are 256.
  EXPECT_EQ(wexa_rtc_screen_frame(host, 0, buffer.data(), 256, &w, &h, &seq), 256);
  EXPECT_EQ(status()["remoteScreen"], "bob");
  // Takes away the camera and screen pictures and the waiting command 3 message, and ends the view
  // that the engine was showing.
  host->on_remote_user_leave("bob", 0);
  const auto s = status();
  EXPECT_FALSE(s.contains("remoteScreen"));
  EXPECT_EQ(s["remotePresent"], false);
  EXPECT_EQ(s["remoteVideo"], false);
  EXPECT_EQ(frame_sequence("bob"), 0U);
  EXPECT_EQ(wexa_rtc_screen_frame(host, 0, buffer.data(), 256, &w, &h, &seq), 0);
  EXPECT_EQ(receive(3), 0U);
  EXPECT_TRUE(sdk->called("stop_remote_view bob 0"));
}

// A length of 0 asks the helper for the full size that matches width and height.
struct PictureCase {
  const char* name;
  std::string user;
  Stream stream;
  std::uint32_t width;
  std::uint32_t height;
  std::size_t length;
  int format;
  const char* stored_as;  // nullptr: dropped
};

TEST_F(HostTest, PictureFilters) {
  in_room();
  // Remote pictures are stored for a user whose view is open, so bob is opened first; carol is
  // not, and her picture is dropped.
  host->on_user_video_available("bob", true);
  status();
  // The edges: 2048 by 2048 is the largest picture stored and a width of 2049 is dropped; 4 by 4
  // needs 64 bytes, so 63 are too few. The row without height passes 16 bytes, so that it is not
  // dropped merely for being empty.
  const std::vector<PictureCase> cases = {
      {"local_empty_id", "", Stream::main, 4, 4, 0, VideoFrame::bgra32, "alice"},
      {"local_own_id", "alice", Stream::main, 4, 4, 0, VideoFrame::bgra32, "alice"},
      {"shown_remote", "bob", Stream::main, 4, 4, 0, VideoFrame::bgra32, "bob"},
      {"other_remote", "carol", Stream::main, 4, 4, 0, VideoFrame::bgra32, nullptr},
      {"too_wide", "bob", Stream::main, 2049, 10, 0, VideoFrame::bgra32, nullptr},
      {"short_bytes", "bob", Stream::main, 4, 4, 63, VideoFrame::bgra32, nullptr},
      {"zero_height", "bob", Stream::main, 4, 0, 16, VideoFrame::bgra32, nullptr},
      {"wrong_format", "bob", Stream::main, 4, 4, 0, VideoFrame::i420, nullptr},
      {"largest", "bob", Stream::main, 2048, 2048, 0, VideoFrame::bgra32, "bob"},
  };
  for (const auto& c : cases) {
    {
      // Held for the clearing only, since the picture below enters the host through its callback
      // and must not find the lock taken.
      const std::lock_guard guard(host->mutex);
      host->pictures.clear_cameras();
    }
    picture(c.user, c.stream, c.width, c.height, c.length, c.format);
    const std::lock_guard guard(host->mutex);
    if (c.stored_as == nullptr) {
      EXPECT_TRUE(host->pictures.cameras().empty()) << c.name;
    } else {
      ASSERT_EQ(host->pictures.cameras().count(c.stored_as), 1U) << c.name;
      EXPECT_EQ(host->pictures.cameras().at(c.stored_as).width, c.width) << c.name;
    }
  }
  // Consecutive sequences across camera and screen, and the copy-out rules.
  host->on_user_sub_stream_available("bob", true);
  status();
  picture("bob", Stream::main, 4, 4);
  picture("bob", Stream::sub, 4, 4);
  std::vector<unsigned char> big(64);
  int w = 0;
  int h = 0;
  std::uint64_t screen_seq = 0;
  ASSERT_EQ(wexa_rtc_screen_frame(host, 0, big.data(), 64, &w, &h, &screen_seq), 64);
  // Camera and screen pictures draw from one counter, so the screen picture that came second has
  // the next number.
  EXPECT_EQ(screen_seq, frame_sequence("bob") + 1);
  std::vector<unsigned char> small(100);
  std::uint32_t uw = 0;
  std::uint32_t uh = 0;
  std::uint64_t seq = 0;
  int rotation = 0;
  // A buffer that is too small gives -1 and, unlike with messages, loses nothing: the next call
  // with enough room gets the same picture.
  EXPECT_EQ(wexa_rtc_remote_frame(host, "bob", 0, small.data(), 10, &uw, &uh, &seq, &rotation), -1);
  ASSERT_EQ(wexa_rtc_remote_frame(host, "bob", 0, small.data(), 100, &uw, &uh, &seq, &rotation),
            64);
  EXPECT_EQ(rotation, 1);
  // The sequence just received is passed back in, so there is nothing newer and the result is 0.
  EXPECT_EQ(wexa_rtc_remote_frame(host, "bob", seq, small.data(), 100, &uw, &uh, &seq, &rotation),
            0);
  // Camera off: no stale local picture is served.
  picture("", Stream::main, 4, 4);
  EXPECT_GT(frame_sequence("alice"), 0U);
  // Takes effect without a poll.
  wexa_rtc_set_camera(host, 0);
  EXPECT_EQ(frame_sequence("alice"), 0U);
  // Pictures between exit and the next entry are dropped.
  host->exit();
  picture("", Stream::main, 4, 4);
  EXPECT_EQ(frame_sequence("alice"), 0U);
}

TEST_F(HostTest, ScreenCaptureStopReportedOnce) {
  in_room();
  // Set by hand in place of a real share, whose end is then reported by the engine.
  host->sharing = true;
  host->on_screen_capture_started();
  host->on_screen_capture_stopped(3);
  auto s = status();
  EXPECT_EQ(s["screenStarted"], false);
  EXPECT_EQ(s["screenStopReason"], 3);
  // The share has already ended, so a second report must not overwrite the first reason.
  host->on_screen_capture_stopped(9);
  EXPECT_EQ(status()["screenStopReason"], 3);
}

// The remote figures are sums over all users, the frame rate included: 400 + 100 video, 30 + 20
// audio and 15 + 10 frames a second.
TEST_F(HostTest, StatisticsMergeTheirSums) {
  Statistics st;
  st.rtt = 12;
  st.down_loss = 3;
  st.up_loss = 1;
  st.local = {{"", 500, 32, 15}};
  st.remote = {{"bob", 400, 30, 15}, {"carol", 100, 20, 10}};
  host->on_statistics(st);
  auto s = status();
  EXPECT_EQ(s["txVideo"], 500);
  EXPECT_EQ(s["txAudio"], 32);
  EXPECT_EQ(s["rxVideo"], 500);
  EXPECT_EQ(s["rxAudio"], 50);
  EXPECT_EQ(s["rxFps"], 25);
  EXPECT_EQ(s["rtt"], 12);
  // An empty report sets the sums to 0 instead of keeping the last ones.
  host->on_statistics(Statistics{});
  EXPECT_EQ(status()["rxVideo"], 0);
}

TEST_F(HostTest, AudioRouteOnlyWhileRecordingOrSynthetic) {
  in_room();
  EXPECT_EQ(sdk->audio, nullptr);
  sdk->clear_ops();
  status();
  EXPECT_FALSE(sdk->called("set_local_processed_audio_format"));  // nothing changed
  // A recording starts: the next poll registers the route, and its sound reaches the track.
  struct Rec {
    std::mutex sound_lock;
    SoundTrack mic;
  };
  auto rec = std::make_shared<Rec>();
  {
    const std::lock_guard guard(recording_lock());
    // Nothing happens in the engine yet; the host notices the recording at its next poll.
    set_recording_microphone_locked({rec, &rec->sound_lock, &rec->mic});
  }
  status();
  ASSERT_EQ(sdk->audio, host);
  EXPECT_EQ(sdk->playout_volume, 100);
  std::vector<std::int16_t> block(960, 100);
  const AudioFrame frame{AudioFrame::pcm16, block.data(), 1920, 48000, 1};
  // Two local and two remote frames go in. One block of 1920 values reaches the recording, and one
  // captured and one decoded frame are counted.
  sdk->audio->on_local_processed_audio_frame(&frame);
  sdk->audio->on_captured_audio_frame(&frame);
  sdk->audio->on_remote_user_audio_frame(&frame, "bob");
  sdk->audio->on_remote_user_audio_frame(&frame, "");
  {
    const std::lock_guard guard(rec->sound_lock);
    EXPECT_EQ(rec->mic.queued(), 1920U);
  }
  auto s = status();
  EXPECT_EQ(s["capturedAudioFrames"], 1);
  EXPECT_EQ(s["decodedAudioFrames"], 1);
  {
    const std::lock_guard guard(recording_lock());
    set_recording_microphone_locked({});
  }
  // With the recording withdrawn, this poll takes the route out of the engine again.
  status();
  EXPECT_EQ(sdk->audio, nullptr);
  // Synthetic: registered from the entry on, and nothing is played aloud.
  host->exit();
  host->on_exit_room(0);
  in_room(true);
  EXPECT_EQ(sdk->audio, host);
  EXPECT_EQ(sdk->playout_volume, 0);
}

TEST_F(HostTest, EntryTimesOutAfter30Seconds) {
  enter();
  clock.advance_ms(30000);
  EXPECT_EQ(status()["phase"], 1);
  clock.advance_ms(1);
  const auto s = status();
  EXPECT_EQ(s["error"], "ENTER_TIMEOUT");
  // The host now waits in the leaving phase for the engine's exit callback, as after an ordinary
  // exit. The error here is a text, not a number; exactly 30000 ms was still in time.
  EXPECT_EQ(s["phase"], 3);
  EXPECT_TRUE(sdk->called("exit_room"));
}

TEST_F(HostTest, SyntheticCameraAndMicrophone) {
  in_room(true);
  status();  // starts the devices and sends the first picture and sound
  ASSERT_EQ(sdk->custom_video.size(), 1U);
  EXPECT_EQ(sdk->custom_video[0].width, 640U);
  EXPECT_EQ(sdk->custom_audio.size(), 1U);
  clock.advance_ms(65);
  status();
  EXPECT_EQ(sdk->custom_video.size(), 1U);  // at most one picture per 66 ms
  clock.advance_ms(1);
  status();
  EXPECT_EQ(sdk->custom_video.size(), 2U);
  const std::size_t before = sdk->custom_audio.size();
  clock.advance_ms(1000);
  status();  // after a long pause one chunk, no catching up
  EXPECT_EQ(sdk->custom_audio.size(), before + 1);
  // The long pause gave one chunk, and these 150 ms give seven more, 1 + 7 = 8, which fits one for
  // every full 20 ms. So a short delay is made up, and a long one is not.
  clock.advance_ms(150);
  status();
  EXPECT_EQ(sdk->custom_audio.size(), before + 8);
  wexa_rtc_set_microphone(host, 0);
  EXPECT_TRUE(sdk->called("mute_local_audio"));
  clock.advance_ms(100);
  status();
  EXPECT_EQ(sdk->custom_audio.size(), before + 8);  // a muted microphone sends nothing

  // An I420 picture of 640 by 360 is 230400 bytes of brightness and 115200 of colour, 345600 in
  // all. The bar is checked in rows 0 and 200, and the first colour byte, at 640 * 360, has the
  // neutral value 128.
  const auto pic = synthetic_camera_picture(1000);  // bar at 1000 mod 640 = 360
  ASSERT_EQ(pic.size(), 345600U);
  EXPECT_EQ(pic[360], 220);
  EXPECT_EQ(pic[0], 64);
  EXPECT_EQ(pic[80], 104);
  EXPECT_EQ(pic[640 * 200 + 360], 220);
  EXPECT_EQ(pic[640 * 360], 128);
  std::int16_t peak = 0;
  for (std::uint64_t c = 0; c < 50; ++c) {
    for (const auto v : synthetic_sound_chunk(c))
      peak = std::max<std::int16_t>(peak, static_cast<std::int16_t>(std::abs(v)));
  }
  // The loudest sample of 50 chunks must lie above 800 and at most at 1500, so the sound is
  // present but far below the 16-bit limit.
  EXPECT_GT(peak, 800);
  EXPECT_LE(peak, 1500);
}

TEST_F(HostTest, PrivateMapKeyAndSpeakerTest) {
  // Both calls need a joined room and give 0 without one.
  EXPECT_EQ(wexa_rtc_update_private_map_key(host, "k"), 0);
  EXPECT_EQ(wexa_rtc_test_speaker(host, "/tmp/a.wav", 100), 0);
  enter();
  EXPECT_EQ(wexa_rtc_update_private_map_key(host, "k"), 0);  // still entering
  host->on_enter_room(0);
  EXPECT_EQ(wexa_rtc_update_private_map_key(host, ""), 0);
  EXPECT_EQ(wexa_rtc_update_private_map_key(host, "k2"), 1);
  EXPECT_EQ(wexa_rtc_update_private_map_key(host, "k3"), 1);
  // Counts the two accepted keys; the calls made too early and the one with an empty key are left
  // out.
  EXPECT_EQ(status()["mapKeyUpdates"], 2);
  ASSERT_EQ(sdk->experimental.size(), 2U);
  EXPECT_EQ(sdk->experimental[0],
            R"({"api":"updatePrivateMapKey","params":{"privateMapKey":"k2"}})");
  EXPECT_EQ(wexa_rtc_test_speaker(host, "/tmp/a.wav", 100), 1);
  // One millisecond past the 100 asked for. The host has no timer of its own for this in the test:
  // the poll ends the playback.
  clock.advance_ms(101);
  sdk->clear_ops();
  status();
  EXPECT_TRUE(sdk->called("stop_speaker_test"));
  sdk->speaker_test_result = -1;
  EXPECT_EQ(wexa_rtc_test_speaker(host, "/tmp/a.wav", 100), 0);
}

TEST_F(HostTest, EngineAnsweringInsideItsCallsDoesNotDeadlock) {
  // The fake answers entry and exit from inside the call and takes the host's lock in every
  // operation, as the engine's own threads would.
  sdk->enter_result = 15;
  sdk->exit_reason = 0;
  // Reports the microphone ready from inside the very call that starts it, which hangs or is lost
  // if the host makes that call with its state locked.
  sdk->during = [this](const std::string& op) {
    if (op == "start_local_audio") host->on_microphone_ready();
  };
  enter(true);
  auto s = status();
  EXPECT_EQ(s["phase"], 2);
  // The devices are started by this same poll, so the document must be built after they have been
  // started.
  EXPECT_EQ(s["micReady"], true);
  // The engine answers before the call returns, so the host is idle again without a callback made
  // by the test.
  wexa_rtc_exit_room(host);
  EXPECT_EQ(status()["phase"], 0);
}

TEST_F(HostTest, CallbackThreadsRaceTheEntries) {
  in_room(true);
  host->on_user_video_available("bob", true);
  status();
  std::atomic<bool> stop{false};
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t) {
    // The index is captured by value, since the loop goes on changing it; even threads send bob's
    // pictures and odd ones the local user's.
    threads.emplace_back([this, t, &stop] {
      std::vector<std::uint8_t> pixels(16 * 16 * 4, 1);
      VideoFrame f;
      f.data = pixels.data();
      f.length = pixels.size();
      f.width = 16;
      f.height = 16;
      std::vector<std::uint8_t> data(60, 2);
      const std::vector<VolumeEntry> volumes = {{"", 10}, {"bob", 20}};
      for (int i = 0; i < 2000 && !stop; ++i) {
        host->on_render_video_frame(t % 2 == 0 ? "bob" : "", Stream::main, &f);
        // Up to 8000 messages meet 500 reads and 2048 places, so the queue may overflow; that sets
        // a flag and must do no other harm.
        host->on_custom_message("bob", 5, 0, data.data(), 60);
        host->on_user_volumes(volumes, 0);
        host->on_statistics(Statistics{});
        host->on_warning(5);
      }
    });
  }
  std::vector<unsigned char> buffer(16 * 16 * 4);
  std::uint64_t seq = 0;
  for (int i = 0; i < 500; ++i) {
    wexa_rtc_status(host);
    std::uint32_t w = 0;
    std::uint32_t h = 0;
    int rotation = 0;
    // The last sequence goes in and is updated, so a picture is copied only when a newer one has
    // arrived.
    wexa_rtc_remote_frame(host, "bob", seq, buffer.data(), 1024, &w, &h, &seq, &rotation);
    receive(5);
  }
  stop = true;
  // The threads use the host and the local flag, so they must end before either goes away.
  for (auto& t : threads) t.join();
  EXPECT_EQ(status()["phase"], 2);
}

// The runtime self-check's probe of the engine the program installed.
TEST(SdkProbe, AnswersForTheInstalledEngineAndReleasesIt) {
  // Starts normally but reports an empty version, which the probe has to treat as no working
  // engine.
  struct Nameless : FakeCallSdk {
    std::string version() override { return {}; }
  };
  // Watches the engine without owning it, so a reference kept by the probe would show.
  std::weak_ptr<FakeCallSdk> made;
  std::vector<std::string> seen;
  const struct {
    const char* what;
    SdkFactory factory;
    int answer;
  } cases[] = {
      {"no engine installed", {}, 0},
      {"an engine that cannot be made", [] { return std::shared_ptr<CallSdk>(); }, 0},
      {"an engine that fails as it starts",
       []() -> std::shared_ptr<CallSdk> { throw std::runtime_error("no devices"); }, 0},
      {"an engine without a version", [] { return std::make_shared<Nameless>(); }, 0},
      {"a working engine",
       [&]() -> std::shared_ptr<CallSdk> {
         auto sdk = std::make_shared<FakeCallSdk>();
         made = sdk;
         sdk->during = [&seen](const std::string& op) { seen.push_back(op); };
         return sdk;
       },
       1},
  };
  for (const auto& c : cases) {
    set_sdk_factory(c.factory);
    EXPECT_EQ(wexa_rtc_probe_sdk(), c.answer) << c.what;
  }
  // The installed factory is process-wide and refers to locals of this test, so it is removed
  // before they go.
  set_sdk_factory({});
  EXPECT_TRUE(made.expired());  // released again
  // The probe stops at these two operations: it enters no room and opens no device.
  EXPECT_EQ(seen, (std::vector<std::string>{"set_console_enabled", "version"}));
}

}  // namespace
}  // namespace native::call
