// The local live-ink sender on a manual clock: 16 ms pumps, the 75 ms gate, the end re-sends.
#include "desktop/workspace/room/live/ink_send.hpp"

#include <gtest/gtest.h>

#include "live_ids.hpp"

#include <string>
#include <vector>

using namespace live_ids;

namespace {

const base::Uuid kStroke = kStrokeA;
const base::Uuid kNext = kStrokeC;
const base::Uuid kPass = kStrokeB;
// Four pumps make 64 ms and five make 80, so with the 75 ms gate a send can happen at every fifth
// pump.
constexpr auto kPump = std::chrono::milliseconds(16);

// Each x equals the point's index, which lets a test read from a packet which points were kept.
std::vector<PointXY> line(std::size_t n) {
  std::vector<PointXY> out;
  for (std::size_t i = 0; i < n; ++i) out.push_back({float(i), 1});
  return out;
}

// The anchor is set here; a test that needs an unresolved one has to reset it.
wl::LocalStroke drawing(base::Uuid id, std::size_t n) {
  return {id, line(n), wl::StrokeAnchor{}, 0xff112233, 3};
}

// Drives one sender with its own clock. Calls to pump are the only thing that moves time, so the
// n-th call, counted from 0, runs at 16 * n ms after the start.
struct PumpRun {
  wl::LiveInkSend send;
  wl::TimePoint now{std::chrono::seconds(50)};
  // What the document lookup can find. Left empty, it plays a stroke that was lifted but whose
  // commit has not landed.
  std::optional<wl::LocalStroke> in_document;
  // One pump; what it sent.
  std::optional<wl::InkPacket> pump(wl::LocalGesture gesture, bool can_write = true,
                                    std::optional<std::uint64_t> version = 4) {
    wl::InkSendInput in{now,
                        can_write,
                        std::move(gesture),
                        [this](const base::Uuid& id) -> std::optional<wl::LocalStroke> {
                          // Answers for the matching id alone, so the sender cannot pick up a
                          // different stroke's points.
                          if (in_document && in_document->id == id) return in_document;
                          return std::nullopt;
                        },
                        version,
                        wl::LiveScope{kSession, 8}};
    auto out = send.tick(in);
    // Advances after the tick, so the first pump runs at the start time itself.
    now += kPump;
    return out;
  }
};

TEST(InkSend, WhileDrawingEveryFifthPumpSendsTheStroke) {
  PumpRun run;
  std::vector<int> sent_at;
  for (int i = 0; i < 20; ++i)
    if (auto p = run.pump(drawing(kStroke, 10 + i))) {
      sent_at.push_back(i);
      const auto& ink = std::get<LiveInkPacket>(*p);
      EXPECT_EQ(ink.kind, 0);
      // The stroke grows by a point per pump, so this count proves that the packet carries the
      // current stroke and not one from an earlier pump.
      EXPECT_EQ(ink.points.size(), std::size_t(10 + i));
      // The sequence starts at 1 and rises by one per packet; pumps with a closed gate do not use
      // numbers up.
      EXPECT_EQ(ink.sequence, sent_at.size());
      EXPECT_TRUE(realtime::live::ink_live::encode_packet(ink).has_value());
    }
  EXPECT_EQ(sent_at, (std::vector<int>{0, 5, 10, 15}));
}

TEST(InkSend, AFinishedStrokeGoesAsCommittedInkFor750ms) {
  PumpRun run;
  ASSERT_TRUE(run.pump(drawing(kStroke, 300)));
  // These run 16 to 64 ms after the first packet, all inside the gate.
  for (int i = 0; i < 4; ++i) EXPECT_FALSE(run.pump(drawing(kStroke, 300)));
  // Lifted; the commit is not in the document yet, so the first open gate sends nothing.
  EXPECT_FALSE(run.pump({}));
  // From here the lookup finds the stroke. Its 300 points exceed the packet's 100, so the
  // committed re-sends are resampled.
  run.in_document = wl::LocalStroke{kStroke, line(300), wl::StrokeAnchor{}, 0xff112233, 3};
  std::vector<std::uint8_t> kinds;
  for (int i = 0; i < 60; ++i)
    if (auto p = run.pump({})) {
      const auto& ink = std::get<LiveInkPacket>(*p);
      kinds.push_back(ink.kind);
      EXPECT_EQ(ink.points.size(), 100u) << "resampled";
      EXPECT_EQ(ink.points.back().x, 299) << "the last point is kept";
    }
  // Gates after the lift at 80, 160, ... up to 750 ms: nine of them carry the committed stroke.
  EXPECT_EQ(kinds, std::vector<std::uint8_t>(9, 1));
  // After the 750 ms the sender has let go of the stroke, though the document still holds it.
  EXPECT_FALSE(run.send.stroke_active());
}

TEST(InkSend, ANewStrokeReplacesTheFinishedOneAtOnce) {
  PumpRun run;
  run.in_document = drawing(kStroke, 5);
  ASSERT_TRUE(run.pump(drawing(kStroke, 5)));
  for (int i = 0; i < 5; ++i) run.pump({});  // one phase-1 re-send
  // Pumps 6 to 9 fall in the closed gate after the re-send at pump 5. The new stroke arrives at
  // pump 10, 160 ms in, while the old one would still be due for re-sending.
  for (int i = 0; i < 4; ++i) run.pump({});
  auto p = run.pump(drawing(kNext, 2));
  ASSERT_TRUE(p);
  EXPECT_EQ(std::get<LiveInkPacket>(*p).stroke_id, kNext);
  EXPECT_EQ(std::get<LiveInkPacket>(*p).kind, 0);
}

TEST(InkSend, AnEndedEraserIsResentWithItsEndFor750ms) {
  PumpRun run;
  // The eraser gesture holds a span into this vector, so it has to outlive the pumps that use it.
  const auto path = line(250);
  struct Seen {
    std::uint8_t kind;
    std::uint32_t first;
    std::size_t points;
    bool operator==(const Seen&) const = default;
  };
  std::vector<Seen> seen;
  auto note = [&](const std::optional<wl::InkPacket>& p) {
    if (!p) return;
    // Kind 9 is this test's own marker for a stroke packet, kept apart from the eraser kinds 0 and
    // 1.
    if (std::holds_alternative<LiveInkPacket>(*p)) return seen.push_back({9, 0, 0});
    const auto& e = std::get<LiveErasePacket>(*p);
    EXPECT_EQ(e.gesture_id, kPass);
    EXPECT_EQ(e.eraser_size, 20.f);
    seen.push_back({e.kind, e.first_point_index, e.points.size()});
  };
  // Pump 0 sends the first 40 points and pumps 1 to 4 meet a closed gate. Pump 5 sends the last
  // 100 of 250, so its first index is 150.
  for (std::size_t n : {40, 40, 40, 40, 40, 250})
    note(run.pump(wl::LocalEraser{kPass, 20, std::span(path).first(n)}));
  // While an eraser is outgoing no stroke goes; gates from the first one after the pass, at
  // 0, 80, ... 720 ms, carry the ended tail, then the stroke (kind 9 here) follows.
  for (int i = 0; i < 60; ++i) note(run.pump(drawing(kStroke, 3)));
  std::vector<Seen> expect = {{0, 0, 40}, {0, 150, 100}};
  // Ten packets, since the 750 ms run from the first gate after the pass: 160 ms on this clock,
  // then every 80 ms up to 880. The gate at 960 ms is the first one free for the stroke.
  for (int i = 0; i < 10; ++i) expect.push_back({1, 150, 100});
  expect.push_back({9, 0, 0});
  // Must be an ASSERT, because the next line reads that many elements. More stroke packets may
  // follow, so just the beginning is compared.
  ASSERT_GE(seen.size(), expect.size());
  EXPECT_EQ(std::vector<Seen>(seen.begin(), seen.begin() + expect.size()), expect);
}

TEST(InkSend, NothingGoesWithoutTheRightOrAValidVersion) {
  PumpRun run;
  // Without the right to write, the sequence stays at 0 as well, unlike the case of a missing
  // version below.
  for (int i = 0; i < 10; ++i) EXPECT_FALSE(run.pump(drawing(kStroke, 3), false));
  EXPECT_EQ(run.send.sequence(), 0u);
  EXPECT_FALSE(run.pump(drawing(kStroke, 3), true, std::nullopt));
  EXPECT_EQ(run.send.sequence(), 1u) << "the sequence stays advanced";
  wl::LocalStroke unresolved = drawing(kStroke, 3);
  // Takes away the anchor and leaves id and points valid, so the missing packet has one cause.
  unresolved.anchor.reset();
  for (int i = 0; i < 5; ++i) run.pump(unresolved);
  EXPECT_EQ(run.send.sequence(), 1u) << "an unresolved anchor builds no packet";
  // Five pumps cover 80 ms and so one open gate, which gives one packet and moves the sequence
  // from 1 to 2.
  for (int i = 0; i < 5; ++i) run.pump(drawing(kStroke, 3));
  EXPECT_EQ(run.send.sequence(), 2u);
}

}  // namespace
