// Two call hosts over the real engine and the service's own Janus, in a network namespace of
// this test process (one veth pair, nothing leaves it): they see and hear each other,
// exchange room messages, and come back by themselves after Janus restarts or the signalling
// link drops, with a muted microphone still muted.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <ostream>
#include <string>
#include <thread>

#include <openssl/evp.h>
#include <openssl/pem.h>
#include <nlohmann/json.hpp>

#include "desktop/native/call/entries.hpp"
#include "desktop/native/call/host.hpp"
#include "desktop/native/call/webrtc/dtls_identity.hpp"
#include "desktop/native/call/webrtc/engine/publication.hpp"
#include "desktop/native/call/webrtc/engine/webrtc_call_sdk.hpp"
#include "desktop/native/call/webrtc/feed_identity.hpp"
#include "desktop/native/call/webrtc/janus_records.hpp"
#include "desktop/native/call/webrtc/peer.hpp"
#include "desktop/native/call/webrtc/screen_source.hpp"
#include "desktop/native/call/webrtc/x11_capture.hpp"
#include "desktop/native/call/wexa_call.h"
#include "janus/janus_child.hpp"
#include "support/call/far_link.hpp"
#include "support/call/media_namespace.hpp"
#include "support/call/packet_loss.hpp"
#include "support/call/picture_check.hpp"
#include "support/call/sound_server.hpp"
#include "support/call/x_server.hpp"

// LeakSanitizer, for library-internal state only (GLib has no frame pointers, so the slow
// unwinder is needed to see these frames):
// - GLib allocates a buffer in its library constructor and keeps it for the process, and its
//   table of interned type names grows in blocks it keeps for the process;
// - OpenSSL keeps a random generator and an error queue per thread that used DTLS, made once per
//   thread inside those functions, and does not free them when a GStreamer thread ends.
extern "C" const char* __lsan_default_suppressions() {
  return "leak:_dl_init\n"
         "leak:g_intern_static_string\n"
         "leak:RAND_get0_primary\n"
         "leak:RAND_get0_public\n"
         "leak:RAND_get0_private\n"
         "leak:ERR_clear_error\n"
         // ximagesrc does not free its copy of the display name; libpulse keeps what its
         // device provider asked of a sound server that went away.
         "leak:libgstximagesrc.so\n"
         "leak:libpulse.so\n"
         "leak:libgstpulseaudio.so\n";
}
extern "C" const char* __asan_default_options() {
  return "fast_unwind_on_malloc=0";
}

namespace native::call {
namespace {

using nlohmann::json;
constexpr const char* kAddress = testing_support::kMediaAddress;
constexpr const char* kInterface = testing_support::kMediaInterface;

struct Participant {
  std::string user;
  Host* host = nullptr;
  json status;
  json poll() {
    status = json::parse(wexa_rtc_status(host));
    return status;
  }
  std::uint64_t count(const char* key) const {
    return status.contains(key) ? status[key].get<std::uint64_t>() : 0;
  }
};

class MediaTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    if (!janus_child::installed()) return;
    ready_ = testing_support::make_media_namespace(&why_);
  }

  void SetUp() override {
    if (!janus_child::installed())
      GTEST_SKIP() << "janus is not installed (scripts/install-deps installs it)";
    ASSERT_TRUE(ready_) << why_;
    ASSERT_TRUE(webrtc::engine::WebRtcCallSdk::available())
        << "GStreamer's webrtc elements are missing";
    janus_child::Config config;
    config.address = kAddress;
    config.interface_name = kInterface;
    config.template_dir = JANUS_TEMPLATE_DIR;
    std::string error;
    ASSERT_TRUE(start_janus(config, &error)) << error;
    ASSERT_TRUE(janus_.create_room("class-7", "pin-7", &error)) << error;
    for (auto* p : {&a_, &b_}) {
      const std::string url = janus_.url();
      p->host = create_host(
          1,
          [url] {
            return std::make_shared<webrtc::engine::WebRtcCallSdk>(webrtc::engine::Options{url});
          },
          base::system_clock());
    }
    a_.user = "alice";
    b_.user = "bob";
  }

  // Where the server runs: here, beside the hosts, unless a case puts it farther away.
  virtual bool start_janus(janus_child::Config& config, std::string* error) {
    return janus_.start(config, error);
  }

  void TearDown() override {
    for (auto* p : {&a_, &b_}) {
      if (p->host != nullptr) wexa_rtc_destroy_host(p->host);
      p->host = nullptr;
    }
    janus_.stop();
  }

  void enter(Participant& p) {
    const std::string token = janus_.token();
    wexa_rtc_enter_room(p.host, 1, p.user.c_str(), token.c_str(), "class-7", "pin-7", 1, 0, 1, 1);
  }

  // Polls both hosts, as the desktop does, until `done` holds or the limit passes.
  bool poll_until(const std::function<bool()>& done, int limit_ms) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(limit_ms);
    while (std::chrono::steady_clock::now() < deadline) {
      a_.poll();
      b_.poll();
      if (done()) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(10));  // the poller's pace
    }
    return false;
  }

  static bool sees_and_hears(const Participant& p, std::uint64_t frames_after,
                             std::uint64_t audio_after) {
    return p.status["phase"] == 2 && p.count("remoteFrames") > frames_after &&
           p.count("decodedAudioFrames") > audio_after;
  }

  void join_both() {
    enter(a_);
    enter(b_);
    ASSERT_TRUE(
        poll_until([&] { return sees_and_hears(a_, 5, 20) && sees_and_hears(b_, 5, 20); }, 15000))
        << "a: " << a_.status.dump() << "\nb: " << b_.status.dump() << "\n"
        << janus_.log_problems();
  }

  bool send(Participant& p, int command, const std::vector<std::uint8_t>& data, int limit_ms) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(limit_ms);
    while (std::chrono::steady_clock::now() < deadline) {
      if (wexa_rtc_send_message(p.host, command, data.data(),
                                static_cast<std::uint32_t>(data.size())) == 1) {
        return true;
      }
      p.poll();
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return false;
  }

  static std::uint32_t receive(Participant& p, std::uint32_t command, std::string& sender,
                               std::vector<std::uint8_t>& data) {
    char who[513] = {};
    data.assign(910, 0);
    const auto n = wexa_rtc_receive_message(p.host, command, who, sizeof who, data.data(), 910);
    data.resize(n);
    sender = who;
    return n;
  }

  janus_child::JanusServer janus_;
  Participant a_;
  Participant b_;
  static inline bool ready_ = false;
  static inline std::string why_;
};

// A join at once after the call elements are prepared: GStreamer's own RSA key may still be in
// the making, the handshakes go over the process's ECDSA certificate, which the descriptions name
// and the server checks the handshake against.
TEST_F(MediaTest, AnImmediateJoinSeesPicturesOverTheProcesssOwnCertificate) {
  webrtc::engine::WebRtcCallSdk::prepare_in_background();
  join_both();
  EXPECT_FALSE(webrtc::dtls_identity_fingerprint().empty());
}

TEST_F(MediaTest, TwoHostsSeeHearAndMessageEachOther) {
  join_both();
  EXPECT_EQ(a_.status["remoteUser"], "bob");
  EXPECT_EQ(b_.status["remoteUser"], "alice");
  EXPECT_GT(b_.count("remoteVolume"), 0U) << b_.status.dump();

  // The received picture is the sender's moving bar: bright columns in the dark bands.
  std::vector<unsigned char> pixels(640 * 360 * 4);
  std::uint32_t w = 0;
  std::uint32_t h = 0;
  std::uint64_t seq = 0;
  int rotation = 0;
  ASSERT_GT(
      wexa_rtc_remote_frame(b_.host, "alice", 0, pixels.data(),
                            static_cast<std::uint32_t>(pixels.size()), &w, &h, &seq, &rotation),
      0);
  EXPECT_EQ(w, 640U);
  EXPECT_EQ(h, 360U);
  int bright = 0;
  for (std::uint32_t x = 0; x < 640; ++x) bright += pixels[(180 * 640 + x) * 4 + 1] > 180 ? 1 : 0;
  EXPECT_GT(bright, 20);
  EXPECT_LT(bright, 80);
  // The payloader sends each picture's packets as one list; those bytes count too.
  ASSERT_TRUE(poll_until([&] { return a_.count("txVideo") > 0 && a_.count("txAudio") > 0; }, 5000))
      << a_.status.dump();

  // Command 5 in order; command 3 only the latest per sender.
  for (int i = 0; i < 50; ++i) {
    ASSERT_TRUE(send(a_, 5, std::vector<std::uint8_t>(10 + i, static_cast<std::uint8_t>(i)), 5000))
        << i;
  }
  for (std::uint8_t v = 1; v <= 3; ++v) {
    ASSERT_TRUE(send(a_, 3, std::vector<std::uint8_t>(200, v), 1000));
  }
  ASSERT_TRUE(send(a_, 5, std::vector<std::uint8_t>(7, 99), 1000));  // after the three
  std::vector<std::vector<std::uint8_t>> got;
  ASSERT_TRUE(poll_until(
      [&] {
        std::string sender;
        std::vector<std::uint8_t> data;
        while (receive(b_, 5, sender, data) != 0) {
          EXPECT_EQ(sender, "alice");
          got.push_back(data);
        }
        return got.size() == 51;
      },
      5000))
      << got.size();
  for (int i = 0; i < 50; ++i) {
    ASSERT_EQ(got[i].size(), 10U + i);
    EXPECT_EQ(got[i][0], i);
  }
  std::string sender;
  std::vector<std::uint8_t> data;
  ASSERT_EQ(receive(b_, 3, sender, data), 200U);
  EXPECT_EQ(sender, "alice");
  EXPECT_EQ(data[0], 3);
  EXPECT_EQ(receive(b_, 3, sender, data), 0U);

  wexa_rtc_exit_room(a_.host);
  ASSERT_TRUE(poll_until(
      [&] { return a_.status["phase"] == 0 && b_.status["remotePresent"] == false; }, 5000))
      << b_.status.dump();
}

// The class's first events go out the moment the room is entered, before the server's channel
// is up: each is taken at once (the host refused them then, and the realtime client sent them
// again and again until the channel opened), up to a bound, and they leave in order with those
// sent after.
TEST_F(MediaTest, RoomMessagesSentAsTheRoomIsEnteredAreTakenAndKeepTheirOrder) {
  enter(b_);
  ASSERT_TRUE(poll_until([&] { return b_.status["phase"] == 2; }, 10000)) << b_.status.dump();
  enter(a_);
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (a_.poll()["phase"] != 2 && std::chrono::steady_clock::now() < deadline) {
  }
  ASSERT_EQ(a_.status["phase"], 2) << a_.status.dump();
  // Each message starts with its number in the sending order.
  std::uint16_t next = 0;
  const auto numbered = [&](std::size_t size) {
    std::vector<std::uint8_t> data(size, 0);
    data[0] = static_cast<std::uint8_t>(next >> 8);
    data[1] = static_cast<std::uint8_t>(next);
    return data;
  };
  const auto send_now = [&](std::size_t size) {
    const auto data = numbered(size);
    const bool taken = wexa_rtc_send_message(a_.host, 5, data.data(),
                                             static_cast<std::uint32_t>(data.size())) == 1;
    if (taken) ++next;
    return taken;
  };
  // The sizes of a greeting and a snapshot request, the longest message, short ones.
  for (const std::size_t size : {320, 700, 910, 2, 64}) {
    EXPECT_TRUE(send_now(size)) << "message " << next << " of " << size << " bytes refused";
  }
  // What waits for the channel is bounded: about 32 KiB of the longest messages, then "not now".
  int burst = 0;
  while (burst < 60 && send_now(910)) ++burst;
  EXPECT_GT(burst, 20);
  EXPECT_LT(burst, 40) << "the waiting messages are not bounded";

  // Then one every 20 ms until Bob has taken ten of them. What reaches him keeps the order of
  // sending (messages sent before his subscription to Alice was up are not relayed to him).
  std::vector<std::uint16_t> got;
  const std::uint16_t first_later = next;
  ASSERT_TRUE(poll_until(
      [&] {
        if (next < first_later + 300 && send(a_, 5, numbered(100), 1000)) ++next;
        std::string sender;
        std::vector<std::uint8_t> data;
        while (receive(b_, 5, sender, data) != 0)
          got.push_back(static_cast<std::uint16_t>(data[0] << 8 | data[1]));
        return std::count_if(got.begin(), got.end(),
                             [&](std::uint16_t n) { return n >= first_later; }) >= 10;
      },
      15000))
      << got.size() << " received of " << next << " sent\n"
      << b_.status.dump();
  for (std::size_t i = 1; i < got.size(); ++i) {
    EXPECT_EQ(got[i], got[i - 1] + 1) << "out of order or missing after " << got[i - 1];
  }
}

// Each participant publishes under the feeds the service assigned it. A token holder who poses
// as another (under a free id of theirs with a made-up proof, the proof of another class or of
// another of their feeds, or the server's choice of id) is refused and recorded, and nothing it
// sends is taken as that participant's.
TEST_F(MediaTest, AFeedPosingAsAnotherParticipantIsRefused) {
  const std::string key = janus_.feed_key();
  for (auto* p : {&a_, &b_}) {
    wexa_rtc_set_feeds(p->host, janus_.feed_assignment("class-7", p->user, 'm').c_str(),
                       janus_.feed_assignment("class-7", p->user, 's').c_str(), key.c_str());
  }
  join_both();
  const std::string camera = janus_.feed_assignment("class-7", "alice", 'm');
  struct Impostor {
    const char* name;
    std::string feed;
  };
  const Impostor impostors[] = {
      {"a made-up proof", "alice.s/" + std::string(86, 'A')},
      {"another class's proof", janus_.feed_assignment("class-8", "alice", 's')},
      {"the camera's proof on the share", "alice.s" + camera.substr(camera.find('/'))},
      {"the server's choice of id", ""},
  };
  std::uint64_t refused = 0;
  for (const auto& impostor : impostors) {
    const std::string url = janus_.url();
    Participant c{"alice"};
    c.host = create_host(
        1,
        [url] {
          return std::make_shared<webrtc::engine::WebRtcCallSdk>(webrtc::engine::Options{url});
        },
        base::system_clock());
    wexa_rtc_set_feeds(c.host, impostor.feed.c_str(), "", key.c_str());
    const std::string token = janus_.token();
    wexa_rtc_enter_room(c.host, 1, "alice", token.c_str(), "class-7", "pin-7", 1, 0, 1, 1);
    ++refused;
    EXPECT_TRUE(poll_until([&] { return b_.count("refusedFeeds") == refused; }, 15000))
        << impostor.name << ": " << b_.status.dump();
    EXPECT_TRUE(send(c, 5, std::vector<std::uint8_t>(4, 0xEE), 5000)) << impostor.name;
    wexa_rtc_exit_room(c.host);
    wexa_rtc_destroy_host(c.host);
  }
  EXPECT_EQ(b_.status["remoteUser"], "alice");
  // The real alice's message arrives as hers, and none of the impostors' before it. Sent again
  // until it arrives: the server drops what comes before a subscription's channel is open.
  bool arrived = false;
  ASSERT_TRUE(poll_until(
      [&] {
        EXPECT_TRUE(send(a_, 5, std::vector<std::uint8_t>(4, 0x01), 5000));
        std::string sender;
        std::vector<std::uint8_t> data;
        while (receive(b_, 5, sender, data) != 0) {
          EXPECT_EQ(sender, "alice");
          EXPECT_NE(data[0], 0xEE) << "an impostor's message was taken as alice's";
          arrived |= data[0] == 0x01;
        }
        return arrived;
      },
      10000))
      << "a: " << a_.status.dump() << "\nb: " << b_.status.dump() << "\n"
      << janus_.log_problems();
}

// The service lets a member's feeds be published only by the connection holding that member's
// grant. A participant of the room who joins under the member's feed with its copied display,
// while the member is away, is kicked, and nothing it sends is taken as the member's; the
// member's own connection then joins. A newer connection of the member takes its feeds over
// from the older one still holding them, instead of being refused for a taken id.
TEST_F(MediaTest, AnImpostorWithACopiedDisplayIsRefusedAndTheMembersRejoinSucceeds) {
  const std::string key = janus_.feed_key();
  const auto enter_granted = [&](Host* host, const std::string& user, const std::string& member,
                                 const std::string& connection) {
    std::string error;
    const std::string token = janus_.grant("class-7", "pin-7", member, connection, &error);
    ASSERT_FALSE(token.empty()) << error;
    wexa_rtc_set_feeds(host, janus_.feed_assignment("class-7", user, 'm').c_str(),
                       janus_.feed_assignment("class-7", user, 's').c_str(), key.c_str());
    wexa_rtc_enter_room(host, 1, user.c_str(), token.c_str(), "class-7", "pin-7", 1, 0, 1, 1);
  };
  const auto new_host = [&] {
    const std::string url = janus_.url();
    return create_host(
        1,
        [url] {
          return std::make_shared<webrtc::engine::WebRtcCallSdk>(webrtc::engine::Options{url});
        },
        base::system_clock());
  };
  // Bob takes every message that arrives; none may be an impostor's as alice's.
  std::vector<std::uint8_t> from_alice;
  const auto take = [&] {
    std::string sender;
    std::vector<std::uint8_t> data;
    while (receive(b_, 5, sender, data) != 0) {
      EXPECT_EQ(sender, "alice");
      EXPECT_NE(data[0], 0xEE) << "an impostor's message was taken as alice's";
      from_alice.push_back(data[0]);
    }
  };
  const auto arrives_as_alice = [&](Participant& sender, std::uint8_t mark) {
    return poll_until(
        [&] {
          sender.poll();
          send(sender, 5, std::vector<std::uint8_t>(4, mark), 5000);
          take();
          return std::find(from_alice.begin(), from_alice.end(), mark) != from_alice.end();
        },
        15000);
  };

  enter_granted(a_.host, "alice", "alice", "alice-1");
  enter_granted(b_.host, "bob", "bob", "bob-1");
  ASSERT_TRUE(
      poll_until([&] { return sees_and_hears(a_, 5, 20) && sees_and_hears(b_, 5, 20); }, 15000))
      << "a: " << a_.status.dump() << "\nb: " << b_.status.dump() << "\n"
      << janus_.log_problems();
  wexa_rtc_exit_room(a_.host);
  ASSERT_TRUE(poll_until([&] { return b_.status["remotePresent"] == false; }, 10000))
      << b_.status.dump();

  // Mallory holds a grant of her own and the pin, and copies alice's assignment.
  Participant mallory{"alice", new_host()};
  enter_granted(mallory.host, "alice", "mallory", "mallory-1");
  EXPECT_TRUE(poll_until(
      [&] {
        mallory.poll();
        send(mallory, 5, std::vector<std::uint8_t>(4, 0xEE), 100);
        take();
        return janus_.refused_feeds() >= 1;
      },
      15000))
      << "mallory: " << mallory.status.dump() << "\n"
      << janus_.log_problems();
  wexa_rtc_exit_room(mallory.host);
  wexa_rtc_destroy_host(mallory.host);
  take();
  EXPECT_EQ(janus_.replaced_feeds(), 0U);

  // Alice comes back on a new connection of her own and is heard as herself.
  wexa_rtc_destroy_host(a_.host);
  a_.host = new_host();
  enter_granted(a_.host, "alice", "alice", "alice-2");
  ASSERT_TRUE(poll_until([&] { return sees_and_hears(b_, 5, 20); }, 15000))
      << "a: " << a_.status.dump() << "\nb: " << b_.status.dump() << "\n"
      << janus_.log_problems();
  ASSERT_TRUE(arrives_as_alice(a_, 0x01)) << b_.status.dump();

  // Her next connection takes the feeds over from the one still holding them.
  Participant again{"alice", new_host()};
  enter_granted(again.host, "alice", "alice", "alice-3");
  EXPECT_TRUE(poll_until(
      [&] {
        again.poll();
        return again.status["phase"] == 2 && janus_.replaced_feeds() >= 1;
      },
      15000))
      << "again: " << again.status.dump() << "\n"
      << janus_.log_problems();
  EXPECT_TRUE(arrives_as_alice(again, 0x02)) << b_.status.dump();

  // A restarted server lets the same connections in again, under the same feeds.
  std::string error;
  ASSERT_TRUE(janus_.restart(&error)) << error;
  EXPECT_TRUE(arrives_as_alice(again, 0x03)) << b_.status.dump() << "\n" << janus_.log_problems();
  EXPECT_EQ(janus_.refused_feeds(), 1U) << "a member's own connection was refused";
  wexa_rtc_destroy_host(again.host);
}

// The server mutes a member's sound or picture while the class withdraws the right, though the
// member's host goes on sending both, and lifts it on the grant; a rejoin under the withdrawal
// is muted again as soon as it publishes.
TEST_F(MediaTest, AWithdrawnRightMutesTheMembersFeedAtTheServerUntilItIsGiven) {
  const std::string key = janus_.feed_key();
  const auto enter_granted = [&](Host* host, const std::string& user, const std::string& connection,
                                 int devices = 1) {
    std::string error;
    const std::string token = janus_.grant("class-7", "pin-7", user, connection, &error);
    ASSERT_FALSE(token.empty()) << error;
    wexa_rtc_set_feeds(host, janus_.feed_assignment("class-7", user, 'm').c_str(),
                       janus_.feed_assignment("class-7", user, 's').c_str(), key.c_str());
    wexa_rtc_enter_room(host, 1, user.c_str(), token.c_str(), "class-7", "pin-7", 1, 0, devices,
                        devices);
  };
  janus_.bind_class("class-7", "lesson-1");
  enter_granted(a_.host, "alice", "alice-1");
  enter_granted(b_.host, "bob", "bob-1");
  ASSERT_TRUE(poll_until([&] { return sees_and_hears(b_, 5, 20); }, 15000))
      << "a: " << a_.status.dump() << "\nb: " << b_.status.dump() << "\n"
      << janus_.log_problems();

  // Whether what bob gets of alice's sound and pictures grows over a second, as the flag says.
  const auto flows = [&](bool sound, bool pictures) {
    b_.poll();
    const std::uint64_t audio = b_.count("decodedAudioFrames");
    const std::uint64_t frames = b_.count("remoteFrames");
    poll_until([] { return false; }, 1000);
    const bool heard = b_.count("decodedAudioFrames") > audio + 10;
    const bool seen = b_.count("remoteFrames") > frames + 5;
    return heard == sound && seen == pictures;
  };
  // Each change takes effect within a few seconds: what was on its way still arrives.
  const auto settles = [&](bool sound, bool pictures) {
    for (int i = 0; i < 8; ++i)
      if (flows(sound, pictures)) return true;
    return false;
  };
  janus_.set_media_rights("lesson-1", "alice", {false, true});
  EXPECT_TRUE(settles(false, true)) << b_.status.dump() << "\n" << janus_.log_problems();
  EXPECT_TRUE(a_.poll()["mic"] == true && a_.count("capturedAudioFrames") > 0) << a_.status.dump();
  janus_.set_media_rights("other-lesson", "alice", {true, true});
  EXPECT_TRUE(flows(false, true)) << "another class's rights reached this room";
  janus_.set_media_rights("lesson-1", "alice", {true, false});
  EXPECT_TRUE(settles(true, false)) << b_.status.dump() << "\n" << janus_.log_problems();
  janus_.set_media_rights("lesson-1", "alice", {true, true});
  EXPECT_TRUE(settles(true, true)) << b_.status.dump() << "\n" << janus_.log_problems();
  EXPECT_EQ(janus_.moderations(), 4U);

  // Alice comes back on a new connection while her sound is withdrawn, her devices starting only
  // after she joined on a channel-only publication (their streams come by renegotiation): still
  // not heard.
  janus_.set_media_rights("lesson-1", "alice", {false, true});
  wexa_rtc_destroy_host(a_.host);
  const std::string url = janus_.url();
  a_.host = create_host(
      1,
      [url] {
        return std::make_shared<webrtc::engine::WebRtcCallSdk>(webrtc::engine::Options{url});
      },
      base::system_clock());
  enter_granted(a_.host, "alice", "alice-2", 0);
  ASSERT_TRUE(poll_until([&] { return a_.status["phase"] == 2; }, 20000)) << a_.status.dump();
  wexa_rtc_set_camera(a_.host, 1);
  wexa_rtc_set_microphone(a_.host, 1);
  ASSERT_TRUE(poll_until([&] { return a_.count("capturedAudioFrames") > 50; }, 10000))
      << a_.status.dump();
  EXPECT_TRUE(settles(false, true))
      << "a: " << a_.status.dump() << "\nb: " << b_.status.dump() << "\n"
      << janus_.log_problems();
}

TEST_F(MediaTest, RecoversFromJanusRestartsWithMuteKept) {
  join_both();
  // Janus dies and comes back: pictures and sound return on both sides by themselves.
  std::string error;
  ASSERT_TRUE(janus_.restart(&error)) << error;
  const auto fa = a_.count("remoteFrames");
  const auto fb = b_.count("remoteFrames");
  const auto sa = a_.count("decodedAudioFrames");
  const auto sb = b_.count("decodedAudioFrames");
  // No media crosses a dead server: 30 pictures and 100 sound blocks more can only come from
  // the new one.
  ASSERT_TRUE(poll_until(
      [&] {
        return sees_and_hears(a_, fa + 30, sa + 100) && sees_and_hears(b_, fb + 30, sb + 100);
      },
      15000))
      << "a: " << a_.status.dump() << "\nb: " << b_.status.dump() << "\n"
      << janus_.log_problems();

  // Bob mutes, then Janus restarts again: Bob's microphone stays muted after the automatic
  // rejoin, while his picture comes back.
  wexa_rtc_set_microphone(b_.host, 0);
  ASSERT_TRUE(janus_.restart(&error)) << error;
  const auto fa2 = a_.count("remoteFrames");
  const auto sb2 = b_.count("decodedAudioFrames");
  ASSERT_TRUE(poll_until(
      [&] { return sees_and_hears(a_, fa2 + 30, 0) && sees_and_hears(b_, 0, sb2 + 100); }, 15000))
      << "a: " << a_.status.dump() << "\nb: " << b_.status.dump() << "\n"
      << janus_.log_problems();
  const auto heard = a_.count("decodedAudioFrames");
  ASSERT_TRUE(poll_until([&] { return a_.count("remoteFrames") > fa2 + 60; }, 10000));
  EXPECT_EQ(b_.status["mic"], false);
  EXPECT_LE(a_.count("decodedAudioFrames"), heard + 5) << "bob's muted microphone was heard";
}

TEST_F(MediaTest, DroppedSignallingLinkIsReclaimedWithoutAGap) {
  join_both();
  // Abort every client connection to the WebSocket, as a network blip does (the kernel sends a
  // reset); Janus keeps the sessions for the reclaim window.
  const std::string drop = "ss -K dst " + std::string(kAddress) +
                           " dport = :" + std::to_string(janus_.ws_port()) + " >/dev/null 2>&1";
  ASSERT_EQ(std::system(drop.c_str()), 0) << "ss -K failed: the kernel lacks socket destroy";
  const auto fa = a_.count("remoteFrames");
  const auto sb = b_.count("decodedAudioFrames");
  ASSERT_TRUE(poll_until(
      [&] { return sees_and_hears(a_, fa + 30, 0) && sees_and_hears(b_, 0, sb + 100); }, 10000))
      << "a: " << a_.status.dump() << "\nb: " << b_.status.dump() << "\n"
      << janus_.log_problems();
  // Bob's session was claimed again: he still hears of Alice leaving.
  wexa_rtc_exit_room(a_.host);
  ASSERT_TRUE(poll_until([&] { return b_.status["remotePresent"] == false; }, 10000))
      << b_.status.dump() << "\n"
      << janus_.log_problems();
}

TEST_F(MediaTest, MessagesFlowBeforeTheDevicesStartAndPicturesAndSoundFollowThem) {
  const std::string token = janus_.token();
  // Alice enters with camera and microphone off; Bob with both on.
  wexa_rtc_enter_room(a_.host, 1, "alice", token.c_str(), "class-7", "pin-7", 1, 0, 0, 0);
  enter(b_);
  ASSERT_TRUE(poll_until([&] { return sees_and_hears(a_, 5, 20); }, 15000))
      << "a: " << a_.status.dump() << "\nb: " << b_.status.dump() << "\n"
      << janus_.log_problems();
  // Alice's messages reach Bob over her channel-only publication; none of her pictures or
  // sound do.
  std::vector<std::vector<std::uint8_t>> got;
  const auto take = [&] {
    std::string sender;
    std::vector<std::uint8_t> data;
    while (receive(b_, 5, sender, data) != 0) got.push_back(data);
  };
  // Bob's subscription to her may still be opening: what the server has no channel to Bob for
  // is not relayed, so the first message goes again until one arrives.
  ASSERT_TRUE(poll_until(
      [&] {
        if (!send(a_, 5, std::vector<std::uint8_t>(20, 1), 10000)) return false;
        for (int i = 0; i < 20 && got.empty(); ++i) {
          take();
          std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return !got.empty();
      },
      10000));
  std::this_thread::sleep_for(std::chrono::milliseconds(300));  // copies still on the way
  take();
  got.resize(1);
  EXPECT_EQ(b_.count("remoteFrames"), 0U);
  EXPECT_EQ(b_.count("decodedAudioFrames"), 0U);
  EXPECT_NE(b_.status["remoteVideo"], true) << b_.status.dump();

  // Her camera and microphone start: the same publication renegotiates, Bob sees and hears
  // her, and the message path stays open throughout.
  wexa_rtc_set_camera(a_.host, 1);
  wexa_rtc_set_microphone(a_.host, 1);
  for (std::uint8_t i = 2; i <= 20; ++i) {
    ASSERT_TRUE(send(a_, 5, std::vector<std::uint8_t>(20, i), 5000)) << int{i};
    a_.poll();
    b_.poll();
    take();
  }
  ASSERT_TRUE(poll_until(
      [&] {
        take();
        return sees_and_hears(b_, 5, 20) && got.size() == 20;
      },
      15000))
      << "got " << got.size() << "\nb: " << b_.status.dump() << "\n"
      << janus_.log_problems();
  for (std::size_t i = 0; i < got.size(); ++i) EXPECT_EQ(got[i][0], i + 1) << i;
  EXPECT_EQ(b_.status["remoteUser"], "alice");
}

// A camera switched off is off for the other host too, not a picture that froze: its sound goes
// on, and the camera switched on again shows moving pictures under the same subscription, and
// to its own user.
TEST_F(MediaTest, AStoppedCameraIsOffForTheOtherHostUntilItStartsAgain) {
  join_both();
  ASSERT_EQ(b_.status["remoteVideo"], true) << b_.status.dump();
  for (int round = 0; round < 2; ++round) {
    SCOPED_TRACE(round);
    wexa_rtc_set_camera(a_.host, 0);
    ASSERT_TRUE(poll_until([&] { return b_.status["remoteVideo"] == false; }, 5000))
        << b_.status.dump() << "\n"
        << janus_.log_problems();
    const std::uint64_t heard = b_.count("decodedAudioFrames");
    const std::uint64_t seen = b_.count("remoteFrames");
    ASSERT_TRUE(poll_until([&] { return b_.count("decodedAudioFrames") > heard + 25; }, 5000))
        << b_.status.dump();
    EXPECT_EQ(b_.status["remoteVideo"], false) << b_.status.dump();
    EXPECT_LE(b_.count("remoteFrames"), seen + 2) << "pictures still relayed";

    wexa_rtc_set_camera(a_.host, 1);
    const std::uint64_t before = b_.count("remoteFrames");
    const std::uint64_t own_before = a_.count("localFrames");
    ASSERT_TRUE(poll_until(
        [&] { return b_.status["remoteVideo"] == true && b_.count("remoteFrames") > before + 5; },
        8000))
        << b_.status.dump() << "\n"
        << janus_.log_problems();
    // Her own picture shows again beside: the restarted camera is hers to see too.
    ASSERT_TRUE(poll_until([&] { return a_.count("localFrames") > own_before + 5; }, 5000))
        << a_.status.dump();
    EXPECT_EQ(b_.status["remoteUser"], "alice");
  }
}

// A test host's camera and tone keep their own pace: a sender whose status nobody reads for a
// while (its window busy) still sends, and the other host sees and hears it throughout.
TEST_F(MediaTest, ATestHostSendsWhileItsStatusIsNotRead) {
  join_both();
  const std::uint64_t seen = b_.count("remoteFrames");
  const std::uint64_t heard = b_.count("decodedAudioFrames");
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(3);
  while (std::chrono::steady_clock::now() < until) {
    b_.poll();  // only the receiver's
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  // 15 pictures and 50 chunks a second: most of three seconds' worth arrived.
  EXPECT_GT(b_.count("remoteFrames"), seen + 30) << b_.status.dump();
  EXPECT_GT(b_.count("decodedAudioFrames"), heard + 100) << b_.status.dump();
}

// A short WAV file of a tone, 48 kHz mono.
std::string write_tone(const std::string& path) {
  std::vector<std::int16_t> pcm(48000 / 2);
  for (std::size_t i = 0; i < pcm.size(); ++i) {
    pcm[i] = static_cast<std::int16_t>(
        8000 * std::sin(2 * 3.14159265 * 440 * static_cast<double>(i) / 48000));
  }
  const auto u32 = [](std::string& out, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<char>(v >> (8 * i)));
  };
  const auto u16 = [](std::string& out, std::uint16_t v) {
    out.push_back(static_cast<char>(v));
    out.push_back(static_cast<char>(v >> 8));
  };
  std::string wav = "RIFF";
  u32(wav, static_cast<std::uint32_t>(36 + pcm.size() * 2));
  wav += "WAVEfmt ";
  u32(wav, 16);
  u16(wav, 1);
  u16(wav, 1);
  u32(wav, 48000);
  u32(wav, 96000);
  u16(wav, 2);
  u16(wav, 16);
  wav += "data";
  u32(wav, static_cast<std::uint32_t>(pcm.size() * 2));
  wav.append(reinterpret_cast<const char*>(pcm.data()), pcm.size() * 2);
  std::ofstream(path, std::ios::binary) << wav;
  return path;
}

TEST_F(MediaTest, ARealHostPlaysTheOthersSoundAtThePlayoutVolumeAndTheSpeakerTest) {
  testing_support::SoundServer sound;
  ASSERT_TRUE(sound.ready()) << "pulseaudio did not start";
  const auto streams = [] { return testing_support::SoundServer::sink_inputs(); };
  enter(a_);  // synthetic: its own playout stays silent
  const std::string token = janus_.token();
  wexa_rtc_enter_room(b_.host, 1, "bob", token.c_str(), "class-7", "pin-7", 0, 0, 1, 0);
  // A call of real devices routes no sound blocks to the host: its volume report shows the tone.
  ASSERT_TRUE(poll_until([&] { return b_.count("remoteVolume") > 0; }, 15000))
      << b_.status.dump() << "\n"
      << janus_.log_problems();
  // One playback stream, Bob's hearing of Alice, at full volume.
  ASSERT_TRUE(poll_until([&] { return streams().find("100%") != std::string::npos; }, 5000))
      << streams();
  b_.host->cloud->set_playout_volume(40);
  ASSERT_TRUE(poll_until([&] { return streams().find(" 40%") != std::string::npos; }, 5000))
      << streams();
  b_.host->cloud->set_playout_volume(0);  // the speaker closes
  ASSERT_TRUE(poll_until([&] { return streams().empty(); }, 5000)) << streams();

  const std::string tone = write_tone(::testing::TempDir() + "/pelu-speaker-test.wav");
  EXPECT_EQ(wexa_rtc_test_speaker(b_.host, (tone + ".missing").c_str(), 1000), 0);
  ASSERT_EQ(wexa_rtc_test_speaker(b_.host, tone.c_str(), 1000), 1);
  EXPECT_TRUE(poll_until([&] { return !streams().empty(); }, 5000))
      << "the test sound did not play";
  EXPECT_EQ(wexa_rtc_test_speaker(a_.host, tone.c_str(), 1000), 0);  // never in a synthetic call
  std::remove(tone.c_str());
}

// How a share's pictures are made: fed by the host, the engine's synthetic screen, or a
// registered capture factory.
enum class ShareKind { fed, synthetic, factory, failing };

struct ShareCase {
  const char* name;
  ShareKind kind;
  std::uint32_t width;  // of the picture the other host receives
  std::uint32_t height;
  bool moving_bar;
};

void PrintTo(const ShareCase& c, std::ostream* out) {
  *out << c.name;
}

class ScreenShareTest : public MediaTest, public ::testing::WithParamInterface<ShareCase> {
 protected:
  void TearDown() override {
    MediaTest::TearDown();
    webrtc::set_screen_source_factory({});
  }
};

// Bright columns of one row of a BGRA picture: the test screen's bar is 87 of 1280 wide.
int bright_columns(const std::vector<unsigned char>& bgra, std::uint32_t w, std::uint32_t row) {
  int n = 0;
  for (std::uint32_t x = 0; x < w; ++x) n += bgra[(row * w + x) * 4 + 1] > 180 ? 1 : 0;
  return n;
}

TEST_P(ScreenShareTest, TheOtherHostSeesTheSubStreamUntilItStops) {
  const ShareCase c = GetParam();
  ShareTarget asked;
  int factory_calls = 0;
  if (c.kind == ShareKind::factory || c.kind == ShareKind::failing) {
    webrtc::set_screen_source_factory([&, c](const ShareTarget& t, std::uint32_t) -> GstElement* {
      ++factory_calls;
      asked = t;
      if (c.kind == ShareKind::failing) return nullptr;
      GError* error = nullptr;
      GstElement* bin = gst_parse_bin_from_description(
          "videotestsrc is-live=true ! capsfilter caps=video/x-raw,width=800,height=600,"
          "framerate=10/1",
          TRUE, &error);
      if (error != nullptr) g_error_free(error);
      return bin;
    });
  }
  join_both();
  auto& engine = *a_.host->cloud;
  std::uint64_t fed = 0;
  const auto feed = [&] {
    if (c.kind != ShareKind::fed) return;
    const auto picture = synthetic_screen_picture(fed++);
    VideoFrame frame;
    frame.pixel_format = VideoFrame::i420;
    frame.data = picture.data();
    frame.length = picture.size();
    frame.width = 1280;
    frame.height = 720;
    engine.send_custom_video_frame(Stream::sub, frame);
  };
  if (c.kind == ShareKind::fed) {
    engine.enable_custom_video_capture(Stream::sub, true);
  } else {
    ShareTarget target;
    target.kind =
        c.kind == ShareKind::synthetic ? ShareTarget::Kind::synthetic : ShareTarget::Kind::window;
    target.handle = 0x2a00007;
    target.name = "Notes";
    engine.select_screen_capture_target(target);
    engine.start_screen_capture(EncoderParams{114, true, 10, 1200, 300, false});
  }
  a_.host->sharing = true;  // as the start entry sets it

  if (c.kind == ShareKind::failing) {
    ASSERT_TRUE(poll_until([&] { return a_.status.contains("screenStopReason"); }, 10000))
        << a_.status.dump();
    EXPECT_EQ(a_.status["screenStopReason"], 1);
    EXPECT_EQ(a_.status["sharing"], false);
    EXPECT_EQ(factory_calls, 1);
    EXPECT_FALSE(b_.status.contains("remoteScreen"));
    return;
  }

  std::vector<unsigned char> pixels(1920 * 1080 * 4);
  std::uint32_t w = 0;
  std::uint32_t h = 0;
  ASSERT_TRUE(poll_until(
      [&] {
        feed();
        int iw = 0;
        int ih = 0;
        std::uint64_t seq = 0;
        if (wexa_rtc_screen_frame(b_.host, 0, pixels.data(),
                                  static_cast<std::uint32_t>(pixels.size()), &iw, &ih, &seq) <= 0) {
          return false;
        }
        w = static_cast<std::uint32_t>(iw);
        h = static_cast<std::uint32_t>(ih);
        return true;
      },
      15000))
      << "a: " << a_.status.dump() << "\nb: " << b_.status.dump() << "\n"
      << janus_.log_problems();
  EXPECT_EQ(b_.status["remoteScreen"], "alice");
  EXPECT_EQ(w, c.width);
  EXPECT_EQ(h, c.height);
  if (c.moving_bar) {
    const int bright = bright_columns(pixels, w, h / 2);
    EXPECT_GT(bright, 40);  // 87 wide, or cut by the left edge at the start
    EXPECT_LT(bright, 120);
  }
  if (c.kind == ShareKind::factory) {
    EXPECT_EQ(factory_calls, 1);
    EXPECT_EQ(asked.handle, 0x2a00007U);
    EXPECT_EQ(asked.name, "Notes");
  }
  if (c.kind != ShareKind::fed) {
    EXPECT_TRUE(poll_until([&] { return a_.status["screenStarted"] == true; }, 5000));
  }
  // Alice's camera goes on beside the share.
  const auto camera = b_.count("remoteFrames");
  EXPECT_TRUE(poll_until(
      [&] {
        feed();
        return b_.count("remoteFrames") > camera + 10;
      },
      5000));

  if (c.kind == ShareKind::fed) {
    engine.enable_custom_video_capture(Stream::sub, false);
  } else {
    engine.stop_screen_capture();
  }
  EXPECT_TRUE(poll_until([&] { return !b_.status.contains("remoteScreen"); }, 10000))
      << b_.status.dump();
  EXPECT_TRUE(b_.status["remotePresent"] == true) << b_.status.dump();
}

INSTANTIATE_TEST_SUITE_P(
    Sources, ScreenShareTest,
    ::testing::Values(ShareCase{"FedByTheHost", ShareKind::fed, 1280, 720, true},
                      ShareCase{"SyntheticScreen", ShareKind::synthetic, 1280, 720, true},
                      ShareCase{"RegisteredCapture", ShareKind::factory, 800, 600, false},
                      ShareCase{"CaptureThatCannotStart", ShareKind::failing, 0, 0, false}),
    [](const ::testing::TestParamInfo<ShareCase>& param_info) {
      return std::string(param_info.param.name);
    });

// Random loss of the packets the server sends (to both hosts: pictures, sound, feedback), across
// a link with a home network's round trip: the pictures still arrive at their pace and whole,
// since lost packets are asked again (and a picture that cannot be repaired waits for a keyframe
// rather than showing the damage), and the status shows the loss.
class FarMediaTest : public MediaTest {
 protected:
  bool start_janus(janus_child::Config& config, std::string* error) override {
    if (!link_.ready()) {
      *error = link_.why();
      return false;
    }
    config.address = testing_support::kFarAddress;
    config.interface_name = testing_support::kFarInterface;
    bool started = false;
    link_.run_far([&] { started = janus_.start(config, error); });
    return started;
  }

  testing_support::FarLink link_{std::chrono::milliseconds(20)};
};

class LossTest : public FarMediaTest, public ::testing::WithParamInterface<int> {};

// Everything the server sends lost for four times the picture's wait for a resent copy: the
// subscription gives the lost packets up and asks for a keyframe once, not once for each picture
// it drops until the keyframe comes, and the pictures come back with it.
TEST_F(FarMediaTest, ALongRepairGapAsksForAKeyframeOnce) {
  join_both();
  const auto requests = [&] { return b_.count("keyframeRequests"); };
  poll_until([] { return false; }, 2000);  // a start that asked for its first keyframe has it
  const std::uint64_t before = requests();
  const std::uint64_t frames = b_.count("remoteFrames");
  link_.set_loss_percent(100);
  poll_until([] { return false; }, 600);
  link_.set_loss_percent(0);
  ASSERT_TRUE(poll_until(
      [&] { return b_.count("remoteFrames") > frames + 15 && requests() > before; }, 20000))
      << b_.status.dump();
  poll_until([] { return false; }, 3000);  // the statistics of the seconds after
  // Another request only for each 300 ms the first keyframe takes to come (a sanitizer's build
  // on a busy machine takes up to a second); the pictures dropped meanwhile asked a dozen times.
  EXPECT_GE(requests() - before, 1U);
  EXPECT_LE(requests() - before, 4U) << b_.status.dump();
}

TEST_P(LossTest, PicturesArriveWholeAndTheStatusShowsTheLoss) {
  join_both();
  link_.set_loss_percent(GetParam());
  std::vector<unsigned char> pixels(640 * 360 * 4);
  std::uint64_t seen = 0;
  int frames = 0;
  int damaged = 0;
  std::uint64_t most_loss = 0;
  constexpr int seconds = 15;
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
  while (std::chrono::steady_clock::now() < end) {
    std::uint32_t w = 0;
    std::uint32_t h = 0;
    std::uint64_t seq = 0;
    int rotation = 0;
    if (wexa_rtc_remote_frame(b_.host, "alice", seen, pixels.data(),
                              static_cast<std::uint32_t>(pixels.size()), &w, &h, &seq,
                              &rotation) > 0) {
      seen = seq;
      ++frames;
      const bool bad = testing_support::pattern_picture_damaged(pixels.data(), static_cast<int>(w),
                                                                static_cast<int>(h));
      damaged += bad ? 1 : 0;
    }
    a_.poll();  // the synthetic camera draws on the poll
    b_.poll();
    most_loss = std::max(most_loss, b_.count("downLoss"));
    std::this_thread::sleep_for(std::chrono::milliseconds(5));  // a third of a picture's time
  }
  EXPECT_EQ(damaged, 0) << "of " << frames;
  // Half the camera's rate: a stream that stalls on a lost packet falls far below; a sanitizer
  // build on a busy machine draws and decodes below the full rate.
  EXPECT_GE(frames, seconds * 15 / 2) << "pictures came too seldom";
  // The status tells the network's loss, packets that came back on request included.
  if (GetParam() >= 3) {
    EXPECT_GE(most_loss, 1U) << b_.status.dump();
  }
}

const auto loss_name = [](const ::testing::TestParamInfo<int>& p) {
  return std::to_string(p.param) + "Percent";
};
INSTANTIATE_TEST_SUITE_P(Percent, LossTest, ::testing::Values(1, 3), loss_name);

// The check the loss test counts with: whole pictures of the synthetic camera at any phase, and
// pictures that show an older picture, in part or whole, or a smear.
TEST(FeedOwner, OnlyTheServiceSignedFeedNamesAParticipant) {
  const janus_child::JanusServer service;
  const std::string key = service.feed_key();
  const auto alice = *webrtc::split_assignment(service.feed_assignment("class-7", "alice", 'm'));
  const auto share = *webrtc::split_assignment(service.feed_assignment("class-7", "alice", 's'));
  EXPECT_EQ(alice.id, "alice.m");
  EXPECT_EQ(share.id, "alice.s");
  const std::string other_key = janus_child::JanusServer().feed_key();
  struct Case {
    const char* name;
    std::string feed, display, room, key;
    std::optional<webrtc::FeedOwner> owner;
  };
  const Case cases[] = {
      {"camera", alice.id, alice.display, "class-7", key, webrtc::FeedOwner{"alice", Stream::main}},
      {"share", share.id, share.display, "class-7", key, webrtc::FeedOwner{"alice", Stream::sub}},
      {"another class", alice.id, alice.display, "class-8", key, std::nullopt},
      {"another user", "mallory.m", alice.display, "class-7", key, std::nullopt},
      {"another stream", "alice.s", alice.display, "class-7", key, std::nullopt},
      {"another key", alice.id, alice.display, "class-7", other_key, std::nullopt},
      {"no key", alice.id, alice.display, "class-7", "", std::nullopt},
      {"a cut proof", alice.id, alice.display.substr(1), "class-7", key, std::nullopt},
      {"a padded proof", alice.id, alice.display + "=", "class-7", key, std::nullopt},
      {"a name for a proof", alice.id, "alice", "class-7", key, std::nullopt},
      {"a server's id", "4172890511", alice.display, "class-7", key, std::nullopt},
      {"a bad user", "al ice.m", alice.display, "class-7", key, std::nullopt},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(webrtc::feed_owner(c.feed, c.display, c.room, c.key), c.owner) << c.name;
  }
  EXPECT_FALSE(webrtc::split_assignment("alice.m"));
}

// Who the service kicks from a member's feeds, over the events of a room: a join under a feed
// is kept only from a connection holding that member's grant in that room; a member's newer
// connection (or its grant's new session) replaces the holder, an older one never does.
TEST(FeedGuard, OnlyAMembersOwnGrantHoldsItsFeedsAndItsNewestConnectionTakesThemOver) {
  using janus_child::FeedGuard;
  using janus_child::FeedKick;
  using Kicks = std::vector<FeedKick>;
  FeedGuard guard;
  const std::string alice1 = janus_child::connection_mark("token-alice-1");
  const std::string alice2 = janus_child::connection_mark("token-alice-2");
  const std::string bob = janus_child::connection_mark("token-bob");
  const std::string elsewhere = janus_child::connection_mark("token-alice-elsewhere");
  guard.granted("class-7", "alice", alice1);
  guard.granted("class-7", "bob", bob);
  guard.granted("class-8", "alice", elsewhere);
  EXPECT_NE(alice1, alice2);

  struct Join {
    const char* name;
    std::string feed, mark;
    std::uint64_t session;
    Kicks kicks;
  };
  const Join joins[] = {
      {"another member's grant", "alice.m", bob, 9, {{"class-7", "alice.m"}}},
      {"another room's grant", "alice.m", elsewhere, 9, {{"class-7", "alice.m"}}},
      {"no mark", "alice.s", "", 9, {{"class-7", "alice.s"}}},
      {"a made-up mark", "alice.m", "pc-0000", 9, {{"class-7", "alice.m"}}},
      {"not yet granted", "alice.m", alice2, 9, {{"class-7", "alice.m"}}},
      {"no member's feed", "4172890511", "", 9, {}},
      {"the member's camera", "alice.m", alice1, 1, {}},
      {"the member's share", "alice.s", alice1, 1, {}},
      {"bob's own", "bob.m", bob, 2, {}},
  };
  for (const auto& j : joins)
    EXPECT_EQ(guard.joined("class-7", j.feed, j.mark, j.session, j.session * 10), j.kicks)
        << j.name;

  // More handles of the holding session (its subscriptions), or an unknown mark: nobody goes.
  EXPECT_EQ(guard.attached(alice1, 1, 11), Kicks{});
  EXPECT_EQ(guard.attached(bob, 2, 21), Kicks{});
  EXPECT_EQ(guard.attached("pc-0000", 5, 51), Kicks{});
  // A newer connection of alice's replaces both her feeds, once; bob keeps his.
  guard.granted("class-7", "alice", alice2);
  EXPECT_EQ(guard.attached(alice2, 3, 31),
            (Kicks{{"class-7", "alice.m", true}, {"class-7", "alice.s", true}}));
  EXPECT_EQ(guard.attached(alice2, 3, 31), Kicks{});
  EXPECT_EQ(guard.joined("class-7", "alice.m", alice2, 3, 30), Kicks{});
  // The old connection coming back never takes them from the newer one.
  EXPECT_EQ(guard.attached(alice1, 4, 41), Kicks{});
  // The same grant on a new session (the old one lost) does.
  EXPECT_EQ(guard.attached(alice2, 5, 51), (Kicks{{"class-7", "alice.m", true}}));
  // A holder whose handle went is not kicked for it; another handle of its session going (a
  // subscription) leaves it the holder.
  EXPECT_EQ(guard.joined("class-7", "alice.m", alice2, 5, 50), Kicks{});
  guard.detached(5, 51);
  EXPECT_EQ(guard.attached(alice2, 6, 61), (Kicks{{"class-7", "alice.m", true}}));
  EXPECT_EQ(guard.joined("class-7", "alice.m", alice2, 6, 60), Kicks{});
  guard.detached(6, 60);
  EXPECT_EQ(guard.attached(alice2, 7, 71), Kicks{});
  // While that connection is on its way in, the older one coming back is refused; once its
  // handle went, the older one may hold the feed again.
  EXPECT_EQ(guard.joined("class-7", "alice.m", alice1, 4, 40),
            (Kicks{{"class-7", "alice.m", true}}));
  guard.detached(7, 71);
  EXPECT_EQ(guard.joined("class-7", "alice.m", alice1, 4, 40), Kicks{});
}

// A member's marks are capped: its oldest connections stop counting as its own.
TEST(FeedGuard, AMembersOldestConnectionsStopHoldingItsFeeds) {
  janus_child::FeedGuard guard;
  std::vector<std::string> marks;
  for (std::size_t i = 0; i <= janus_child::FeedGuard::kMarksPerMember; ++i) {
    marks.push_back(janus_child::connection_mark("token-" + std::to_string(i)));
    guard.granted("class-7", "alice", marks.back());
  }
  EXPECT_EQ(guard.joined("class-7", "alice.m", marks.front(), 1, 1).size(), 1U);
  EXPECT_TRUE(guard.joined("class-7", "alice.m", marks[1], 1, 1).empty());
  EXPECT_TRUE(guard.joined("class-7", "alice.m", marks.back(), 2, 2).empty());
}

// What the server is asked to mute: a class's withdrawn rights on its member's camera feed in
// the class's room, asked again whenever the feed publishes afresh, lifted on the grant; nothing
// for the share, the data channel, another class or a room the class left.
TEST(FeedModeration, WithdrawnRightsMuteTheMembersCameraFeedWhereTheClassIs) {
  using janus_child::MediaRights;
  using janus_child::Moderation;
  using Moderations = std::vector<Moderation>;
  janus_child::FeedModeration moderation;
  const std::vector<janus_child::PublishedStream> streams = {
      {"0", "data"}, {"1", "audio"}, {"2", "video"}};
  EXPECT_EQ(moderation.bind("room-1", "class-a"), Moderations{});
  EXPECT_EQ(moderation.published("room-1", "alice.m", streams), Moderations{});
  EXPECT_EQ(moderation.published("room-1", "alice.s", {{"0", "video"}}), Moderations{});

  struct Step {
    const char* name;
    std::string session, user;
    MediaRights rights;
    Moderations asked;
  };
  const Step steps[] = {
      {"another class's", "class-b", "alice", {false, false}, {}},
      {"a member who publishes nothing", "class-a", "bob", {false, true}, {}},
      {"sound withdrawn", "class-a", "alice", {false, true}, {{"room-1", "alice.m", "1", true}}},
      {"the same again", "class-a", "alice", {false, true}, {}},
      {"picture withdrawn too",
       "class-a",
       "alice",
       {false, false},
       {{"room-1", "alice.m", "2", true}}},
      {"both given back",
       "class-a",
       "alice",
       {true, true},
       {{"room-1", "alice.m", "1", false}, {"room-1", "alice.m", "2", false}}},
      {"sound withdrawn again",
       "class-a",
       "alice",
       {false, true},
       {{"room-1", "alice.m", "1", true}}},
  };
  for (const Step& step : steps)
    EXPECT_EQ(moderation.set_rights(step.session, step.user, step.rights), step.asked) << step.name;

  // Published afresh (a rejoin, a renegotiation) the stream starts unmuted: muted again.
  EXPECT_EQ(moderation.published("room-1", "alice.m", {{"3", "audio"}, {"4", "video"}}),
            (Moderations{{"room-1", "alice.m", "3", true}}));
  moderation.unpublished("room-1", "alice.m");
  EXPECT_EQ(moderation.set_rights("class-a", "alice", {true, true}), Moderations{});
  EXPECT_EQ(moderation.set_rights("class-a", "alice", {false, true}), Moderations{});
  // The class moved to another room: the feeds already there follow it.
  EXPECT_EQ(moderation.published("room-2", "alice.m", streams), Moderations{});
  EXPECT_EQ(moderation.bind("room-2", "class-a"), (Moderations{{"room-2", "alice.m", "1", true}}));
  EXPECT_EQ(moderation.set_rights("class-a", "alice", {true, true}),
            (Moderations{{"room-2", "alice.m", "1", false}}));
  // A room another class takes over holds that class's rights: both withdrawn there, and
  // lifted once that class gives them.
  EXPECT_EQ(moderation.set_rights("class-a", "alice", {true, false}),
            (Moderations{{"room-2", "alice.m", "2", true}}));
  EXPECT_EQ(moderation.bind("room-2", "class-b"),
            (Moderations{{"room-2", "alice.m", "1", true}, {"room-2", "alice.m", "2", true}}));
  EXPECT_EQ(moderation.set_rights("class-b", "alice", {true, true}),
            (Moderations{{"room-2", "alice.m", "1", false}, {"room-2", "alice.m", "2", false}}));
  EXPECT_EQ(janus_child::camera_feed_user("alice.m"), "alice");
  for (const char* other : {"alice.s", ".m", "m", "4172890511"})
    EXPECT_EQ(janus_child::camera_feed_user(other), "") << other;
}

TEST(RoomEvents, JanusRepliesReadAsRecords) {
  const auto read = [](const char* data) {
    return webrtc::room_event(
        json{{"janus", "event"}, {"plugindata", {{"data", json::parse(data)}}}});
  };
  const auto joined = read(R"({"videoroom":"joined","room":"class-7","id":"alice.m",
      "private_id":4071,"publishers":[{"id":"bob.m","display":"x","audio_codec":"opus",
      "streams":[{"type":"audio","mindex":0,"mid":"0"},{"type":"video","mid":"1","disabled":true},
                 {"type":"data","mid":"2"}]}]})");
  EXPECT_EQ(joined.videoroom, "joined");
  EXPECT_EQ(joined.id, "alice.m");
  EXPECT_EQ(joined.private_id, 4071U);
  ASSERT_EQ(joined.publishers.size(), 1U);
  EXPECT_EQ(joined.publishers[0].id, "bob.m");
  ASSERT_EQ(joined.publishers[0].streams.size(), 3U);
  EXPECT_EQ(joined.publishers[0].streams[1].mid, "1");
  EXPECT_TRUE(joined.publishers[0].streams[1].disabled);
  // Older servers number their feeds; a notice about the own feed says "ok".
  const auto numbered = read(R"({"videoroom":"event","leaving":8817,"unpublished":"ok",
      "joining":{"id":8818,"display":"carol"}})");
  EXPECT_EQ(numbered.leaving, "8817");
  EXPECT_EQ(numbered.unpublished, "ok");
  ASSERT_TRUE(numbered.joining);
  EXPECT_EQ(numbered.joining->id, "8818");
  EXPECT_EQ(read(R"({"videoroom":"event","error_code":436,"error":"taken"})").error_code, 436);
  EXPECT_EQ(read(R"({"videoroom":"event","room":"class-7","kicked":"alice.m"})").kicked, "alice.m");
  // A publisher without an id, or a list that is no list, reads as no event at all.
  EXPECT_TRUE(read(R"({"videoroom":"event","publishers":[{"display":"x"}]})").videoroom.empty());
  EXPECT_TRUE(read(R"({"videoroom":"event","publishers":{}})").videoroom.empty());
  EXPECT_TRUE(webrtc::room_event(json{{"janus", "ack"}}).videoroom.empty());
}

TEST(RoomEvents, JanusEnvelopesReadAsRecords) {
  using webrtc::JanusMessage;
  const auto created = JanusMessage::from_slice(
      R"({"janus":"success","transaction":"t1","data":{"id":18446744073709551557}})");
  ASSERT_TRUE(created);
  EXPECT_TRUE(created->success());
  EXPECT_EQ(created->transaction, "t1");
  EXPECT_EQ(created->id, 18446744073709551557ULL);
  const auto refused = JanusMessage::from_slice(
      R"({"janus":"error","transaction":"t2","error":{"code":458,"reason":"No such session"}})");
  ASSERT_TRUE(refused && refused->error);
  EXPECT_EQ(refused->error->code, 458);
  const auto trickled = JanusMessage::from_slice(R"({"janus":"trickle","session_id":1,
      "sender":77,"candidate":{"sdpMid":"1","sdpMLineIndex":1,"candidate":"candidate:1 1 udp"}})");
  ASSERT_TRUE(trickled && trickled->candidate);
  EXPECT_EQ(trickled->sender, 77U);
  EXPECT_EQ(trickled->candidate->mline, 1);
  EXPECT_EQ(trickled->candidate->candidate, "candidate:1 1 udp");
  EXPECT_FALSE(trickled->candidate->completed);
  const auto done =
      JanusMessage::from_slice(R"({"janus":"trickle","candidate":{"completed":true}})");
  ASSERT_TRUE(done && done->candidate);
  EXPECT_TRUE(done->candidate->completed);
  // The plugin's data that does not read leaves the envelope and its offer standing.
  const auto offered = JanusMessage::from_slice(R"({"janus":"event","sender":9,
      "plugindata":{"plugin":"janus.plugin.videoroom","data":{"publishers":{}}},
      "jsep":{"type":"offer","sdp":"v=0"}})");
  ASSERT_TRUE(offered && offered->jsep);
  EXPECT_EQ(offered->jsep->type, "offer");
  EXPECT_EQ(offered->jsep->sdp, "v=0");
  EXPECT_TRUE(offered->room().videoroom.empty());
  const auto joined = JanusMessage::from_slice(R"({"janus":"event","plugindata":{
      "data":{"videoroom":"joined","id":"alice.m","error_code":null}}})");
  ASSERT_TRUE(joined);
  EXPECT_EQ(joined->room().videoroom, "joined");
  EXPECT_EQ(joined->room().id, "alice.m");
  // No kind, a candidate that is no object, or no JSON at all: no message.
  for (const char* bad : {R"({"transaction":"t3"})", R"({"janus":"trickle","candidate":"x"})",
                          R"({"janus":"ack",)", "[]"}) {
    EXPECT_FALSE(JanusMessage::from_slice(bad)) << bad;
  }
}

TEST(PatternPicture, WholePicturesPassAndDamagedOnesAreCaught) {
  const auto bgra_of = [](std::uint64_t n) {
    const auto i420 = synthetic_camera_picture(n);
    std::vector<unsigned char> out(640 * 360 * 4);
    for (std::size_t i = 0; i < 640 * 360; ++i) {
      const double v = std::clamp(1.164 * (i420[i] - 16), 0.0, 255.0);
      for (int c = 0; c < 3; ++c) out[i * 4 + c] = static_cast<unsigned char>(v);
      out[i * 4 + 3] = 255;
    }
    return out;
  };
  struct Case {
    const char* name;
    std::uint64_t phase;
    std::function<void(std::vector<unsigned char>&)> change;
    bool damaged;
  };
  const auto rows_from = [&](std::uint64_t other, int y0, int y1) {
    return [&bgra_of, other, y0, y1](std::vector<unsigned char>& p) {
      const auto o = bgra_of(other);
      std::copy(o.begin() + y0 * 640 * 4, o.begin() + y1 * 640 * 4, p.begin() + y0 * 640 * 4);
    };
  };
  const std::vector<Case> cases = {
      {"whole", 100, {}, false},
      {"whole at the left edge", 3, {}, false},
      {"whole at the right edge", 635, {}, false},
      {"soft edges", 200,
       [](std::vector<unsigned char>& p) {
         for (int y = 0; y < 360; ++y) {
           for (int x : {178, 222}) p[(y * 640 + x) * 4 + 1] = 150;
         }
       },
       false},
      {"whole past a turn of the bar", 70000, {}, false},
      {"lower rows a few pictures behind", 300, rows_from(296, 200, 232), true},
      {"an older picture under a newer number", 300, rows_from(303, 344, 360), true},
      {"a block smeared", 300,
       [](std::vector<unsigned char>& p) {
         for (int y = 32; y < 48; ++y) {
           for (int x = 16; x < 32; ++x) p[(y * 640 + x) * 4 + 1] = 200;
         }
       },
       true},
  };
  for (const auto& c : cases) {
    auto picture = bgra_of(c.phase);
    if (c.change) c.change(picture);
    EXPECT_EQ(testing_support::pattern_picture_damaged(picture.data(), 640, 360), c.damaged)
        << c.name;
  }
  EXPECT_TRUE(testing_support::pattern_picture_damaged(bgra_of(1).data(), 320, 180));
}

// A real call on a private sound server: the status lists its microphone and speaker (no camera
// exists here), the chosen microphone captures, the other side's sound plays on the speaker, and
// the chosen microphone unplugged stops it and its return starts it again.
TEST_F(MediaTest, RealDevicesAreListedLostAndFoundAgain) {
  testing_support::SoundServer sound;
  ASSERT_TRUE(sound.ready()) << "pulseaudio did not start";
  const std::string token = janus_.token();
  wexa_rtc_enter_room(a_.host, 1, "alice", token.c_str(), "class-7", "pin-7", 0, 0, 1, 0);
  enter(b_);
  ASSERT_TRUE(poll_until(
      [&] {
        return a_.status["phase"] == 2 && a_.status.value("micReady", false) &&
               a_.status.contains("micDevices");
      },
      15000))
      << a_.status.dump();
  EXPECT_EQ(a_.status["micDevices"], json::parse(R"([{"id":"mic","name":"Mic"}])"));
  EXPECT_EQ(a_.status["micSelectedId"], "mic");
  EXPECT_EQ(a_.status["micSelectionMissing"], false);
  EXPECT_EQ(a_.status["speakerDevices"], json::parse(R"([{"id":"rec","name":"Desk"}])"));
  EXPECT_EQ(a_.status["speakerSelectedId"], "rec");
  EXPECT_EQ(a_.status["cameraDevices"], json::array());
  EXPECT_EQ(a_.status["cameraDeviceCount"], 0);
  EXPECT_EQ(a_.status["cameraSelectionMissing"], false);
  // Bob's tone plays on alice's speaker.
  EXPECT_TRUE(
      poll_until([&] { return !testing_support::SoundServer::sink_inputs().empty(); }, 10000));

  std::string module = testing_support::SoundServer::pactl_output(
      "load-module module-null-source source_name=headset description=Headset");
  while (!module.empty() && module.back() == '\n') module.pop_back();
  ASSERT_TRUE(poll_until([&] { return a_.status["micDevices"].size() == 2; }, 5000));
  ASSERT_EQ(wexa_rtc_select_microphone(a_.host, "headset"), 1);
  ASSERT_TRUE(poll_until(
      [&] { return a_.status["micSelectedId"] == "headset" && a_.status.value("micReady", false); },
      5000))
      << a_.status.dump();

  ASSERT_EQ(testing_support::SoundServer::pactl("unload-module " + module), 0);
  ASSERT_TRUE(poll_until([&] { return a_.status.value("micSelectionMissing", false); }, 3000))
      << a_.status.dump();
  EXPECT_EQ(a_.status["micStartRequested"], false);
  EXPECT_EQ(a_.status["micVolume"], 0);

  testing_support::SoundServer::pactl(
      "load-module module-null-source source_name=headset description=Headset");
  ASSERT_TRUE(poll_until(
      [&] {
        return !a_.status.value("micSelectionMissing", true) &&
               a_.status.value("micStartRequested", false) && a_.status.value("micReady", false);
      },
      5000))
      << a_.status.dump();
  EXPECT_EQ(a_.status["micSelectedId"], "headset");
}

// One host shares a window of another program on an Xvfb display and the other receives it as
// the sub stream; this program's own windows and minimised ones are not offered; closing the
// shared window ends the share with the engine's stop reason.
TEST_F(MediaTest, SharedXvfbWindowReachesTheOtherHost) {
  testing_support::XServer x("1280x720x24");
  ASSERT_TRUE(x.ready()) << "Xvfb did not start";
  ::setenv("DISPLAY", x.name().c_str(), 1);  // the engine lists $DISPLAY
  webrtc::use_x11_capture(x.name());
  // The hosts end before the X server does, whatever the outcome.
  struct Leave {
    std::function<void()> run;
    ~Leave() { run(); }
  } leave{[this] {
    for (auto* p : {&a_, &b_}) {
      if (p->host != nullptr) wexa_rtc_destroy_host(p->host);
      p->host = nullptr;
    }
    webrtc::set_screen_source_factory({});
    ::unsetenv("DISPLAY");
  }};
  const Window notes = x.window("Notes", 50, 60, 640, 360, 0x10C040, 4242);
  const Window hidden = x.window("Hidden", 700, 60, 200, 200, 0xFF0000, 4242);
  x.minimise(hidden);
  x.window("PeluClass", 700, 400, 300, 200, 0x0000FF, ::getpid());
  join_both();

  const json sources = json::parse(wexa_rtc_screen_sources(a_.host));
  EXPECT_EQ(sources["permission"], true);
  std::vector<std::string> names;
  for (const auto& s : sources["sources"])
    names.push_back(s["kind"].get<std::string>() + ":" + s["name"].get<std::string>());
  ASSERT_EQ(names.size(), 2U) << sources.dump();
  EXPECT_EQ(names[0].rfind("screen:", 0), 0U);
  EXPECT_EQ(names[1], "window:Notes");
  std::vector<unsigned char> thumb(4194304);
  int tw = 0;
  int th = 0;
  EXPECT_EQ(wexa_rtc_source_thumbnail(a_.host, 1, thumb.data(), 4194304, &tw, &th), 384 * 216 * 4);
  EXPECT_EQ(wexa_rtc_source_thumbnail(a_.host, 2, thumb.data(), 4194304, &tw, &th), 0);

  ASSERT_EQ(wexa_rtc_start_screen_share(a_.host, 1), 1);
  std::vector<unsigned char> pixels(1920 * 1080 * 4);
  int w = 0;
  int h = 0;
  ASSERT_TRUE(poll_until(
      [&] {
        std::uint64_t seq = 0;
        return wexa_rtc_screen_frame(b_.host, 0, pixels.data(),
                                     static_cast<std::uint32_t>(pixels.size()), &w, &h, &seq) > 0;
      },
      15000))
      << "a: " << a_.status.dump() << "\nb: " << b_.status.dump();
  EXPECT_EQ(w, 640);
  EXPECT_EQ(h, 360);
  const std::size_t mid = (std::size_t{180} * 640 + 320) * 4;  // BGRA: the window's green
  EXPECT_GT(pixels[mid + 1], 150);
  EXPECT_LT(pixels[mid + 2], 60);

  x.destroy(notes);
  EXPECT_TRUE(poll_until([&] { return a_.status.contains("screenStopReason"); }, 5000))
      << a_.status.dump();
  EXPECT_EQ(a_.status["screenStopReason"], 1);
  EXPECT_EQ(a_.status["sharing"], false);
}

// A subscription offer as the service's Janus makes it: sound, a picture with retransmission
// on its own payload type, and the room-message channel.
constexpr const char* kSubscriptionOffer =
    "v=0\r\no=- 1 1 IN IP4 10.77.0.1\r\ns=VideoRoom 1\r\nt=0 0\r\n"
    "a=group:BUNDLE a v d\r\na=ice-options:trickle\r\na=msid-semantic: WMS *\r\n"
    "m=audio 9 UDP/TLS/RTP/SAVPF 111\r\nc=IN IP4 10.77.0.1\r\na=sendonly\r\na=mid:a\r\n"
    "a=rtcp-mux\r\na=ice-ufrag:Ab12\r\na=ice-pwd:Cd34Ef56Gh78Ij90Kl12Mn\r\n"
    "a=fingerprint:sha-256 "
    "D2:FA:0E:C3:22:59:5E:14:95:69:92:3D:13:B4:84:24:2C:C2:A2:C0:3E:FD:34:8E:5E:EA:6F:AF:52:CE:E6:"
    "0F\r\n"
    "a=setup:actpass\r\na=rtpmap:111 opus/48000/2\r\na=rtcp-fb:111 transport-cc\r\n"
    "a=extmap:3 http://www.ietf.org/id/draft-holmer-rmcat-transport-wide-cc-extensions-01\r\n"
    "a=msid:janus janusa\r\na=ssrc:11111111 cname:janus\r\n"
    "m=video 9 UDP/TLS/RTP/SAVPF 96 97\r\nc=IN IP4 10.77.0.1\r\na=sendonly\r\na=mid:v\r\n"
    "a=rtcp-mux\r\na=ice-ufrag:Ab12\r\na=ice-pwd:Cd34Ef56Gh78Ij90Kl12Mn\r\n"
    "a=fingerprint:sha-256 "
    "D2:FA:0E:C3:22:59:5E:14:95:69:92:3D:13:B4:84:24:2C:C2:A2:C0:3E:FD:34:8E:5E:EA:6F:AF:52:CE:E6:"
    "0F\r\n"
    "a=setup:actpass\r\na=rtpmap:96 VP8/90000\r\na=rtcp-fb:96 ccm fir\r\na=rtcp-fb:96 nack\r\n"
    "a=rtcp-fb:96 nack pli\r\na=rtcp-fb:96 goog-remb\r\na=rtcp-fb:96 transport-cc\r\n"
    "a=rtpmap:97 rtx/90000\r\na=fmtp:97 apt=96\r\n"
    "a=extmap:3 http://www.ietf.org/id/draft-holmer-rmcat-transport-wide-cc-extensions-01\r\n"
    "a=ssrc-group:FID 22222222 33333333\r\na=msid:janus janusv\r\n"
    "a=ssrc:22222222 cname:janus\r\na=ssrc:33333333 cname:janus\r\n"
    "m=application 9 UDP/DTLS/SCTP webrtc-datachannel\r\nc=IN IP4 10.77.0.1\r\n"
    "a=sendrecv\r\na=mid:d\r\na=ice-ufrag:Ab12\r\na=ice-pwd:Cd34Ef56Gh78Ij90Kl12Mn\r\n"
    "a=fingerprint:sha-256 "
    "D2:FA:0E:C3:22:59:5E:14:95:69:92:3D:13:B4:84:24:2C:C2:A2:C0:3E:FD:34:8E:5E:EA:6F:AF:52:CE:E6:"
    "0F\r\n"
    "a=setup:actpass\r\na=sctp-port:5000\r\n";

// The answer's section for `media` ("audio", "video"), up to the next one.
std::string section(const std::string& sdp, const std::string& media) {
  const auto at = sdp.find("m=" + media + " ");
  if (at == std::string::npos) return {};
  const auto end = sdp.find("\r\nm=", at);
  return sdp.substr(at, end == std::string::npos ? std::string::npos : end - at);
}

// The description a peer hands to the server first: a subscription's answer to `offer`, or
// a publisher's offer when `offer` is empty.
std::string first_description(webrtc::Role role, const char* offer) {
  std::mutex lock;
  std::condition_variable described;
  std::string description;
  webrtc::PeerEvents events;
  events.local_description = [&](const std::string& sdp) {
    const std::lock_guard guard(lock);
    if (description.empty()) description = sdp;
    described.notify_all();
  };
  // On the heap: the engine's threads are ordered by its own locks, which the thread sanitizer
  // does not see, so a second peer in the same stack slot would read as a race with the first.
  const auto peer = std::make_unique<webrtc::Peer>(role, 50, events);
  const bool started = role == webrtc::Role::subscriber ? peer->start_subscriber(offer)
                                                        : peer->start_publisher(true);
  if (!started) return {};
  // The publisher waits for its pictures' caps on this thread's default context: run it.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  std::unique_lock held(lock);
  while (description.empty() && std::chrono::steady_clock::now() < deadline) {
    held.unlock();
    while (g_main_context_iteration(nullptr, FALSE)) {
    }
    held.lock();
    described.wait_for(held, std::chrono::milliseconds(5), [&] { return !description.empty(); });
  }
  return description;
}

struct Line {
  const char* media;
  const char* text;
  bool present;
};

void expect_lines(const std::string& sdp, std::initializer_list<Line> lines) {
  for (const Line& l : lines) {
    const std::string in = section(sdp, l.media);
    ASSERT_FALSE(in.empty()) << l.media << " in\n" << sdp;
    EXPECT_EQ(in.find(l.text) != std::string::npos, l.present) << l.text << " in\n" << in;
  }
}

constexpr const char* kTransportCc =
    "http://www.ietf.org/id/draft-holmer-rmcat-transport-wide-cc-extensions-01";

// Lost picture packets are asked again and come back on their own payload type; sound is
// neither asked nor resent, as a late sound is worse than a lost one. Both keep the
// transport-wide feedback the server offered. The picture's section names the SSRC our reports
// go out with, so the server files them, and the requests in them, under the picture (unnamed,
// it files them under the first report block's medium, often the sound, and resends nothing).
TEST(SubscriptionAnswer, AsksForRetransmissionOfThePictureOnly) {
  ASSERT_TRUE(webrtc::engine::WebRtcCallSdk::available())
      << "GStreamer's webrtc elements are missing";
  const std::string answer = first_description(webrtc::Role::subscriber, kSubscriptionOffer);
  ASSERT_FALSE(answer.empty());
  expect_lines(answer, {{"video", "a=rtcp-fb:96 nack\r\n", true},
                        {"video", "a=rtcp-fb:96 nack pli", true},
                        {"video", "a=rtcp-fb:96 ccm fir", true},
                        {"video", "rtx/90000", true},
                        {"video", "apt=96", true},
                        {"audio", "nack", false},
                        {"audio", "rtx/", false},
                        {"video", "a=rtcp-fb:96 transport-cc", true},
                        {"audio", "a=rtcp-fb:111 transport-cc", true},
                        {"video", " cname:peluclass", true},
                        {"audio", "a=ssrc:", false}});
  // The SSRC named is a real one, not 0 (no session yet).
  const std::string video = section(answer, "video");
  const auto at = video.find("a=ssrc:");
  ASSERT_NE(at, std::string::npos);
  EXPECT_GT(std::strtoul(video.c_str() + at + 7, nullptr, 10), 0UL) << video;
}

// The picture's mid is read from its own m-line only: a mid of the sound or the channel before it
// is no picture's, and an offer without a picture has none.
TEST(PublisherOffer, ThePicturesMidIsTheVideoLinesOwn) {
  struct Case {
    const char* sdp;
    const char* mid;
  };
  const Case cases[] = {
      {"v=0\r\nm=application 9 UDP/DTLS/SCTP webrtc-datachannel\r\na=mid:0\r\n"
       "m=video 9 UDP/TLS/RTP/SAVPF 96\r\na=sendonly\r\na=mid:video1\r\n"
       "m=audio 9 UDP/TLS/RTP/SAVPF 97\r\na=mid:audio2\r\n",
       "video1"},
      {"v=0\r\nm=audio 9 UDP/TLS/RTP/SAVPF 97\r\na=mid:audio0\r\n"
       "m=video 9 UDP/TLS/RTP/SAVPF 96\r\na=mid:1\r\n",
       "1"},
      {"v=0\r\nm=application 9 UDP/DTLS/SCTP webrtc-datachannel\r\na=mid:0\r\n", ""},
      {"v=0\r\nm=video 9 UDP/TLS/RTP/SAVPF 96\r\na=sendonly\r\n"
       "m=audio 9 UDP/TLS/RTP/SAVPF 97\r\na=mid:audio2\r\n",
       ""},
  };
  for (const Case& c : cases) EXPECT_EQ(webrtc::engine::picture_mid(c.sdp), c.mid) << c.sdp;
}

// Every description names the process's own certificate: an ECDSA P-256 key, made in memory, the
// same for the publisher's offer and a subscription's answer.
TEST(DtlsIdentity, DescriptionsNameTheProcesssEcdsaCertificate) {
  ASSERT_TRUE(webrtc::engine::WebRtcCallSdk::available())
      << "GStreamer's webrtc elements are missing";
  const std::string& pem = webrtc::dtls_identity_pem();
  ASSERT_NE(pem.find("-----BEGIN CERTIFICATE-----"), std::string::npos);
  BIO* bio = BIO_new_mem_buf(pem.data(), static_cast<int>(pem.size()));
  EVP_PKEY* key = PEM_read_bio_PrivateKey(bio, nullptr, nullptr, nullptr);
  BIO_free(bio);
  ASSERT_NE(key, nullptr);
  EXPECT_EQ(EVP_PKEY_get_base_id(key), EVP_PKEY_EC);
  EXPECT_EQ(EVP_PKEY_get_bits(key), 256);
  EVP_PKEY_free(key);

  const std::string fingerprint = webrtc::dtls_identity_fingerprint();
  EXPECT_EQ(fingerprint.size(), 32U * 3 - 1) << fingerprint;
  const std::string line = "a=fingerprint:sha-256 " + fingerprint + "\r\n";
  for (const auto& [role, offer] :
       {std::pair{webrtc::Role::publisher, static_cast<const char*>(nullptr)},
        std::pair{webrtc::Role::subscriber, kSubscriptionOffer}}) {
    const std::string description = first_description(role, offer);
    ASSERT_FALSE(description.empty());
    EXPECT_NE(description.find(line), std::string::npos) << line << " in\n" << description;
  }
}

// The publisher offers the same: retransmission of the picture from its own cache, and the
// transport-wide numbers on both media under one extension id.
TEST(PublisherOffer, OffersRetransmissionOfThePictureAndTransportWideFeedback) {
  ASSERT_TRUE(webrtc::engine::WebRtcCallSdk::available())
      << "GStreamer's webrtc elements are missing";
  const std::string offer = first_description(webrtc::Role::publisher, nullptr);
  ASSERT_FALSE(offer.empty());
  const std::string extension = std::string("a=extmap:1 ") + kTransportCc;
  expect_lines(offer, {{"video", "a=rtcp-fb:96 nack\r\n", true},
                       {"video", "a=rtcp-fb:96 nack pli", true},
                       {"video", "rtx/90000", true},
                       {"audio", "nack", false},
                       {"audio", "rtx/", false},
                       {"video", "a=rtcp-fb:96 transport-cc", true},
                       {"video", extension.c_str(), true},
                       {"audio", "a=rtcp-fb:111 transport-cc", true},
                       {"audio", extension.c_str(), true}});
}

}  // namespace
}  // namespace native::call
