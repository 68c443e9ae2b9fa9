// The live packets: sizes at their boundaries, the shared checks on both sides, and round trips.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "core/realtime/live/erase_live.hpp"
#include "core/realtime/live/ink_live.hpp"
#include "core/realtime/live/pointer_live.hpp"
#include "core/realtime/live/text_live.hpp"

namespace {

using namespace realtime::live;

// Encodes ink, text, pointer and erase packets and decodes them again, checking exact sizes,
// accepted ranges and refusals on both sides. Each builder below returns a packet its encoder
// accepts when given ordinary arguments, so a test that changes one field or one wire byte knows
// what caused the refusal. Tests that need a state the encoder refuses to produce start from good
// bytes and overwrite them at fixed offsets, so a change of wire layout breaks those offsets as
// well as the sizes. Ids built from different seeds differ in every byte, which exposes swapped id
// fields in a round trip.
base::Uuid id(std::uint8_t seed) {
  base::Uuid out;
  for (std::size_t i = 0; i < 16; ++i) out.bytes[i] = static_cast<std::uint8_t>(seed + i);
  return out;
}

constexpr float kInf = std::numeric_limits<float>::infinity();
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();

// Leaves parent, page, base size and kind at their defaults, so tests opt in to them. Coordinates
// are whole numbers and halves, which a float holds exactly, so comparing a decoded packet with ==
// is reliable. A count of 0 or 101 builds a packet the encoder refuses.
ink_live::LiveInkPacket ink(std::size_t points) {
  ink_live::LiveInkPacket p;
  p.session_id = id(1);
  p.media_epoch = 2;
  p.stroke_id = id(40);
  p.sequence = 7;
  p.author_version = 3;
  p.colour = 0xFF2255AA;
  p.width = 4;
  for (std::size_t i = 0; i < points; ++i)
    p.points.push_back({static_cast<float>(i), static_cast<float>(i) * 0.5f});
  return p;
}

// The header takes 110 bytes and each point 8: 110 + 100 × 8 = 910 and 110 + 8 = 118. The first
// packet has a parent, page and base size and the second does not, yet both fit the same formula,
// so absent optional fields still occupy their place.
TEST(LiveInk, SizesAndRoundTrip) {
  auto hundred = ink(100);
  hundred.parent_id = id(90);
  hundred.page_id = id(120);
  hundred.base_width = 640;
  hundred.base_height = 480;
  hundred.kind = 1;
  const auto bytes = ink_live::encode_packet(hundred);
  ASSERT_TRUE(bytes);
  EXPECT_EQ(bytes->size(), 910u);
  EXPECT_EQ(ink_live::decode_packet(*bytes), hundred);
  EXPECT_FALSE(ink_live::encode_packet(ink(101)));
  EXPECT_FALSE(ink_live::encode_packet(ink(0)));
  const auto one = ink_live::encode_packet(ink(1));
  ASSERT_TRUE(one);
  EXPECT_EQ(one->size(), 118u);
  EXPECT_EQ(ink_live::decode_packet(*one), ink(1));
}

TEST(LiveInk, ReaderRefusesBadFraming) {
  auto bytes = *ink_live::encode_packet(ink(2));
  // One byte less than 118, the size of a packet with a single point.
  auto shorter = std::vector<std::uint8_t>(bytes.begin(), bytes.begin() + 117);
  EXPECT_FALSE(ink_live::decode_packet(shorter));
  auto longer = *ink_live::encode_packet(ink(100));
  longer.push_back(0);
  EXPECT_FALSE(ink_live::decode_packet(longer));
  auto kind = bytes;
  kind[4] = 2;
  EXPECT_FALSE(ink_live::decode_packet(kind));
  auto count = bytes;
  // Offset 109 is the last header byte. The packet holds two points in 126 bytes, while a count of
  // 3 would need 134.
  count[109] = 3;  // disagrees with the length
  EXPECT_FALSE(ink_live::decode_packet(count));
  // 126 bytes would also be a well-formed erase length, 70 + 7 × 8, so length alone cannot tell
  // the two packet types apart.
  auto magic = bytes;
  magic[3] = '2';
  EXPECT_FALSE(ink_live::decode_packet(magic));
  // The erase reader does not take it for its own.
  EXPECT_FALSE(erase_live::decode_packet(bytes));
}

TEST(LiveInk, SharedChecks) {
  struct Case {
    const char* what;
    // A plain function pointer, so the lambdas in the table must not capture anything; their auto&
    // parameter takes its type from this signature.
    void (*change)(ink_live::LiveInkPacket&);
    bool valid;
  };
  // The accepted rows pin the edges: width 100 and a coordinate of magnitude 1,000,000 are still
  // allowed. A base width of 0.5 is refused only when a parent is set, because the base size is
  // not checked for a stroke without one.
  const Case cases[] = {
      {"width 0", [](auto& p) { p.width = 0; }, false},
      {"width 100.5", [](auto& p) { p.width = 100.5f; }, false},
      {"width NaN", [](auto& p) { p.width = kNaN; }, false},
      {"width 100", [](auto& p) { p.width = 100; }, true},
      {"y infinite", [](auto& p) { p.points[0].y = kInf; }, false},
      {"x NaN", [](auto& p) { p.points[0].x = kNaN; }, false},
      {"x 1e6", [](auto& p) { p.points[0].x = -1'000'000; }, true},
      {"page without parent", [](auto& p) { p.page_id = id(9); }, false},
      {"parent with base 0.5",
       [](auto& p) {
         p.parent_id = id(9);
         p.base_width = 0.5f;
       },
       false},
      {"no parent, base 0.5", [](auto& p) { p.base_width = 0.5f; }, true},
      {"zero session", [](auto& p) { p.session_id = base::Uuid{}; }, false},
      {"epoch 0", [](auto& p) { p.media_epoch = 0; }, false},
      {"sequence 0", [](auto& p) { p.sequence = 0; }, false},
  };
  // Each case starts from a fresh packet, so changes do not add up. is_valid and encode_packet
  // must give the same answer, otherwise a caller that checks first could still fail to encode.
  for (const Case& c : cases) {
    auto p = ink(3);
    c.change(p);
    EXPECT_EQ(ink_live::is_valid(p), c.valid) << c.what;
    EXPECT_EQ(ink_live::encode_packet(p).has_value(), c.valid) << c.what;
  }
  // The reader applies the same checks to what it reads: an epoch of 0 written by hand.
  auto bytes = *ink_live::encode_packet(ink(3));
  // The epoch fills bytes 21 to 28: 4 bytes of magic, 1 of kind and 16 of session id come before
  // it.
  for (int i = 21; i < 29; ++i) bytes[static_cast<std::size_t>(i)] = 0;
  EXPECT_FALSE(ink_live::decode_packet(bytes));
}

text_live::LiveTextPacket text(std::string content) {
  text_live::LiveTextPacket p;
  p.session_id = id(1);
  p.media_epoch = 5;
  p.text_id = id(60);
  p.sequence = 9;
  p.author_version = 2;
  p.revision = 77;
  p.x = 10;
  p.y = 20;
  p.box_width = 300;
  p.font_size = 24;
  p.colour = 0xFF000000;
  p.state = 1;
  p.font = 2;
  p.text = std::move(content);
  return p;
}

// Text has 135 header bytes, so 775 bytes of content reach 910 exactly. One byte more and the
// encoder still succeeds, but it sends the header alone, sets flag 0x08 and drops the selection,
// since offsets into text that was not sent would mean nothing. Position, box and style still
// arrive, as box_width shows.
TEST(LiveText, LongTextIsOmittedNeverCut) {
  const auto full = text_live::encode_packet(text(std::string(775, 'a')));
  ASSERT_TRUE(full);
  EXPECT_EQ(full->size(), 910u);
  EXPECT_EQ(text_live::decode_packet(*full), text(std::string(775, 'a')));

  auto too_long = text(std::string(776, 'a'));
  too_long.selection = text_live::Selection{1, 2};
  const auto omitted = text_live::encode_packet(too_long);
  ASSERT_TRUE(omitted);
  EXPECT_EQ(omitted->size(), 135u);
  EXPECT_EQ((*omitted)[4] & 0x08, 0x08);
  // Bytes 129 and 130 hold the selection start and 131 and 132 its end; 0xFF in them marks no
  // selection.
  EXPECT_EQ((*omitted)[129], 0xFF);
  EXPECT_EQ((*omitted)[132], 0xFF);
  const auto read = text_live::decode_packet(*omitted);
  ASSERT_TRUE(read);
  EXPECT_TRUE(read->text_omitted);
  EXPECT_TRUE(read->text.empty());
  EXPECT_FALSE(read->selection);
  EXPECT_EQ(read->box_width, 300);
}

// Selection offsets count UTF-8 bytes. Each of the two characters takes three, so 0, 3 and 6 are
// the only valid offsets: {1, 3} starts inside the first character and {4, 4} is a caret inside
// the second.
TEST(LiveText, SelectionStaysOnCharacterBoundaries) {
  auto p = text("你好");
  p.selection = text_live::Selection{1, 3};
  EXPECT_FALSE(text_live::encode_packet(p));
  p.selection = text_live::Selection{3, 6};
  const auto bytes = text_live::encode_packet(p);
  ASSERT_TRUE(bytes);
  EXPECT_EQ(text_live::decode_packet(*bytes), p);
  p.selection = text_live::Selection{6, 6};  // a caret at the end
  EXPECT_TRUE(text_live::encode_packet(p));
  p.selection = text_live::Selection{4, 4};
  EXPECT_FALSE(text_live::encode_packet(p));

  // On the wire: a start of 0xFFFF means none whatever the end; start 2 with end 0xFFFF is past
  // the text.
  auto wire = *text_live::encode_packet(text("ab"));
  // The end becomes 0xFF01 while the start stays 0xFFFF.
  wire[131] = 0x01;
  EXPECT_FALSE(text_live::decode_packet(wire)->selection);
  wire[129] = 2;
  wire[130] = 0;
  wire[131] = 0xFF;
  EXPECT_FALSE(text_live::decode_packet(wire));
  // A selection whose end falls inside a character is refused by the reader too.
  auto chinese = *text_live::encode_packet(text("你好"));
  // Start 0 and end 2, low byte first; the first character ends at 3.
  chinese[129] = 0;
  chinese[130] = 0;
  chinese[131] = 2;
  chinese[132] = 0;
  EXPECT_FALSE(text_live::decode_packet(chinese));
}

TEST(LiveText, FlagsAndChecks) {
  const auto good = *text_live::encode_packet(text("hi"));
  // 134 bytes is one short of the header, so even an empty text could not be this small.
  EXPECT_FALSE(
      text_live::decode_packet(std::vector<std::uint8_t>(good.begin(), good.begin() + 134)));
  auto big = *text_live::encode_packet(text(std::string(775, 'a')));
  big.push_back('a');
  EXPECT_FALSE(text_live::decode_packet(big));
  for (const std::uint8_t flags : {std::uint8_t{0x03}, std::uint8_t{0x80}}) {
    auto wire = good;
    wire[4] = flags;
    EXPECT_FALSE(text_live::decode_packet(wire)) << int(flags);
  }
  auto font_seven = good;
  // Unlike the two flag values above, this one is accepted, and the font falls back to 0 instead
  // of the packet being lost.
  font_seven[4] = 0x40;
  const auto read = text_live::decode_packet(font_seven);
  ASSERT_TRUE(read);
  EXPECT_EQ(read->font, 0);
  auto bad_utf8 = good;
  // The first byte of the text; 0xFF cannot occur in UTF-8.
  bad_utf8[135] = 0xFF;
  EXPECT_FALSE(text_live::decode_packet(bad_utf8));

  struct Case {
    const char* what;
    void (*change)(text_live::LiveTextPacket&);
  };
  // The encoder omits text by itself when it is too long, but a caller that sets text_omitted must
  // clear both text and selection. The selection row clears the text first so that only the
  // selection can cause the refusal.
  const Case refused[] = {
      {"bold with font 2", [](auto& p) { p.bold = true; }},
      {"font size 7.9", [](auto& p) { p.font_size = 7.9f; }},
      {"font size 144.1", [](auto& p) { p.font_size = 144.1f; }},
      {"box width 0", [](auto& p) { p.box_width = 0; }},
      {"box width 100001", [](auto& p) { p.box_width = 100'001; }},
      {"omitted with text", [](auto& p) { p.text_omitted = true; }},
      {"omitted with selection",
       [](auto& p) {
         p.text.clear();
         p.text_omitted = true;
         p.selection = text_live::Selection{0, 0};
       }},
      {"x NaN", [](auto& p) { p.x = kNaN; }},
  };
  for (const Case& c : refused) {
    auto p = text("hi");
    c.change(p);
    EXPECT_FALSE(text_live::encode_packet(p)) << c.what;
  }
  // Bold with font 2 written by hand is refused by the reader as well.
  auto bold = good;
  bold[4] = static_cast<std::uint8_t>(bold[4] | 0x04);
  EXPECT_FALSE(text_live::decode_packet(bold));
}

pointer_live::LivePointerPacket pointer() {
  pointer_live::LivePointerPacket p;
  p.session_id = id(1);
  p.media_epoch = 4;
  p.sequence = 11;
  p.author_version = 6;
  p.colour = 0xFFAA0000;
  return p;
}

// All kinds share one size of 57 bytes, and byte 4 is worked out from position, pen and
// second_mode. Fields are compared one by one because the whole packet does not survive: a pen
// packet does not carry the colour, which reads back as 0 for kinds 2 and 3.
TEST(LivePointer, KindsRoundTrip) {
  struct Case {
    const char* what;
    std::optional<PointXY> position;
    std::optional<pointer_live::PenFlag> pen;
    bool second;
    std::uint8_t kind;
  };
  const Case cases[] = {
      {"no position", std::nullopt, std::nullopt, false, 0},
      {"plain", PointXY{3, 4}, std::nullopt, false, 1},
      {"pen off", PointXY{3, 4}, pointer_live::PenFlag{false, 2}, false, 2},
      {"pen on", PointXY{3, 4}, pointer_live::PenFlag{true, 1000}, false, 3},
      {"second mode", PointXY{3, 4}, std::nullopt, true, 4},
  };
  for (const Case& c : cases) {
    auto p = pointer();
    p.position = c.position;
    p.pen = c.pen;
    p.second_mode = c.second;
    const auto bytes = pointer_live::encode_packet(p);
    ASSERT_TRUE(bytes) << c.what;
    EXPECT_EQ(bytes->size(), 57u);
    EXPECT_EQ((*bytes)[4], c.kind) << c.what;
    const auto read = pointer_live::decode_packet(*bytes);
    ASSERT_TRUE(read) << c.what;
    EXPECT_EQ(read->sequence, 11u);
    EXPECT_EQ(read->position, c.position) << c.what;
    EXPECT_EQ(read->pen, c.pen) << c.what;
    EXPECT_EQ(read->second_mode, c.second) << c.what;
    EXPECT_EQ(read->colour, c.kind == 2 || c.kind == 3 ? 0u : 0xFFAA0000u) << c.what;
  }
}

TEST(LivePointer, Boundaries) {
  auto p = pointer();
  p.position = PointXY{1, 2};
  p.pen = pointer_live::PenFlag{false, 1};
  const auto good = *pointer_live::encode_packet(p);
  EXPECT_FALSE(pointer_live::decode_packet(std::span(good).first(56)));
  auto longer = good;
  longer.push_back(0);
  EXPECT_FALSE(pointer_live::decode_packet(longer));
  auto kind = good;
  kind[4] = 5;
  EXPECT_FALSE(pointer_live::decode_packet(kind));
  // The position is valid here, so only the scale can be at fault. NaN needs its own case because
  // every ordered comparison with it is false, which lets it slip through a check written as
  // "refuse if below or above".
  for (const float scale : {0.0f, 1000.5f, kNaN}) {
    p.pen->scale = scale;
    EXPECT_FALSE(pointer_live::encode_packet(p));
  }
  p.pen.reset();
  p.position = PointXY{2'000'000, 0};
  EXPECT_FALSE(pointer_live::encode_packet(p));
  // Kind 0 ignores whatever stands where a position would.
  p.position.reset();
  auto zero = *pointer_live::encode_packet(p);
  zero[45] = 0xFF;
  zero[52] = 0x7F;
  const auto read = pointer_live::decode_packet(zero);
  ASSERT_TRUE(read);
  EXPECT_FALSE(read->position);
  // No position but a pen flag: kind 0 with the colour, and the scale still checked.
  p.pen = pointer_live::PenFlag{true, 3};
  const auto no_position = *pointer_live::encode_packet(p);
  EXPECT_EQ(no_position[4], 0);
  EXPECT_EQ(pointer_live::decode_packet(no_position)->colour, 0xFFAA0000u);
  p.pen->scale = 0;
  EXPECT_FALSE(pointer_live::encode_packet(p));
}

// One point is the least the encoder accepts; an empty list serves as the refusal case.
erase_live::LiveErasePacket erase(std::vector<PointXY> points) {
  erase_live::LiveErasePacket p;
  p.session_id = id(1);
  p.media_epoch = 3;
  p.gesture_id = id(80);
  p.sequence = 12;
  p.author_version = 2;
  p.eraser_size = 20;
  p.points = std::move(points);
  return p;
}

// tail_points keeps the last 100 points and reports where they start in the whole path: 250 - 100
// = 150. A path of 40 is kept whole with index 0. The index travels with the packet so the
// receiver can place the tail. The size is 70 + 100 × 8 = 870, which is also a possible ink length
// (110 + 95 × 8), so the ink reader has to refuse it by content.
TEST(LiveErase, TailAndRoundTrip) {
  std::vector<PointXY> path;
  for (int i = 0; i < 250; ++i) path.push_back({static_cast<float>(i), 1});
  const auto tail = erase_live::tail_points(path);
  EXPECT_EQ(tail.first_point_index, 150u);
  ASSERT_EQ(tail.points.size(), 100u);
  EXPECT_EQ(tail.points.front().x, 150);
  const auto short_tail = erase_live::tail_points(std::span(path).first(40));
  EXPECT_EQ(short_tail.first_point_index, 0u);
  EXPECT_EQ(short_tail.points.size(), 40u);

  auto p = erase(tail.points);
  p.first_point_index = tail.first_point_index;
  p.kind = 1;
  const auto bytes = erase_live::encode_packet(p);
  ASSERT_TRUE(bytes);
  EXPECT_EQ(bytes->size(), 870u);
  EXPECT_EQ(erase_live::decode_packet(*bytes), p);
  EXPECT_FALSE(ink_live::decode_packet(*bytes));
}

TEST(LiveErase, Boundaries) {
  const auto good = *erase_live::encode_packet(erase({{1, 1}}));
  EXPECT_EQ(good.size(), 78u);
  EXPECT_FALSE(erase_live::decode_packet(std::span(good).first(77)));
  auto kind = good;
  kind[4] = 2;
  EXPECT_FALSE(erase_live::decode_packet(kind));
  auto count = good;
  // Offset 69 is the last header byte; the 78 bytes hold one point, not two.
  count[69] = 2;
  EXPECT_FALSE(erase_live::decode_packet(count));
  for (const float size : {0.0f, 1000.5f, kInf}) {
    auto p = erase({{1, 1}});
    p.eraser_size = size;
    EXPECT_FALSE(erase_live::encode_packet(p));
  }
  auto p = erase({{1, 1}});
  p.eraser_size = 1000;
  EXPECT_TRUE(erase_live::encode_packet(p));
  EXPECT_FALSE(erase_live::encode_packet(erase({})));
}

}  // namespace
