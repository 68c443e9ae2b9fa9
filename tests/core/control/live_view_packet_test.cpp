// The live PDF-view packet: its fixed bytes, the validity rule on both sides, and the receiver's
// test against the view it holds.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

#include "core/control/pdf_view/live_view_packet.hpp"

namespace {

using control::pdf_view::LeaseIdentity;
using control::pdf_view::LiveChannel;
using control::pdf_view::LiveViewPacket;
using control::pdf_view::State;

// Ids with different fills differ in fifteen bytes, and the fixed first byte keeps each of them
// from being the zero id that the packet refuses.
base::Uuid id(std::uint8_t fill) {
  base::Uuid u;
  u.bytes.fill(fill);
  u.bytes[0] = 0x10;  // not all zero even for fill 0
  return u;
}

// Valid in every field, so a test can bend one and know the cause of a refusal. The coordinates
// and the zoom are exact as 32-bit floats, which lets the round trip compare equal.
LiveViewPacket packet() {
  LiveViewPacket p;
  p.class_session_id = id(1);
  // Eight different bytes, so a wrong byte order cannot go unnoticed.
  p.media_epoch = 0x0102030405060708;
  p.instance_id = id(2);
  p.asset_version_id = id(3);
  p.connection_id = id(4);
  p.lease_term = 2;
  p.control_epoch = 3;
  p.sequence = 7;
  p.anchor.page_id = id(5);
  p.anchor.point = {{}, 0.25, 0.75};
  p.anchor.viewport = {{}, -128, 129};
  p.anchor.zoom = 8;
  return p;
}

// Goes from the highest address down because the lowest byte is stored first: 08 07 06 05 04 03 02
// 01 reads as 0x0102030405060708.
std::uint64_t u64_at(const LiveViewPacket::Bytes& b, std::size_t at) {
  std::uint64_t v = 0;
  for (int i = 7; i >= 0; --i) v = (v << 8) | b[at + static_cast<std::size_t>(i)];
  return v;
}

float f32_at(const LiveViewPacket::Bytes& b, std::size_t at) {
  std::uint32_t bits = 0;
  for (int i = 3; i >= 0; --i) bits = (bits << 8) | b[at + static_cast<std::size_t>(i)];
  float f;
  // Copies the bit pattern; a cast from the integer would convert its number instead.
  std::memcpy(&f, &bits, 4);
  return f;
}

TEST(LiveViewPacket, FixedOffsetsAndRoundTrip) {
  const auto bytes = LiveViewPacket::encode(packet());
  ASSERT_TRUE(bytes);
  // The fields leave no gaps: 4 bytes of magic, 16-byte ids at 4, 28, 44, 60 and 100, 8-byte
  // integers at 20, 76, 84 and 92, then five 4-byte floats from 116, which ends at 136.
  ASSERT_EQ(bytes->size(), 136u);
  EXPECT_EQ(std::string(bytes->begin(), bytes->begin() + 4), "WPV1");
  EXPECT_EQ(u64_at(*bytes, 20), 0x0102030405060708u);
  EXPECT_EQ((*bytes)[20], 0x08);  // little-endian
  const base::Uuid instance = id(2), page = id(5);
  EXPECT_TRUE(std::equal(instance.bytes.begin(), instance.bytes.end(), bytes->begin() + 28));
  EXPECT_EQ(u64_at(*bytes, 76), 2u);
  EXPECT_EQ(u64_at(*bytes, 84), 3u);
  EXPECT_EQ(u64_at(*bytes, 92), 7u);  // the pending step's sequence
  EXPECT_TRUE(std::equal(page.bytes.begin(), page.bytes.end(), bytes->begin() + 100));
  EXPECT_EQ(f32_at(*bytes, 124), -128.0f);
  EXPECT_EQ(f32_at(*bytes, 132), 8.0f);

  const auto back = LiveViewPacket::decode(*bytes);
  ASSERT_TRUE(back);
  EXPECT_EQ(*back, packet());  // zoom 8 and viewport -128 unchanged

  LiveViewPacket tenth = packet();
  tenth.anchor.point.x = 0.1;
  const auto rounded = LiveViewPacket::decode(*LiveViewPacket::encode(tenth));
  ASSERT_TRUE(rounded);
  // 0.1 has no exact 32-bit form, so it comes back as the nearest float widened to double. A
  // packet therefore equals its decoded self only if its coordinates fit a float.
  EXPECT_EQ(rounded->anchor.point.x, 0.100000001490116119384765625);
}

TEST(LiveViewPacket, LengthAndMagic) {
  const auto bytes = *LiveViewPacket::encode(packet());
  // The length must match exactly: 137, 135 and 0 bytes are all refused, so extra bytes are not
  // skipped.
  std::vector<std::uint8_t> longer(bytes.begin(), bytes.end());
  longer.push_back(0);
  EXPECT_FALSE(LiveViewPacket::decode(longer));
  EXPECT_FALSE(LiveViewPacket::decode(std::span(bytes).first(135)));
  EXPECT_FALSE(LiveViewPacket::decode({}));
  auto other = bytes;
  // Turns WPV1 into WPV2 and leaves the rest valid, so only the magic can cause the refusal.
  other[3] = '2';
  EXPECT_FALSE(LiveViewPacket::decode(other));
}

// Stores the low byte first, the counterpart of u64_at.
void put_u64(LiveViewPacket::Bytes& b, std::size_t at, std::uint64_t v) {
  for (std::size_t i = 0; i < 8; ++i) b[at + i] = static_cast<std::uint8_t>(v >> (8 * i));
}

void put_f32(LiveViewPacket::Bytes& b, std::size_t at, float f) {
  std::memcpy(b.data() + at, &f, 4);  // the test hosts are little-endian
}

void zero_id(LiveViewPacket::Bytes& b, std::size_t at) {
  std::memset(b.data() + at, 0, 16);
}

// Each case puts one fault into the struct and the same fault into encoded bytes. The second form
// is needed because encode refuses a bad struct and so cannot produce bad input for decode.
TEST(LiveViewPacket, InvalidFieldsNeitherEncodeNorDecode) {
  constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
  struct Case {
    const char* name;
    void (*bend)(LiveViewPacket&);
    void (*bend_bytes)(LiveViewPacket::Bytes&);  // the same fault written into good bytes
  };
  // Counters are refused at 0 and, as 2^63 shows for the sequence, where they no longer fit a
  // signed 64-bit integer. The coordinates sit just past values the good packet uses: 129.5
  // against 129, and zoom 8.5 against 8.
  const Case cases[] = {
      {"sequence 0", [](LiveViewPacket& p) { p.sequence = 0; },
       [](LiveViewPacket::Bytes& b) { put_u64(b, 92, 0); }},
      {"sequence 2^63", [](LiveViewPacket& p) { p.sequence = std::uint64_t{1} << 63; },
       [](LiveViewPacket::Bytes& b) { put_u64(b, 92, std::uint64_t{1} << 63); }},
      {"media epoch 2^64-1", [](LiveViewPacket& p) { p.media_epoch = ~std::uint64_t{0}; },
       [](LiveViewPacket::Bytes& b) { put_u64(b, 20, ~std::uint64_t{0}); }},
      {"lease term 0", [](LiveViewPacket& p) { p.lease_term = 0; },
       [](LiveViewPacket::Bytes& b) { put_u64(b, 76, 0); }},
      {"control epoch 0", [](LiveViewPacket& p) { p.control_epoch = 0; },
       [](LiveViewPacket::Bytes& b) { put_u64(b, 84, 0); }},
      {"zero session", [](LiveViewPacket& p) { p.class_session_id = {}; },
       [](LiveViewPacket::Bytes& b) { zero_id(b, 4); }},
      {"zero instance", [](LiveViewPacket& p) { p.instance_id = {}; },
       [](LiveViewPacket::Bytes& b) { zero_id(b, 28); }},
      {"zero asset version", [](LiveViewPacket& p) { p.asset_version_id = {}; },
       [](LiveViewPacket::Bytes& b) { zero_id(b, 44); }},
      {"zero connection", [](LiveViewPacket& p) { p.connection_id = {}; },
       [](LiveViewPacket::Bytes& b) { zero_id(b, 60); }},
      {"zero page", [](LiveViewPacket& p) { p.anchor.page_id = {}; },
       [](LiveViewPacket::Bytes& b) { zero_id(b, 100); }},
      {"point.x NaN", [](LiveViewPacket& p) { p.anchor.point.x = kNaN; },
       [](LiveViewPacket::Bytes& b) { put_f32(b, 116, static_cast<float>(kNaN)); }},
      {"viewport.y 129.5", [](LiveViewPacket& p) { p.anchor.viewport.y = 129.5; },
       [](LiveViewPacket::Bytes& b) { put_f32(b, 128, 129.5f); }},
      {"zoom 8.5", [](LiveViewPacket& p) { p.anchor.zoom = 8.5; },
       [](LiveViewPacket::Bytes& b) { put_f32(b, 132, 8.5f); }},
  };
  const auto good = *LiveViewPacket::encode(packet());
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    LiveViewPacket bad = packet();
    c.bend(bad);
    EXPECT_FALSE(LiveViewPacket::is_valid(bad));
    EXPECT_FALSE(LiveViewPacket::encode(bad));
    // A fresh copy for each case, so faults do not pile up and each decode meets a single one.
    LiveViewPacket::Bytes bytes = good;
    c.bend_bytes(bytes);
    EXPECT_FALSE(LiveViewPacket::decode(bytes));
  }
}

TEST(LiveViewPacket, MatchesViewRefusals) {
  const LiveViewPacket p = packet();
  State view;
  view.instance_id = p.instance_id;
  view.asset_version_id = p.asset_version_id;
  view.class_session_id = p.class_session_id;
  view.control_epoch = 3;
  const base::Uuid participant = id(9);
  // The 4 is the participant version and the 2 the lease term; both must agree with the sender
  // below, and the term also with the packet.
  view.controller =
      model::pdf_view::Controller{{}, participant, 4, p.connection_id, 2, "2027-01-15T08:00:30Z"};
  // The controller's expiry time as milliseconds since 1970.
  const std::int64_t expires = 1'800'000'030'000;
  const LeaseIdentity sender{participant, p.connection_id, 4, 2};
  const LiveChannel channel{p.class_session_id, p.media_epoch};
  // The unbent set has to match first, or the refusals below would prove nothing. One millisecond
  // before the expiry is still in time.
  ASSERT_TRUE(LiveViewPacket::matches_view(p, view, sender, channel, expires - 1));

  struct Case {
    const char* name;
    LiveViewPacket packet;
    State view;
    LeaseIdentity sender;
    LiveChannel channel;
    std::int64_t now;
  };
  std::vector<Case> cases;
  // Starts each case from the matching set and applies one change. The parameter is auto because
  // every lambda has its own type.
  const auto add = [&](const char* name, auto bend) {
    Case c{name, p, view, sender, channel, expires - 1};
    bend(c);
    cases.push_back(c);
  };
  add("invalid packet", [](Case& c) { c.packet.sequence = 0; });
  add("another connection than the sender's", [](Case& c) { c.sender.connection_id = id(7); });
  add("another instance", [](Case& c) { c.view.instance_id = id(7); });
  add("another asset version", [](Case& c) { c.view.asset_version_id = id(7); });
  add("another session in the view", [](Case& c) { c.view.class_session_id = id(7); });
  add("another channel session", [](Case& c) { c.channel.class_session_id = id(7); });
  add("media plan renewed", [](Case& c) { c.channel.media_epoch += 1; });
  add("another lease term than the sender's", [](Case& c) { c.sender.lease_term = 5; });
  add("control epoch moved on", [](Case& c) { c.view.control_epoch = 4; });
  // The expiry itself is already too late, so the lease covers only times before it.
  add("lease expired", [expires](Case& c) { c.now = expires; });
  add("nobody leads", [](Case& c) { c.view.controller.reset(); });
  // The packet's own connection and lease term, carried into the lease test, differ from the
  // committed lease.
  add("packet connection not the lease's", [](Case& c) {
    // Packet and sender change together and still agree, which leaves the connection in the view's
    // lease as the only mismatch.
    c.packet.connection_id = id(7);
    c.sender.connection_id = id(7);
  });
  add("packet lease term not the lease's", [](Case& c) {
    // Again both sides agree on 6, while the view's lease holds 2.
    c.packet.lease_term = 6;
    c.sender.lease_term = 6;
  });
  // The packet carries no participant version, so the sender's 5 can only be refused against the
  // controller's 4.
  add("another participant version", [](Case& c) { c.sender.participant_version = 5; });
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_FALSE(LiveViewPacket::matches_view(c.packet, c.view, c.sender, c.channel, c.now));
  }
}

}  // namespace
