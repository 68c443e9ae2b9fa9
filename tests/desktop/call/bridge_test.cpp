// The desktop's bridge to the call host: the phase reading, the enter flags, upright remote
// pictures, the transport's limits, refused texts and the studio's room-name button.
#include <gtest/gtest.h>

#include <memory>

#include "desktop/call/fake_call_sdk.hpp"
#include "desktop/native/call/bridge.hpp"
#include "desktop/native/call/entries.hpp"
#include "desktop/native/call/wexa_call.h"

namespace native::call {
namespace {

// Runs a real host over a fake engine: a test drives the call from above through NativeCall or the
// rtc_ functions, and from below by calling the host's engine callbacks through raw().
class BridgeTest : public ::testing::Test {
 protected:
  void SetUp() override {
    sdk = std::make_shared<FakeCallSdk>();
    // With no preset results, an entry stays in phase 1 until the test itself calls on_enter_room,
    // so each step can be checked on its own.
    sdk->enter_result.reset();
    sdk->exit_reason.reset();
    // Each request gets this same object, so what a test reads from sdk is what the host was
    // given, even when several calls share the host.
    set_sdk_factory([this] { return sdk; });
    host = rtc_create_host(1);
    // Can only be set here, since the mutex belongs to the host just created.
    sdk->host_lock = &static_cast<Host*>(host.get())->mutex;
  }
  // The factory captures the fixture, so it must be cleared before the fixture goes; the host is
  // released first.
  void TearDown() override {
    host = HostHandle();
    set_sdk_factory({});
  }
  Host& raw() { return *static_cast<Host*>(host.get()); }

  std::shared_ptr<FakeCallSdk> sdk;
  HostHandle host;
};

// 4 is the answer for whatever is not a phase from 0 to 3. The number's type counts as well as its
// value: 2.0 and "2" are refused although both look like 2.
TEST(BridgePhase, ReadsOnlyUnsignedIntegersBelowFour) {
  struct Case {
    const char* name;
    const char* text;
    Phase phase;
  };
  const std::vector<Case> cases = {
      {"two", R"({"phase":2})", 2},
      {"zero", R"({"phase":0})", 0},
      {"seven", R"({"phase":7})", 4},
      {"four", R"({"phase":4})", 4},
      {"negative", R"({"phase":-1})", 4},
      {"fraction", R"({"phase":2.0})", 4},
      {"text", R"({"phase":"2"})", 4},
      {"missing", "{}", 4},
      {"array", "[2]", 4},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(phase_of(Json::parse(c.text)), c.phase) << c.name;
  }
  // A default Json is null rather than an object, and must still give 4.
  EXPECT_EQ(phase_of(Json()), 4U);
}

TEST_F(BridgeTest, EnterFlagsReachTheHostUnpacked) {
  NativeCall call({1400000000, "alice", "sig", "key"}, host);
  // Bytes 0, 1 and 3 set, byte 2 clear; high bits of a byte do not count.
  ASSERT_TRUE(call.enter_room("class-7", 0x01'00'01'01U | 0x00'00'FE'00U));
  // The word is 0x0100FF01: bytes 0 and 3 are 0x01 and byte 1 is 0xFF. Only byte 2 is zero, which
  // leaves synthetic the one flag that is false.
  EXPECT_EQ(raw().synthetic, false);
  EXPECT_EQ(raw().synthetic_screen, true);
  EXPECT_EQ(raw().mic_on.load(), true);
  EXPECT_EQ(raw().camera_on.load(), true);
  EXPECT_EQ(sdk->entered.user_sig, "sig");
  EXPECT_EQ(call.phase(), 1U);
  raw().on_enter_room(0);
  EXPECT_EQ(call.phase(), 2U);
  EXPECT_TRUE(call.update_private_map_key("k2"));
  // The explicit length keeps the NUL inside the view; the bare literal would end at "k" and hold
  // no NUL.
  EXPECT_FALSE(call.update_private_map_key(std::string_view("k\0x", 3)));
  call.exit_room();
  EXPECT_EQ(call.phase(), 3U);
}

TEST_F(BridgeTest, TextWithANulIsRefusedNotAborted) {
  // Length 8 is the six letters, the NUL and one letter after it. One round spoils the signature
  // and the other the key.
  for (const auto& creds : {RtcCredentials{1, "alice", std::string("s3cr3t\0g", 8), "key"},
                            RtcCredentials{1, "alice", "sig", std::string("s3cr3t\0y", 8)}}) {
    NativeCall call(creds, host);
    const auto entered = call.enter_room("class-7", 0);
    ASSERT_FALSE(entered);
    EXPECT_NE(entered.error().find("NUL"), std::string::npos);
    EXPECT_EQ(entered.error().find("s3cr3t"), std::string::npos);  // never the secret itself
    EXPECT_EQ(call.phase(), 0U);
  }
  // Checked after both rounds: the refusal comes before the engine is reached, so there is no
  // entry to undo and the phase stays 0.
  EXPECT_FALSE(sdk->called("enter_room"));
  NativeCall call({1, "alice", "sig", "key"}, host);
  EXPECT_FALSE(call.test_speaker(std::string_view("a\0b", 3), 100));
}

TEST_F(BridgeTest, TheGrantsSignallingAddressAndFeedsReachTheEngineWithTheEntry) {
  RtcCredentials creds{1, "alice", "sig", "key"};
  creds.signalling = "ws://10.1.2.3:8188";
  creds.feed_main = "alice.m.sig1";
  creds.feed_screen = "alice.s.sig2";
  creds.feed_key = "a2V5";
  NativeCall call(creds, host);
  ASSERT_TRUE(call.enter_room("class-7", 0));
  EXPECT_EQ(sdk->entered.signalling, "ws://10.1.2.3:8188");
  EXPECT_EQ(sdk->entered.feeds.main, "alice.m.sig1");
  EXPECT_EQ(sdk->entered.feeds.screen, "alice.s.sig2");
  EXPECT_EQ(sdk->entered.feeds.key, "a2V5");
  // The first call is taken through entry and exit, because the next one enters on the same host.
  raw().on_enter_room(0);
  call.exit_room();
  raw().on_exit_room(0);
  (void)call.status();
  // A grant without one leaves the engine's own.
  NativeCall plain({1, "alice", "sig", "key"}, host);
  ASSERT_TRUE(plain.enter_room("class-7", 0));
  // The engine object is the same as before, so empty values show that the second entry replaced
  // the first one's.
  EXPECT_EQ(sdk->entered.signalling, "");
  EXPECT_EQ(sdk->entered.feeds.key, "");

  creds.feed_key = std::string("a\0b", 3);
  EXPECT_FALSE(NativeCall(creds, host).enter_room("class-7", 0));
  // With the key whole again, signalling is the only field holding a NUL, and the error must name
  // it.
  creds.feed_key = "a2V5";
  creds.signalling = std::string("ws://a\0b", 8);
  NativeCall bad(creds, host);
  const auto entered = bad.enter_room("class-7", 0);
  ASSERT_FALSE(entered);
  EXPECT_NE(entered.error().find("signalling"), std::string::npos);
}

TEST_F(BridgeTest, WindowVisibleAsksTheProbeForTheHostsWindow) {
  std::vector<std::intptr_t> asked;
  bool shown = false;
  // The probe refers to locals of this test, so it has to be replaced before they go out of scope.
  set_window_probe([&](std::intptr_t w) {
    asked.push_back(w);
    return shown;
  });
  EXPECT_EQ(rtc_status(host)["windowVisible"], false);
  shown = true;
  EXPECT_EQ(rtc_status(host)["windowVisible"], true);
  // One question for each rtc_status call, both with the 1 that SetUp passed to rtc_create_host.
  EXPECT_EQ(asked, (std::vector<std::intptr_t>{1, 1}));
  set_window_probe({});
  EXPECT_EQ(rtc_status(host)["windowVisible"], true);  // a handle without a probe counts as shown
}

TEST(BridgeFrames, UprightTurnsByTheRotationCode) {
  // A 4 × 3 picture whose pixel value is its index.
  std::vector<std::uint8_t> pixels(4 * 3 * 4);
  // Only the first of a pixel's four bytes carries the index, and that is the byte `at` reads.
  for (std::size_t i = 0; i < 12; ++i) pixels[i * 4] = static_cast<std::uint8_t>(i);
  const auto at = [](const RemoteFrame& f, std::uint32_t x, std::uint32_t y) {
    return f.pixels[(std::size_t{y} * f.width + x) * 4];
  };
  // A clockwise quarter turn: source (x, y) lands at (2 - y, x), so index 8 from (0, 2) arrives at
  // (0, 0).
  const auto r1 = upright(pixels, 4, 3, 1);
  EXPECT_EQ(r1.width, 3U);
  EXPECT_EQ(r1.height, 4U);
  EXPECT_EQ(at(r1, 2, 0), 0);  // the top-left corner goes to the top right
  EXPECT_EQ(at(r1, 0, 0), 8);
  // A half turn keeps the size and brings the last pixel, 11, to the front.
  const auto r2 = upright(pixels, 4, 3, 2);
  EXPECT_EQ(r2.width, 4U);
  EXPECT_EQ(at(r2, 0, 0), 11);
  // The opposite quarter turn: source (x, y) lands at (y, 3 - x).
  const auto r3 = upright(pixels, 4, 3, 3);
  EXPECT_EQ(r3.width, 3U);
  EXPECT_EQ(at(r3, 0, 3), 0);  // top-left goes to the bottom left
  // An unknown code leaves size and bytes as they were.
  const auto r9 = upright(pixels, 4, 3, 9);
  EXPECT_EQ(r9.width, 4U);
  EXPECT_EQ(r9.pixels, pixels);
}

TEST_F(BridgeTest, RemoteFrameComesBackUpright) {
  NativeCall call({1, "alice", "sig", "key"}, host);
  ASSERT_TRUE(call.enter_room("class-7", 0x0101));
  raw().on_enter_room(0);
  raw().on_user_video_available("bob", true);
  call.status();
  std::vector<std::uint8_t> pixels(4 * 3 * 4, 9);
  VideoFrame f;
  f.data = pixels.data();
  f.length = pixels.size();
  f.width = 4;
  f.height = 3;
  f.rotation = 1;
  raw().on_render_video_frame("bob", Stream::main, &f);
  std::vector<std::uint8_t> buffer;
  // 0 says no frame has been seen yet; passing the returned sequence back below gives nothing
  // until a newer frame arrives.
  const auto frame = call.remote_frame("bob", 0, buffer);
  ASSERT_TRUE(frame);
  // The buffer has a fixed size whatever the picture, so the extent must come from width and
  // height.
  EXPECT_EQ(buffer.size(), frame_buffer_bytes);
  EXPECT_EQ(frame->width, 3U);
  EXPECT_EQ(frame->height, 4U);
  EXPECT_FALSE(call.remote_frame("bob", frame->sequence, buffer));
  // An empty user name marks the local preview; the frame still carries rotation 1.
  raw().on_render_video_frame("", Stream::main, &f);
  const auto local = call.local_frame(0, buffer);
  ASSERT_TRUE(local);
  EXPECT_EQ(local->width, 4U);  // the local preview is not turned
}

TEST_F(BridgeTest, ReceivesWholeMessagesFromLongSenders) {
  NativeCall call({1, "alice", "sig", "key"}, host);
  ASSERT_TRUE(call.enter_room("class-7", 0));
  raw().on_enter_room(0);
  std::vector<std::uint8_t> data(910, 5);
  raw().on_custom_message(std::string(128, 'b'), 5, 0, data.data(), 910);
  const auto m = rtc_receive_message(host, 5);
  ASSERT_TRUE(m);
  EXPECT_EQ(m->first, std::string(128, 'b'));
  EXPECT_EQ(m->second.size(), 910U);
  // Receiving takes the message out, so a second read finds nothing.
  EXPECT_FALSE(rtc_receive_message(host, 5));
}

// Whether a message is carried depends on kind and reliability together, while the largest size
// follows the kind alone and is filled in even when the message is not carried.
TEST(BridgeLimits, PerKindAndReliability) {
  using realtime::MessageKind;
  struct Case {
    const char* name;
    MessageKind kind;
    bool reliable;
    bool carried;
    std::size_t largest;
  };
  const std::vector<Case> cases = {
      {"ink_unreliable", MessageKind::LiveInk, false, true, 910},
      {"ink_reliable", MessageKind::LiveInk, true, false, 910},
      {"pdf_view", MessageKind::LivePdfView, false, true, 136},
      {"events_reliable", MessageKind::RealtimeEvents, true, true, 910},
      {"events_unreliable", MessageKind::RealtimeEvents, false, false, 910},
      {"text", MessageKind::LiveText, false, true, 910},
      {"pointer", MessageKind::LivePointer, false, true, 57},
      {"pointer_reliable", MessageKind::LivePointer, true, false, 57},
  };
  for (const auto& c : cases) {
    const auto l = trtc_limits(c.kind, c.reliable);
    EXPECT_EQ(l.carried, c.carried) << c.name;
    EXPECT_EQ(l.largest, c.largest) << c.name;
    // What the transport may send is exactly what the host accepts.
    if (l.carried) {
      EXPECT_TRUE(is_valid_room_message(command_of(c.kind), l.largest)) << c.name;
    }
  }
}

TEST_F(BridgeTest, RoomNameChangesOnlyWhileIdle) {
  RoomName room{"class-7", ""};
  // This platform's prompt answers the empty text: nothing changes.
  change_room_name(host, room);
  EXPECT_EQ(room.name, "class-7");
  EXPECT_EQ(room.error, "");
  const std::string rule = "房间名仅支持 1–32 位字母、数字、下划线和短横线";
  // The first has 33 letters, one over the limit; the others hold a space and characters outside
  // the permitted set.
  for (const char* bad : {"abcdefghijklmnopqrstuvwxyzABCDEFG", "a b", "课堂"}) {
    change_room_name(host, room, [&](std::string_view offered) {
      // A refused name is not kept, so each new prompt still offers the old one.
      EXPECT_EQ(offered, "class-7");
      return std::string(bad);
    });
    EXPECT_EQ(room.name, "class-7") << bad;
    EXPECT_EQ(room.error, rule) << bad;
  }
  change_room_name(host, room, [](std::string_view) { return std::string("room_2-b"); });
  EXPECT_EQ(room.name, "room_2-b");
  // An accepted name also clears the error left by the last refusal.
  EXPECT_EQ(room.error, "");
  NativeCall call({1, "alice", "sig", "key"}, host);
  ASSERT_TRUE(call.enter_room("class-7", 0));
  bool asked = false;
  change_room_name(host, room, [&](std::string_view) {
    asked = true;
    return std::string("other");
  });
  EXPECT_FALSE(asked);  // entering: the button does nothing
  EXPECT_EQ(room.name, "room_2-b");
}

}  // namespace
}  // namespace native::call
