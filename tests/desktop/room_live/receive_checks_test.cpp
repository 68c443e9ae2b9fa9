// The checks a live cursor or text message passes before the room keeps it, per stream: the
// sender the transport reports must be a writer, the packet of this scope and of the writer's
// current version. Refusals are silent on these streams.
#include <gtest/gtest.h>

#include <functional>

#include "core/realtime/live/pointer_live.hpp"
#include "desktop/workspace/room/live/cursors.hpp"
#include "desktop/workspace/room/live/texts.hpp"
#include "live_ids.hpp"

namespace {

using namespace live_ids;
using realtime::live::pointer_live::LivePointerPacket;
using realtime::live::text_live::LiveTextPacket;

// The session and media epoch that a packet must match; the good packets below carry the same two
// values.
const wl::LiveScope kScope{kSession, 8};
// s1 has version 4, equal to the good packets' author version. Changing one without the other
// would make the accepted row fail.
const wl::Writers kWriters = {{"s1", 4}, {"t", 2}};

// Who sent which change of a good packet, and whether the room keeps it.
template <class Packet>
struct Case {
  const char* what;
  std::string sender;
  // Applied to a fresh copy of the good packet before encoding, so changes do not add up from row
  // to row.
  std::function<void(Packet&)> change;
  bool nobody_writes;
  bool kept;
  // Gives either an empty map or the usual writers, which separates a sender missing from the map
  // from a map with nobody in it.
  wl::Writers writers() const { return nobody_writes ? wl::Writers{} : kWriters; }
};

// Building the rows once per packet type holds cursors and texts to the same rules.
template <class Packet>
std::vector<Case<Packet>> cases() {
  // The version has to match exactly: with 4 expected, both 3 and 5 are refused, so a packet ahead
  // of the known state is not kept either. Senders s2 and me are refused simply because the map
  // has no entry for them.
  return {
      {"a writer's packet", "s1", [](Packet&) {}, false, true},
      {"another media epoch", "s1", [](Packet& p) { p.media_epoch = 7; }, false, false},
      {"another class session", "s1", [](Packet& p) { p.session_id = kStrokeA; }, false, false},
      {"not a writer (or bound but not present)", "s2", [](Packet&) {}, false, false},
      {"nobody writes", "s1", [](Packet&) {}, true, false},
      {"own echo: never among the writers", "me", [](Packet&) {}, false, false},
      {"an old version after a permission change", "s1", [](Packet& p) { p.author_version = 3; },
       false, false},
      {"a newer version than the class knows", "s1", [](Packet& p) { p.author_version = 5; }, false,
       false},
  };
}

TEST(LiveReceiveChecks, Cursors) {
  LivePointerPacket good;
  good.session_id = kSession;
  good.media_epoch = 8;
  good.sequence = 3;
  good.author_version = 4;
  good.position = PointXY{120, 80};
  // The flag carries on or off and a width; after decoding these appear as eraser state 1 and
  // eraser width 6.
  good.pen = realtime::live::pointer_live::PenFlag{true, 6};
  for (const auto& c : cases<LivePointerPacket>()) {
    LivePointerPacket p = good;
    c.change(p);
    const auto bytes = realtime::live::pointer_live::encode_packet(p);
    // Packets meant to be refused must still encode, so the refusal comes from the receive check
    // and not from a failed encoding.
    ASSERT_TRUE(bytes) << c.what;
    const auto kept = wl::check_cursor_message(c.sender, *bytes, c.writers(), kScope);
    EXPECT_EQ(kept.has_value(), c.kept) << c.what;
    // Refused rows have no value, so the fields are read just for kept ones.
    if (kept) {
      EXPECT_EQ(kept->sequence, 3u);
      EXPECT_EQ(kept->eraser_state, 1) << "the pen flag on is the eraser erasing";
      EXPECT_EQ(kept->eraser_width, 6);
    }
  }
  // Four leading letters and one more byte, far too short for a packet. Sender, writers and scope
  // are valid, so decoding is what fails.
  const std::vector<std::uint8_t> short_bytes = {'W', 'P', 'N', '1', 0};
  EXPECT_FALSE(wl::check_cursor_message("s1", short_bytes, kWriters, kScope)) << "undecodable";
  EXPECT_FALSE(wl::check_cursor_message("s1", {}, kWriters, kScope)) << "empty";
}

TEST(LiveReceiveChecks, Texts) {
  LiveTextPacket good;
  good.session_id = kSession;
  good.media_epoch = 8;
  // A stroke id is borrowed as the text's id; no row changes it.
  good.text_id = kStrokeB;
  good.sequence = 3;
  good.author_version = 4;
  good.x = 100;
  good.y = 60;
  good.box_width = 300;
  good.font_size = 24;
  good.colour = 0x243449;
  good.text = "你好";
  for (const auto& c : cases<LiveTextPacket>()) {
    LiveTextPacket p = good;
    c.change(p);
    const auto bytes = realtime::live::text_live::encode_packet(p);
    ASSERT_TRUE(bytes) << c.what;
    const auto kept = wl::check_text_message(c.sender, *bytes, c.writers(), kScope);
    EXPECT_EQ(kept.has_value(), c.kept) << c.what;
    if (kept) {
      // The Chinese text has to come through encoding and decoding unchanged.
      EXPECT_EQ(kept->text, "你好");
    }
  }
  // The same short form as in the cursor test, with the letters of the text stream.
  const std::vector<std::uint8_t> short_bytes = {'W', 'T', 'P', '1', 0};
  EXPECT_FALSE(wl::check_text_message("s1", short_bytes, kWriters, kScope)) << "undecodable";
  EXPECT_FALSE(wl::check_text_message("s1", {}, kWriters, kScope)) << "empty";
}

}  // namespace
