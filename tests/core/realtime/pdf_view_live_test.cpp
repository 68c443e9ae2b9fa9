// The transports' names for the live PDF-view packet give the same bytes as the view packet.
#include <gtest/gtest.h>

#include "core/realtime/live/pdf_view_live.hpp"

namespace {

using realtime::live::pdf_view_live::LivePdfViewPacket;

// One value in all the bytes makes ids with different fills unequal, so a mix-up of two id fields
// shows.
base::Uuid id(std::uint8_t fill) {
  base::Uuid u;
  u.bytes.fill(fill);
  return u;
}

// The accepted packet that each refusal case bends in one field. Its ids and counters all differ,
// and zoom 0.5 and viewport y 129 sit just inside what is refused below at 0.49 and 129.5.
LivePdfViewPacket live() {
  LivePdfViewPacket p;
  p.session_id = id(1);
  p.media_epoch = 11;
  p.view_id = id(2);
  p.second_id = id(3);
  p.third_id = id(4);
  p.counter_a = 12;
  p.counter_b = 13;
  p.counter_c = 14;
  p.anchor.page_id = id(5);
  p.anchor.point = {{}, 0, 1};
  p.anchor.viewport = {{}, -128, 129};
  p.anchor.zoom = 0.5;
  return p;
}

TEST(PdfViewLive, SameBytesAsTheViewPacket) {
  const auto bytes = realtime::live::pdf_view_live::encode_packet(live());
  ASSERT_TRUE(bytes);
  const auto view = control::pdf_view::LiveViewPacket::decode(*bytes);
  ASSERT_TRUE(view);
  // second_id, third_id and counters A to C come back under the view packet's own names, in the
  // same places.
  EXPECT_EQ(view->asset_version_id, id(3));
  EXPECT_EQ(view->connection_id, id(4));
  EXPECT_EQ(view->lease_term, 12u);
  EXPECT_EQ(view->control_epoch, 13u);
  EXPECT_EQ(view->sequence, 14u);
  EXPECT_EQ(control::pdf_view::LiveViewPacket::encode(*view), bytes);
  EXPECT_EQ(realtime::live::pdf_view_live::decode_packet(*bytes), live());
}

TEST(PdfViewLive, RefusedOnBothSides) {
  struct Case {
    const char* name;
    void (*bend)(LivePdfViewPacket&);
  };
  const Case cases[] = {
      {"zoom 0.49", [](LivePdfViewPacket& p) { p.anchor.zoom = 0.49; }},
      {"zoom 8.01", [](LivePdfViewPacket& p) { p.anchor.zoom = 8.01; }},
      {"point x 1.01", [](LivePdfViewPacket& p) { p.anchor.point.x = 1.01; }},
      {"viewport y 129.5", [](LivePdfViewPacket& p) { p.anchor.viewport.y = 129.5; }},
      {"counter top bit", [](LivePdfViewPacket& p) { p.counter_b = std::uint64_t{1} << 63; }},
      {"zero third id", [](LivePdfViewPacket& p) { p.third_id = {}; }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A fresh packet for each case, so that a refusal comes from this bend alone.
    LivePdfViewPacket p = live();
    c.bend(p);
    EXPECT_FALSE(realtime::live::pdf_view_live::encode_packet(p));
  }
  auto bytes = *realtime::live::pdf_view_live::encode_packet(live());
  // The encoder refuses such a counter, so a finished packet is altered instead. Byte 91 is the
  // last of the eight starting at 84 and, low byte first, holds the top bit.
  bytes[84 + 7] = 0x80;  // counter B negative as a signed value
  EXPECT_FALSE(realtime::live::pdf_view_live::decode_packet(bytes));
}

}  // namespace
