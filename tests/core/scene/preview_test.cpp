/*
 * Tests the reduced point lists and the binary packets used for live ink and eraser previews.
 * Sampling thins a stroke to at most 100 points, and tail keeps the last 100 of an eraser path.
 * Encode and decode enforce the same packet rules from both ends, so a preview that encodes must
 * decode to an equal value, and bytes that decode must encode to the same bytes. Replay then
 * applies a growing eraser path to a document and collects what it hits without changing the
 * document.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "core/scene/document.hpp"
#include "core/scene/eraser_preview.hpp"
#include "core/scene/ink_preview.hpp"

namespace scene {
namespace {

// The x of each point is its own index, so a result shows directly which source points were
// picked.
std::vector<Vec2> ramp(std::size_t n) {
  std::vector<Vec2> out;
  for (std::size_t i = 0; i < n; ++i) out.push_back({static_cast<float>(i), 0});
  return out;
}

TEST(InkPreview, Sample) {
  const auto points = ramp(250);
  // The source index is i * 249 / 99 in whole numbers, which keeps both the first and the last
  // point. The final two arguments are added to x and y, so source point 249 comes out as x 250.
  const auto s = ink_preview::sample(points, 250, 1, 2);
  ASSERT_EQ(s.size(), 100u);
  EXPECT_EQ(s[0], (Vec2{1, 2}));
  EXPECT_EQ(s[1], (Vec2{3, 2}));  // 249 / 99 = 2
  EXPECT_EQ(s[2], (Vec2{6, 2}));  // 498 / 99 = 5
  EXPECT_EQ(s[99], (Vec2{250, 2}));
  // A single point must come through as it is, although its index span, count - 1, is zero.
  EXPECT_EQ(ink_preview::sample(ramp(1), 1, 0, 0), (std::vector<Vec2>{{0, 0}}));
  EXPECT_TRUE(ink_preview::sample({}, 0, 0, 0).empty());
  EXPECT_EQ(ink_preview::sample(ramp(3), 10, 0, 0).size(), 3u);  // count beyond the points
}

TEST(EraserPreview, Tail) {
  auto [first, points] = eraser_preview::tail(ramp(130));
  // The index of the first point kept: 130 - 100 = 30. A path of 100 points or fewer starts at 0.
  EXPECT_EQ(first, 30u);
  ASSERT_EQ(points.size(), 100u);
  EXPECT_EQ(points[0].x, 30);
  auto [first40, points40] = eraser_preview::tail(ramp(40));
  EXPECT_EQ(first40, 0u);
  EXPECT_EQ(points40.size(), 40u);
}

// A preview that satisfies all the encoder's rules, from which tests break one at a time. Its
// bytes differ from place to place, so swapped fields or a reversed byte order would be noticed.
eraser_preview::EraserPreview sample_preview() {
  eraser_preview::EraserPreview p;
  p.flag = true;
  for (std::uint8_t i = 0; i < 16; ++i) {
    p.scope_id[i] = i + 1;
    p.second_id[i] = 0xF0 - i;
  }
  p.scope_number = 0x0102030405060708ULL;
  p.second_number = 42;
  p.author_version = 7;
  p.radius = 12.5f;
  p.extra = {9, 8, 7, 6};
  p.points = {{1.5f, -2.25f}, {1e6f, -1e6f}, {0, 0}};
  return p;
}

TEST(EraserPreview, RoundTripAndLayout) {
  for (bool flag : {true, false}) {
    auto p = sample_preview();
    p.flag = flag;
    const auto bytes = eraser_preview::encode(p);
    ASSERT_TRUE(bytes);
    // A header of 70 bytes, then two 4-byte floats per point. The offsets used in these tests are
    // 4 for the flag, 5 for the scope id, 21 for the scope number, 53 for the author version, 61
    // for the radius, 69 for the count and 70 for the first point.
    EXPECT_EQ(bytes->size(), 70u + 8 * 3);
    EXPECT_EQ(bytes->substr(0, 4), "WER1");
    EXPECT_EQ(static_cast<std::uint8_t>((*bytes)[21]), 0x08);  // little-endian scope number
    EXPECT_EQ(static_cast<std::uint8_t>((*bytes)[69]), 3);
    EXPECT_EQ(eraser_preview::decode(*bytes), p);
  }
  auto radius_max = sample_preview();
  // The upper limit is inclusive: 1000 is accepted here, while 1000.5 is refused below.
  radius_max.radius = 1000;
  EXPECT_TRUE(eraser_preview::encode(radius_max));
  auto full = sample_preview();
  full.points = ramp(100);
  EXPECT_EQ(eraser_preview::encode(full)->size(), 870u);
}

TEST(EraserPreview, EncoderRefusesBrokenRules) {
  using Breaker = void (*)(eraser_preview::EraserPreview&);
  // Each entry breaks one rule of a valid preview, so a packet that still encodes points to the
  // one check that did not act.
  const Breaker breakers[] = {
      [](auto& p) { p.scope_id = {}; },      [](auto& p) { p.second_id = {}; },
      [](auto& p) { p.scope_number = 0; },   [](auto& p) { p.second_number = 0; },
      [](auto& p) { p.author_version = 0; }, [](auto& p) { p.radius = 0; },
      [](auto& p) { p.radius = 1000.5f; },   [](auto& p) { p.radius = NAN; },
      [](auto& p) { p.points.clear(); },     [](auto& p) { p.points = ramp(101); },
      [](auto& p) { p.points[0].x = 2e6f; }, [](auto& p) { p.points[1].y = INFINITY; },
      [](auto& p) { p.points[2].x = NAN; },
  };
  for (std::size_t i = 0; i < std::size(breakers); ++i) {
    auto p = sample_preview();
    breakers[i](p);
    EXPECT_FALSE(eraser_preview::encode(p)) << i;
  }
}

TEST(EraserPreview, DecoderRefusesMalformedPackets) {
  const std::string good = *eraser_preview::encode(sample_preview());  // 94 bytes
  auto with = [&](std::size_t at, std::uint8_t value) {
    std::string s = good;
    s[at] = static_cast<char>(value);
    return s;
  };
  auto set_f32 = [&](std::size_t at, float v) {
    std::string s = good;
    // Copied as bytes because an offset such as 61 is not aligned for a float.
    std::memcpy(s.data() + at, &v, 4);
    return s;
  };
  // Most lengths are judged against the count byte: 86 bytes hold two whole points, which does not
  // match a count of 3. For count 0 the packet is cut to its header, so length and count agree and
  // just the count itself is wrong.
  const std::pair<const char*, std::string> cases[] = {
      {"empty", ""},
      {"77 bytes", good.substr(0, 77)},
      {"header only", good.substr(0, 70)},
      {"cut mid-point", good.substr(0, 90)},
      {"86 bytes with count 3", good.substr(0, 86)},
      {"count says 2", with(69, 2)},
      {"count 0", std::string(good.substr(0, 70)).replace(69, 1, 1, '\0')},
      {"flag 2", with(4, 2)},
      {"bad magic", with(3, '2')},
      {"zero scope id", std::string(good).replace(5, 16, 16, '\0')},
      {"zero author version", std::string(good).replace(53, 8, 8, '\0')},
      {"radius 0", set_f32(61, 0)},
      {"radius 1000.5", set_f32(61, 1000.5f)},
      {"radius NaN", set_f32(61, NAN)},
      {"point too far", set_f32(70, 2e6f)},
      {"point infinite", set_f32(74, -INFINITY)},
      {"trailing byte", good + "x"},
  };
  for (const auto& [name, bytes] : cases) EXPECT_FALSE(eraser_preview::decode(bytes)) << name;
  // 101 points with a count byte of 101 is still refused.
  auto many = sample_preview();
  many.points = ramp(100);
  const auto encoded = eraser_preview::encode(many);
  ASSERT_TRUE(encoded);
  std::string big = encoded.value();
  big.replace(69, 1, 1, static_cast<char>(101));
  // Adds a valid point at (0, 0), bringing the length to 70 + 101 * 8 = 878. Length and count now
  // agree, so the limit of 100 points is the sole reason to refuse.
  big.append(8, '\0');
  EXPECT_FALSE(eraser_preview::decode(big));
}

}  // namespace
}  // namespace scene

namespace scene {
namespace {

// Random packets around the valid length: decoding never crashes and what decodes re-encodes
// to the same bytes.
TEST(EraserPreview, RandomPacketsDecodeSafely) {
  // A fixed seed gives the same packets on each run, so a failing round can be repeated. The top
  // byte is used because the low bits of such a generator repeat quickly.
  std::uint32_t state = 99;
  auto next = [&] {
    state = state * 1664525u + 1013904223u;
    return static_cast<std::uint8_t>(state >> 24);
  };
  auto valid = sample_preview();
  const std::string good = *eraser_preview::encode(valid);
  for (int round = 0; round < 20000; ++round) {
    std::string bytes = good;
    const int flips = 1 + next() % 3;
    // The new value is drawn before the position, as the right side of an assignment is evaluated
    // first. Reordering the draws changes the whole sequence.
    for (int i = 0; i < flips; ++i) bytes[next() % bytes.size()] = static_cast<char>(next());
    // About one packet in four gets a random length from 0 to 119. Growing it appends zero bytes.
    if (next() % 4 == 0) bytes.resize(next() % 120);
    const auto decoded = eraser_preview::decode(bytes);
    if (!decoded) continue;
    // Comparing bytes rather than values shows that the decoder accepts no second spelling of the
    // same preview.
    EXPECT_EQ(eraser_preview::encode(*decoded), bytes);
  }
}

}  // namespace
}  // namespace scene

namespace scene {
namespace {

TEST(EraserPreview, ReplayExtendsOrRestarts) {
  SceneDocument doc;
  // With the frame at (-4, -4) the local points lie on the board at (0, 0), (100, 0) and (200, 0),
  // a flat line along row 0.
  doc.objects.push_back({std::nullopt, "笔迹",
                         InkContent{make_points({{4, 4}, {104, 4}, {204, 4}}), {208, 8}, 0, 4},
                         base::Uuid::new_v4(), make_rect(-4, -4, 208, 8)});
  const Id stroke = doc.objects[0].id;
  eraser_preview::Replay replay;
  // The closest point is 20 away from the line, beyond the eraser radius of 10.
  const std::vector<Vec2> first = {{100, 40}, {100, 20}};
  replay.apply(doc, 10, first, nullptr);
  ASSERT_TRUE(replay.pass());
  EXPECT_FALSE(replay.pass()->hits.contains(stroke));  // out of reach so far
  const std::vector<Vec2> longer = {{100, 40}, {100, 20}, {100, 0}};
  EXPECT_TRUE(replay.apply(doc, 10, longer, nullptr));
  EXPECT_EQ(replay.pass()->points.size(), 3u);
  // Reaching the middle of the line gives two entries for the stroke, whereas the pass at its end
  // below gives one.
  EXPECT_EQ(replay.pass()->hits.at(stroke).size(), 2u);
  // Points that do not extend the replayed ones start a fresh pass.
  const std::vector<Vec2> other = {{0, 0}};
  EXPECT_TRUE(replay.apply(doc, 10, other, nullptr));
  EXPECT_EQ(replay.pass()->points.size(), 1u);
  EXPECT_EQ(replay.pass()->hits.at(stroke).size(), 1u);
  // The stroke was pushed straight into the list, so the revision began at 0, and replaying must
  // not raise it.
  EXPECT_EQ(doc.revision, 0u);
}

}  // namespace
}  // namespace scene
