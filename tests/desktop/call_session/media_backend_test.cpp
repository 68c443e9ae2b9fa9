// The native call backend over a real call host with the recording engine: phases, enter flags,
// frames under the local and remote ids, refused texts and choices, and the event transport of
// a join carried by the host's room messages.
#include <gtest/gtest.h>

#include <memory>

#include <unistd.h>

#include "desktop/call/fake_call_sdk.hpp"
#include "desktop/call_session/native_call.hpp"
#include "desktop/native/call/entries.hpp"
#include "desktop/native/call/host.hpp"

namespace call_session {
namespace {

// The value 4 stands for every unusable status: a number out of range such as 7, a negative one, a
// string, a missing key, or a document that is not an object. Callers can therefore compare phases
// without handling a parse failure.
TEST(CallBackendPhase, OnlyUnsignedIntegersBelowFour) {
  struct Case {
    const char* text;
    std::uint8_t phase;
  };
  const Case cases[] = {{R"({"phase":0})", 0},
                        {R"({"phase":3})", 3},
                        {R"({"phase":7})", 4},
                        {R"({"phase":-1})", 4},
                        {R"({"phase":"2"})", 4},
                        {"{}", 4},
                        {"[2]", 4},
                        {"null", 4}};
  for (const auto& c : cases) EXPECT_EQ(phase_of(Json::parse(c.text)), c.phase) << c.text;
}

// Joins as "alice" over a recording engine that the test keeps a handle on, so each test can drive
// the call through parts and then look at what reached the engine, or play the engine's side
// through its listener.
class NativeBackendTest : public ::testing::Test {
 protected:
  void SetUp() override {
    sdk = std::make_shared<native::call::FakeCallSdk>();
    // The factory has to be in place before native_join, so that the call is built on this engine.
    // It hands out the same shared instance each time, which is what makes sdk the engine under
    // test.
    native::call::set_sdk_factory([this] { return sdk; });
    parts =
        native_join(1, {"alice", "sig", "pin", 1400000000, "ws://127.0.0.1:8188/"}, std::nullopt);
  }
  void TearDown() override {
    // The call goes first, while the engine and factory it was built with still exist. The factory
    // captures this fixture by pointer, so it must be cleared before the fixture is destroyed.
    parts = {};
    native::call::set_sdk_factory({});
  }

  std::shared_ptr<native::call::FakeCallSdk> sdk;
  CallParts parts;
};

TEST_F(NativeBackendTest, EntersWithTheCredentialsAndReadsPhasesFromTheStatus) {
  ASSERT_TRUE(parts.backend);
  ASSERT_TRUE(parts.transport);
  EXPECT_EQ(parts.provider, "trtc");
  CallBackend& call = *parts.backend;
  EXPECT_EQ(call.phase(), 0U);
  // The first flag is the microphone and the second the camera, as the status read below confirms:
  // true and false come back as "mic" and "camera".
  call.enter_room("class-7", true, false, false, false);
  EXPECT_EQ(sdk->entered.user_sig, "sig");
  EXPECT_EQ(sdk->entered.str_room_id, "class-7");
  EXPECT_EQ(sdk->entered.signalling, "ws://127.0.0.1:8188/");  // the grant's media server
  EXPECT_EQ(call.phase(), 2U);                                 // the engine answers entry at once
  EXPECT_TRUE(call.status()["mic"].get<bool>());
  EXPECT_FALSE(call.status()["camera"].get<bool>());
  EXPECT_EQ(call.update_private_map_key("pin-2"), Answer(true));
  // The explicit length keeps the zero byte inside the view; built from the literal alone, the
  // text would end at "p" and the refusal would go untested.
  EXPECT_FALSE(call.update_private_map_key(std::string_view("p\0n", 3)));
  call.exit_room();
  // Only leaving the entered phase is required here; which phase follows is left open.
  EXPECT_NE(call.phase(), 2U);
}

TEST_F(NativeBackendTest, ASyntheticCallRefusesDeviceChoicesAndSharesItsTestScreen) {
  CallBackend& call = *parts.backend;
  EXPECT_FALSE(call.set_screen_share(0));  // only in the room
  // The fourth flag is set in this test alone; it is what makes the call synthetic.
  call.enter_room("class-7", true, true, true, true);
  EXPECT_EQ(call.select_camera("cam-1"), Answer(false));
  EXPECT_EQ(call.select_microphone("mic-1"), Answer(false));
  EXPECT_EQ(call.select_speaker("spk-1"), Answer(false));
  EXPECT_FALSE(call.select_camera(std::string_view("c\0m", 3)));
  EXPECT_EQ(call.test_speaker("/x.wav", 1050), Answer(false));  // synthetic
  EXPECT_FALSE(call.test_speaker(std::string_view("/x\0.wav", 7), 1050));
  std::vector<std::uint8_t> buffer;
  // Has to come before the share starts: with nothing shared there is no screen frame, even when
  // asking from sequence 0.
  EXPECT_FALSE(call.screen_frame(0, buffer));
  const ScreenSources sources = call.screen_sources();
  ASSERT_EQ(sources.sources.size(), 1U);
  EXPECT_FALSE(sources.sources[0].window);
  EXPECT_FALSE(sources.sources[0].name.empty());
  EXPECT_TRUE(sources.permission);
  EXPECT_TRUE(call.set_screen_share(0));
  // The name is present in the status only while sharing, and matches the listed source; after the
  // stop below the key is gone altogether, not left blank.
  EXPECT_EQ(call.status()["screenName"], sources.sources[0].name);
  EXPECT_FALSE(call.set_screen_share(0));  // already sharing
  call.stop_screen_share();
  EXPECT_FALSE(call.status().contains("screenName"));
}

// The picker's listing over the host: a screen is no window and a window is one; a source the
// engine gives no thumbnail is listed without one, and so is one whose picture would not fit the
// 4 MiB buffer.
TEST_F(NativeBackendTest, ScreenSourcesKeepOnlyThumbnailsThatFitTheBuffer) {
  using Source = native::call::ScreenSource;
  // A picture that fits: 2 x 2 pixels at 4 bytes each gives the 16 bytes checked below. The next
  // two sources are copies of it that differ in handle, name and thumbnail.
  Source screen;
  screen.handle = 5;
  screen.name = "HDMI-1";
  screen.thumbnail_width = 2;
  screen.thumbnail_height = 2;
  screen.thumbnail = std::vector<std::uint8_t>(16, 9);
  Source bare = screen;
  bare.handle = 6;
  bare.name = "DP-1";
  bare.thumbnail = {};
  bare.thumbnail_width = bare.thumbnail_height = 0;
  Source huge = screen;
  huge.handle = 7;
  huge.name = "Wall";
  huge.thumbnail_width = 1100;
  huge.thumbnail_height = 1000;  // 4.4 MB of BGRA
  // 1100 x 1000 x 4 is 4,400,000 bytes, just over the 4,194,304 of a 4 MiB buffer. The source must
  // still be listed, since only its thumbnail is dropped.
  huge.thumbnail = std::vector<std::uint8_t>(std::size_t{1100} * 1000 * 4, 9);
  Source editor;
  editor.type = Source::window_type;
  editor.handle = 11;
  editor.name = "Editor";
  // One more than our own process id, so that the window belongs to some other process.
  editor.owner_pid = static_cast<std::int64_t>(::getpid()) + 1;
  sdk->sources = {screen, bare, huge, editor};
  CallBackend& call = *parts.backend;
  call.enter_room("class-7", false, false, false, false);
  const ScreenSources listed = call.screen_sources();
  // Asserted, not expected, because the indexing below relies on all four being there, in the
  // order the engine gave them.
  ASSERT_EQ(listed.sources.size(), 4U);
  EXPECT_EQ(listed.sources[0].name, "HDMI-1");
  EXPECT_FALSE(listed.sources[0].window);
  ASSERT_TRUE(listed.sources[0].thumbnail);
  EXPECT_EQ(listed.sources[0].thumbnail->width, 2U);
  EXPECT_EQ(listed.sources[0].thumbnail->height, 2U);
  EXPECT_EQ(listed.sources[0].thumbnail->pixels.size(), 16U);
  EXPECT_EQ(listed.sources[1].name, "DP-1");
  EXPECT_FALSE(listed.sources[1].thumbnail);
  EXPECT_EQ(listed.sources[2].name, "Wall");
  EXPECT_FALSE(listed.sources[2].thumbnail);
  EXPECT_EQ(listed.sources[3].name, "Editor");
  EXPECT_TRUE(listed.sources[3].window);
  EXPECT_FALSE(listed.sources[3].thumbnail);
}

TEST_F(NativeBackendTest, FramesUnderTheRemoteAndTheLocalIdOnlyWhenNewer) {
  CallBackend& call = *parts.backend;
  call.enter_room("class-7", true, true, false, false);
  // The host is reached through the engine's callbacks, as the engine would.
  ASSERT_NE(sdk->listener, nullptr);
  sdk->listener->on_user_video_available("bob", true);
  call.status();
  // A 4 x 2 picture at 4 bytes a pixel, 32 bytes in all. The frame only points at this vector,
  // which therefore has to stay alive and unresized while f is in use.
  std::vector<std::uint8_t> pixels(4 * 2 * 4, 7);
  native::call::VideoFrame f;
  f.data = pixels.data();
  f.length = pixels.size();
  f.width = 4;
  f.height = 2;
  // A quarter turn: the 4 x 2 picture is expected back as 2 x 4, with the same 32 bytes of pixels.
  f.rotation = 1;
  // The engine keeps the host as a listener only; the cast reaches the render interface of that
  // same object, and yields null if the object does not implement it.
  auto* sink = dynamic_cast<native::call::RenderSink*>(sdk->listener);
  ASSERT_NE(sink, nullptr);
  sink->on_render_video_frame("bob", native::call::Stream::main, &f);
  std::vector<std::uint8_t> buffer;
  const auto frame = call.remote_frame("bob", 0, buffer);
  ASSERT_TRUE(frame);
  // The buffer is sized to the full frame limit whatever the picture needs, while the returned
  // pixels cover just the 32 bytes in use.
  EXPECT_EQ(buffer.size(), kFrameBufferBytes);
  EXPECT_EQ(frame->width, 2U);  // turned upright
  EXPECT_EQ(frame->height, 4U);
  EXPECT_EQ(frame->pixels.size(), 4U * 2 * 4);
  // Passing back the sequence just received asks for something newer. No frame has arrived since,
  // so there is none, and a caller polling this way does not draw the same picture twice.
  EXPECT_FALSE(call.remote_frame("bob", frame->sequence, buffer));
  EXPECT_FALSE(call.remote_frame(std::string_view("b\0b", 3), 0, buffer));
  sink->on_render_video_frame("", native::call::Stream::main, &f);
  // "alice" is the id the fixture joined with, which is how the local picture is told from the
  // remote ones.
  EXPECT_TRUE(call.remote_frame("alice", 0, buffer));  // the local preview
}

TEST_F(NativeBackendTest, TheJoinsTransportCarriesEventsAsRoomMessages) {
  realtime::EventTransport& transport = *parts.transport;
  // Room messages need a room, so the transport is not connected until the backend has entered
  // one, although both came from the same join.
  EXPECT_NE(transport.state(), realtime::TransportState::Connected);
  parts.backend->enter_room("class-7", false, false, true, false);
  EXPECT_EQ(transport.state(), realtime::TransportState::Connected);
  const std::vector<std::uint8_t> event(40, 3);
  ASSERT_TRUE(transport.send(realtime::MessageKind::RealtimeEvents, true, event));
  const auto sent = sdk->sent();
  ASSERT_EQ(sent.size(), 1U);
  // Events travel under command 5 in both directions; the incoming message below uses the same
  // number, and its length argument of 40 has to match the size of event.
  EXPECT_EQ(sent[0].command, 5U);
  EXPECT_EQ(sent[0].data, event);
  ASSERT_NE(sdk->listener, nullptr);
  sdk->listener->on_custom_message("bob", 5, 1, event.data(), 40);
  const auto got = transport.receive(realtime::MessageKind::RealtimeEvents);
  ASSERT_TRUE(got);
  EXPECT_EQ(got->sender, "bob");
  EXPECT_EQ(got->payload, event);
  // Disabling refuses sends even though the call is still in the room.
  transport.set_enabled(false);
  EXPECT_FALSE(transport.send(realtime::MessageKind::RealtimeEvents, true, event));
}

}  // namespace
}  // namespace call_session

namespace call_session {
namespace {

TEST_F(NativeBackendTest, AJoinWhoseRelayCannotBeBoundGoesOnOverRoomMessages) {
  realtime::RelayEndpoint relay;
  relay.ticket.assign(80, 1);
  relay.address = "no address";  // the socket cannot be made for it
  // Replaces the fixture's join with one that has a relay. The factory is still installed, so sdk
  // is the engine of this join too.
  parts = native_join(1, {"alice", "sig", "pin", 1}, relay);
  ASSERT_TRUE(parts.backend);
  ASSERT_TRUE(parts.transport);
  parts.backend->enter_room("class-7", false, false, true, false);
  EXPECT_EQ(parts.backend->phase(), 2U);
  EXPECT_EQ(parts.transport->state(), realtime::TransportState::Connected);
  const std::vector<std::uint8_t> event(12, 1);
  EXPECT_TRUE(parts.transport->send(realtime::MessageKind::RealtimeEvents, true, event));
  // The event turning up at the engine shows that it went as a room message and not through the
  // relay.
  EXPECT_EQ(sdk->sent().size(), 1U);
}

}  // namespace
}  // namespace call_session
