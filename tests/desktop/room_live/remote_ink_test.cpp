// The stores of other participants' live strokes and erasers, and the checks of stream 0.
#include "desktop/workspace/room/live/remote_ink.hpp"

#include <gtest/gtest.h>

#include "live_ids.hpp"

#include <string>
#include <vector>

using namespace live_ids;

namespace {

const wl::TimePoint kT0{std::chrono::seconds(100)};

// Builds a packet that passes the scope checks below. Version and sequence form the pair by which
// the store orders packets; kind 1 marks a committed stroke.
LiveInkPacket stroke(base::Uuid id, std::uint64_t version, std::uint64_t sequence,
                     std::uint8_t kind = 0) {
  LiveInkPacket p;
  p.kind = kind;
  p.session_id = kSession;
  p.media_epoch = 8;
  p.stroke_id = id;
  p.sequence = sequence;
  p.author_version = version;
  p.colour = 0xff000000;
  p.width = 2;
  p.points = {{1, 2}, {3, 4}};
  return p;
}

// Makes each point from its index, x the index and y half of it, so a rebuilt path shows exactly
// which indexes it contains.
std::vector<PointXY> path(std::uint32_t from, std::uint32_t count) {
  std::vector<PointXY> out;
  for (std::uint32_t i = from; i < from + count; ++i) out.push_back({float(i), float(i) / 2});
  return out;
}

// The points' values continue from the first index, as in a real tail. Packets built with
// overlapping ranges therefore agree on the points they share.
LiveErasePacket erase(base::Uuid gesture, std::uint64_t sequence, std::uint32_t first,
                      std::uint32_t count, std::uint8_t kind = 0) {
  LiveErasePacket p;
  p.kind = kind;
  p.session_id = kSession;
  p.media_epoch = 8;
  p.gesture_id = gesture;
  p.sequence = sequence;
  p.author_version = 4;
  p.eraser_size = 12;
  p.first_point_index = first;
  p.points = path(first, count);
  return p;
}

TEST(RemoteInk, ResampleKeepsEndsAndSpreadsEvenly) {
  struct Case {
    std::size_t n;
    // Just a few positions are checked per size, enough to pin both ends and the rounding between
    // them.
    std::vector<std::pair<std::size_t, std::size_t>> picks;  // output index → input index
  };
  // Up to 100 points pass unchanged. Above that, output i takes input i * (n - 1) / 99, rounded
  // down. For 250 points, i = 1 gives 2.51 and so 2, i = 50 gives 125.75 and so 125, and i = 99
  // gives exactly 249, the last point.
  const std::vector<Case> cases = {
      {0, {}},
      {1, {{0, 0}}},
      {2, {{0, 0}, {1, 1}}},
      {100, {{0, 0}, {57, 57}, {99, 99}}},
      {101, {{0, 0}, {1, 1}, {50, 50}, {98, 98}, {99, 100}}},
      {250, {{0, 0}, {1, 2}, {50, 125}, {98, 246}, {99, 249}}},
  };
  for (const auto& c : cases) {
    const auto input = path(0, std::uint32_t(c.n));
    // The second argument is an offset added to each point, hence the +10 and +20 in the
    // comparison.
    const auto out = realtime::live::ink_live::resample(input, {10, 20});
    ASSERT_EQ(out.size(), std::min<std::size_t>(c.n, 100)) << c.n;
    for (const auto& [i, at] : c.picks)
      EXPECT_EQ(out[i], (PointXY{input[at].x + 10, input[at].y + 20})) << c.n << " " << i;
  }
}

TEST(RemoteInk, StrokeOrderAndCommitRules) {
  struct Step {
    const char* what;
    std::string sender;
    LiveInkPacket packet;
    bool accepted;
  };
  // The rows share one store, so each builds on the state the earlier ones left. Version is
  // compared before sequence: after (4, 11), the pair (3, 99) is refused, while (5, 1) is accepted
  // although its sequence is lower.
  const std::vector<Step> steps = {
      {"first", "s1", stroke(kStrokeA, 4, 10), true},
      {"equal pair", "s1", stroke(kStrokeA, 4, 10), false},
      {"older sequence", "s1", stroke(kStrokeA, 4, 9), false},
      {"newer sequence", "s1", stroke(kStrokeA, 4, 11), true},
      {"lower version, higher sequence", "s1", stroke(kStrokeA, 3, 99), false},
      {"higher version, lower sequence", "s1", stroke(kStrokeA, 5, 1), true},
  };
  wl::RemoteLiveStrokes store;
  for (const auto& s : steps)
    EXPECT_EQ(store.accept(s.sender, s.packet, kT0), s.accepted) << s.what;
  // The stored sequence went down from 11 to 1, because the higher version replaced the whole
  // entry.
  EXPECT_EQ(store.strokes().at("s1").stroke.sequence, 1u);

  // Removes the live stroke and remembers its id, so a packet still on its way cannot bring it
  // back beside the saved one.
  store.commit("s1", kStrokeA);
  EXPECT_FALSE(store.strokes().contains("s1"));
  // Refused for its id, yet its pair (5, 2) is recorded. That is why the next stroke with the same
  // pair fails and the one with (5, 3) shows.
  EXPECT_FALSE(store.accept("s1", stroke(kStrokeA, 5, 2, 1), kT0)) << "late phase 1, committed";
  EXPECT_FALSE(store.strokes().contains("s1"));
  EXPECT_FALSE(store.accept("s1", stroke(kStrokeB, 5, 2), kT0))
      << "the refused late packet still raised the sender's latest pair";
  EXPECT_TRUE(store.accept("s1", stroke(kStrokeB, 5, 3), kT0)) << "a new stroke shows";
}

TEST(RemoteInk, ThirtyThirdSenderWaitsForAWriterToLeave) {
  wl::RemoteLiveStrokes store;
  wl::Writers writers;
  // All 33 are writers, so the refusal of the last one comes from the store's limit of 32 and not
  // from a missing right.
  for (int i = 0; i < 33; ++i) writers["s" + std::to_string(i)] = 4;
  for (int i = 0; i < 32; ++i)
    ASSERT_TRUE(store.accept("s" + std::to_string(i), stroke(kStrokeA, 4, 1), kT0));
  EXPECT_FALSE(store.accept("s32", stroke(kStrokeA, 4, 1), kT0));
  store.prune(writers, kT0);
  // The sequence rises with each attempt, so a refusal cannot be put down to a repeated pair.
  EXPECT_FALSE(store.accept("s32", stroke(kStrokeA, 4, 2), kT0)) << "all 32 still write";
  writers.erase("s5");
  // Pruning is what frees the place; taking s5 out of the writers map does not touch the store by
  // itself.
  store.prune(writers, kT0);
  EXPECT_FALSE(store.strokes().contains("s5"));
  EXPECT_TRUE(store.accept("s32", stroke(kStrokeA, 4, 3), kT0));
}

TEST(RemoteInk, EntriesExpireAfterThreeQuietSeconds) {
  const wl::Writers writers = {{"s1", 4}};
  wl::RemoteLiveStrokes strokes;
  wl::RemoteLiveErasers erasers;
  ASSERT_TRUE(strokes.accept("s1", stroke(kStrokeA, 4, 1), kT0));
  ASSERT_TRUE(erasers.accept("s1", erase(kStrokeB, 2, 0, 10), kT0));
  // One millisecond before the limit both entries stay; at exactly three seconds both go.
  strokes.prune(writers, kT0 + std::chrono::milliseconds(2999));
  erasers.prune(writers, kT0 + std::chrono::milliseconds(2999));
  EXPECT_EQ(strokes.strokes().size(), 1u);
  EXPECT_EQ(erasers.erasers().size(), 1u);
  strokes.prune(writers, kT0 + std::chrono::seconds(3));
  erasers.prune(writers, kT0 + std::chrono::seconds(3));
  EXPECT_TRUE(strokes.strokes().empty());
  EXPECT_TRUE(erasers.erasers().empty());
}

TEST(RemoteInk, EraserPathsRebuildFromTails) {
  struct Case {
    const char* what;
    std::vector<LiveErasePacket> packets;
    std::vector<PointXY> expect;
    // Default for rows that send no ended packet.
    bool ended = false;
  };
  // Indexes 0 to 9 followed directly by 50 to 54: the missing points are neither filled in nor
  // waited for.
  std::vector<PointXY> gap = path(0, 10);
  for (const auto& p : path(50, 5)) gap.push_back(p);
  // Cuts a full path into the packets a sender would give after every 100 new points, each with a
  // tail of at most 100 points.
  auto whole = [](const std::vector<PointXY>& full) {
    std::vector<LiveErasePacket> out;
    std::uint64_t seq = 1;
    // The bound of size + 99 rounds up to a last partial step. For 250 points, end takes 100, 200
    // and 300, and the last is clamped to 250, so the tails start at 0, 100 and 150.
    for (std::size_t end = 100; end <= full.size() + 99; end += 100) {
      const auto tail = realtime::live::erase_live::tail_points(
          std::span(full).first(std::min(end, full.size())));
      // Created with no points, because the next line puts in the real tail that belongs to this
      // first index.
      auto p = erase(kStrokeA, seq++, tail.first_point_index, 0);
      p.points = tail.points;
      out.push_back(p);
    }
    return out;
  };
  // In the first row ten points are known when the tail 5 to 14 arrives, so just 10 to 14 are
  // added. The third packet repeats known points, adds nothing and is still accepted. In the last
  // row the second packet is of kind 0, but the end reported by the first one stays while the path
  // grows.
  const std::vector<Case> cases = {
      {"overlapping tails add only the new points",
       {erase(kStrokeA, 1, 0, 10), erase(kStrokeA, 2, 5, 10), erase(kStrokeA, 3, 0, 15)},
       path(0, 15)},
      {"a gap after the known points appends all",
       {erase(kStrokeA, 1, 0, 10), erase(kStrokeA, 2, 50, 5)},
       gap},
      {"another gesture restarts",
       {erase(kStrokeA, 1, 0, 10), erase(kStrokeB, 2, 20, 3)},
       path(20, 3)},
      {"a 250-point pass as three tails", whole(path(0, 250)), path(0, 250)},
      {"ended once said stays",
       {erase(kStrokeA, 1, 0, 3, 1), erase(kStrokeA, 2, 0, 4, 0)},
       path(0, 4),
       true},
  };
  for (const auto& c : cases) {
    // A fresh store per row, since the rows reuse the same sender with sequences starting at 1.
    wl::RemoteLiveErasers store;
    for (const auto& p : c.packets) ASSERT_TRUE(store.accept("s1", p, kT0)) << c.what;
    const auto& entry = store.erasers().at("s1");
    EXPECT_EQ(entry.points, c.expect) << c.what;
    EXPECT_EQ(entry.ended, c.ended) << c.what;
    EXPECT_EQ(entry.width, 12.f) << c.what;
  }
}

TEST(RemoteInk, EraserPathStopsGrowingAtTheCap) {
  wl::RemoteLiveErasers store;
  std::uint64_t seq = 0;
  // A replayed stream with rising first indexes: every packet is new path.
  for (std::uint32_t first = 0; first < 20000; first += 100)
    ASSERT_TRUE(store.accept("s1", erase(kStrokeA, ++seq, first, 100), kT0));
  const auto& entry = store.erasers().at("s1");
  // 200 packets offer 20000 points, and the stored path stops at the cap.
  EXPECT_EQ(entry.points.size(), wl::kMaxEraserPoints);
  // The beginning of the path is kept and later points are dropped; the last stored one has index
  // cap - 1.
  EXPECT_EQ(entry.points.back(), path(wl::kMaxEraserPoints - 1, 1).front());
  // The known count goes on past the cap, so later tails are still measured against the sender's
  // real position.
  EXPECT_EQ(entry.known, 20000u);
  // A single further point at index 20000 with kind 1; the ended flag has to be taken over even
  // though the point finds no room.
  ASSERT_TRUE(store.accept("s1", erase(kStrokeA, ++seq, 20000, 1, 1), kT0));
  EXPECT_TRUE(store.erasers().at("s1").ended) << "the end still arrives past the cap";

  store.commit("s1", kStrokeA);
  EXPECT_TRUE(store.erasers().empty());
  // The sequence is higher than the earlier ones, so the refusal comes from the remembered gesture
  // id.
  EXPECT_FALSE(store.accept("s1", erase(kStrokeA, ++seq, 0, 5, 1), kT0)) << "committed gesture";
}

TEST(RemoteInk, StreamZeroChecks) {
  const wl::LiveScope scope{kSession, 8};
  const wl::Writers writers = {{"s1", 4}};
  // Dereferences the encoder's result without a check, so the packets given to it must be
  // encodable.
  auto bytes = [](const auto& packet, auto encoder) { return *encoder(packet); };
  auto ink = [&](LiveInkPacket p) { return bytes(p, realtime::live::ink_live::encode_packet); };
  auto er = [&](LiveErasePacket p) { return bytes(p, realtime::live::erase_live::encode_packet); };
  LiveInkPacket old_epoch = stroke(kStrokeA, 4, 1);
  old_epoch.media_epoch = 7;
  // Session and epoch stay right, so this packet gets past the scope check and fails on its
  // version.
  LiveInkPacket old_version = stroke(kStrokeA, 3, 1);
  LiveErasePacket eraser_old_version = erase(kStrokeA, 1, 0, 10);
  eraser_old_version.author_version = 3;
  LiveErasePacket eraser_other_epoch = erase(kStrokeA, 1, 0, 10);
  eraser_other_epoch.media_epoch = 9;
  struct Case {
    const char* what;
    std::string sender;
    std::vector<std::uint8_t> bytes;
    wl::Writers writers;
    // With neither this nor the ignored flag set, the row expects a decoded packet.
    std::optional<wl::Dropped> dropped;
    bool ignored = false;
  };
  // A refused stroke yields a reason and a detail, while an eraser of a wrong version or epoch is
  // ignored without one. The number after "allowed=" is the size of the writers map: 1, 0 and 2 in
  // the three sender rows.
  const std::vector<Case> cases = {
      {"a writer's stroke", "s1", ink(stroke(kStrokeA, 4, 1)), writers, {}},
      {"a writer's eraser", "s1", er(erase(kStrokeA, 1, 0, 10)), writers, {}},
      {"not a writer", "s2", ink(stroke(kStrokeA, 4, 1)), writers,
       wl::Dropped{"sender-not-allowed", "allowed=1"}},
      {"nobody writes",
       "s1",
       ink(stroke(kStrokeA, 4, 1)),
       {},
       wl::Dropped{"sender-not-allowed", "allowed=0"}},
      {"own echo (never a writer)",
       "me",
       ink(stroke(kStrokeA, 4, 1)),
       {{"s1", 4}, {"s2", 4}},
       wl::Dropped{"sender-not-allowed", "allowed=2"}},
      {"undecodable", "s1", {'W', 'I', 'P', '1', 0, 1}, writers, wl::Dropped{"decode", ""}},
      {"empty", "s1", {}, writers, wl::Dropped{"decode", ""}},
      {"another epoch", "s1", ink(old_epoch), writers, wl::Dropped{"scope", "epoch=7 expected=8"}},
      {"old version after a permission change", "s1", ink(old_version), writers,
       wl::Dropped{"author-version", "got=3 expected=Some(4)"}},
      {"eraser of an old version", "s1", er(eraser_old_version), writers, {}, true},
      {"eraser of another epoch", "s1", er(eraser_other_epoch), writers, {}, true},
  };
  for (const auto& c : cases) {
    const auto got = wl::check_ink_message(c.sender, c.bytes, c.writers, scope);
    if (c.dropped) {
      // The variant must be checked before std::get, which throws if it holds another alternative.
      ASSERT_TRUE(std::holds_alternative<wl::Dropped>(got)) << c.what;
      EXPECT_EQ(std::get<wl::Dropped>(got), *c.dropped) << c.what;
    } else if (c.ignored) {
      EXPECT_TRUE(std::holds_alternative<wl::Ignored>(got)) << c.what;
    } else {
      EXPECT_TRUE(std::holds_alternative<LiveInkPacket>(got) ||
                  std::holds_alternative<LiveErasePacket>(got))
          << c.what;
    }
  }
}

TEST(RemoteInk, TwentyRefusalsInOneSecondGiveOneRecord) {
  wl::DropReports reports;
  int recorded = 0;
  // admit returns a bool, so the sum counts the records. The calls run from 0 to 950 ms, and just
  // the first gives one.
  for (int i = 0; i < 20; ++i) recorded += reports.admit(kT0 + std::chrono::milliseconds(50 * i));
  EXPECT_EQ(recorded, 1);
  // The pause counts from the last recorded refusal, at 0, and must be exceeded: exactly 5000 ms
  // is still quiet, 5001 ms records again.
  EXPECT_FALSE(reports.admit(kT0 + std::chrono::seconds(5)));
  EXPECT_TRUE(reports.admit(kT0 + std::chrono::milliseconds(5001)));
}

}  // namespace
