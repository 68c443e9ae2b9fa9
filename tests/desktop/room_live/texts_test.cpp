// Live text: the receiver's order and sender memories, and the sender's gates on a manual clock
// of 16 ms pumps.
#include "desktop/workspace/room/live/texts.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "live_ids.hpp"

using namespace live_ids;
using wl::LiveTextPacket;

namespace {

constexpr auto kPump = std::chrono::milliseconds(16);
const wl::TimePoint kStart{std::chrono::seconds(50)};

LiveTextPacket text(std::uint64_t version, std::uint64_t sequence, std::string body = "你好") {
  LiveTextPacket p;
  p.session_id = kSession;
  p.media_epoch = 8;
  p.text_id = kStrokeA;
  p.author_version = version;
  p.sequence = sequence;
  p.font_size = 24;
  p.box_width = 300;
  p.text = std::move(body);
  return p;
}

TEST(RemoteLiveTexts, KeepsEachSendersNewestByVersionThenSequence) {
  struct Step {
    std::uint64_t version, sequence;
    bool accepted;
  };
  // After (2, 5): an equal pair, an older sequence, and an older version with a higher sequence
  // are refused; a newer version wins whatever its sequence.
  const Step steps[] = {{2, 5, true}, {2, 5, false}, {2, 4, false}, {1, 9, false},
                        {2, 6, true}, {3, 1, true},  {3, 1, false}};
  wl::RemoteLiveTexts texts;
  for (const Step& s : steps) {
    EXPECT_EQ(texts.accept("u1", text(s.version, s.sequence), kStart), s.accepted)
        << s.version << "," << s.sequence;
  }
  EXPECT_EQ(texts.texts().at("u1").text.author_version, 3u);
}

TEST(RemoteLiveTexts, AThirtyThirdSenderWaitsUntilOneStopsWriting) {
  wl::RemoteLiveTexts texts;
  wl::Writers writers;
  for (int i = 0; i < 33; ++i) writers["u" + std::to_string(i)] = 1;
  for (int i = 0; i < 32; ++i)
    ASSERT_TRUE(texts.accept("u" + std::to_string(i), text(1, 1), kStart));
  EXPECT_FALSE(texts.accept("u32", text(1, 1), kStart));
  writers.erase("u0");
  texts.prune(writers, kStart);
  EXPECT_TRUE(texts.accept("u32", text(1, 1), kStart));
}

TEST(RemoteLiveTexts, ATextGoesThreeSecondsAfterItsLastPacketButItsOrderStays) {
  wl::RemoteLiveTexts texts;
  const wl::Writers writers{{"u1", 1}};
  ASSERT_TRUE(texts.accept("u1", text(1, 4), kStart));
  texts.prune(writers, kStart + std::chrono::milliseconds(2999));
  EXPECT_EQ(texts.texts().size(), 1u);
  texts.prune(writers, kStart + std::chrono::seconds(3));
  EXPECT_TRUE(texts.texts().empty());
  EXPECT_FALSE(texts.accept("u1", text(1, 4), kStart)) << "a replayed packet came back";
}

// A sender pumped every 16 ms against a board whose editor and object the test sets.
struct TextRun {
  wl::LiveTextSend send;
  wl::TimePoint now = kStart;
  std::optional<base::Uuid> editing;
  std::string typed = "你";
  std::optional<std::string> on_board;  // the board object's text once committed
  bool resolvable = true;
  bool transport_takes = true;
  std::vector<std::pair<int, LiveTextPacket>> sent;  // (pump number, packet)
  int pumps = 0;

  void pump(int n = 1, bool can_write = true, std::optional<std::uint64_t> version = 4) {
    for (int i = 0; i < n; ++i) {
      wl::TextSendInput in;
      in.now = now;
      in.can_write = can_write;
      in.version = version;
      in.scope = wl::LiveScope{kSession, 8};
      in.editing = editing;
      in.revision_of = [](const base::Uuid&) { return std::uint64_t{7}; };
      in.from_edit = [this]() -> std::optional<LiveTextPacket> {
        if (!resolvable) return std::nullopt;
        LiveTextPacket p = text(0, 0, typed);
        p.text_id = *editing;
        return p;
      };
      in.board_text = [this](const base::Uuid&) { return on_board; };
      if (auto p = send.tick(in); p && transport_takes) {
        send.sent(*p, now);
        sent.emplace_back(pumps, *p);
      }
      now += kPump;
      ++pumps;
    }
  }
  std::vector<int> sent_pumps() const {
    std::vector<int> out;
    for (const auto& [at, _] : sent) out.push_back(at);
    return out;
  }
};

TEST(LiveTextSend, StartsAtOnceThenSendsChangesAt150MsAndAnUnchangedTextEverySecond) {
  TextRun run;
  run.editing = kStrokeA;
  run.pump();
  ASSERT_EQ(run.sent_pumps(), std::vector<int>{0});
  const LiveTextPacket& first = run.sent[0].second;
  EXPECT_EQ(first.state, wl::kTextLive);
  EXPECT_EQ(first.revision, 7u) << "the base revision is the object's when the edit began";
  EXPECT_EQ(first.sequence, 1u);
  EXPECT_EQ(first.author_version, 4u);
  EXPECT_EQ(first.media_epoch, 8u);

  // A change on every pump goes out at the first pump 150 ms after the last send (pump 10).
  for (int i = 0; i < 10; ++i) {
    run.typed += "好";
    run.pump();
  }
  EXPECT_EQ(run.sent_pumps(), (std::vector<int>{0, 10}));
  // Unchanged: again one second after the last send, not before.
  run.sent.clear();
  run.pump(70);
  EXPECT_EQ(run.sent_pumps(), std::vector<int>{73}) << "pump 10 + 63 (1008 ms)";
}

TEST(LiveTextSend, TheFinalPacketSaysWhetherTheBoardTookTheLastText) {
  struct Case {
    const char* name;
    std::optional<std::string> on_board;
    std::uint8_t state;
  };
  const Case cases[] = {
      {"the object holds the last text", "你好", wl::kTextCommitted},
      {"the object holds another text", "你", wl::kTextEnded},
      {"no object", std::nullopt, wl::kTextEnded},
  };
  for (const Case& c : cases) {
    TextRun run;
    run.editing = kStrokeA;
    run.typed = "你好";
    run.pump();
    run.editing.reset();
    run.on_board = c.on_board;
    run.sent.clear();
    run.pump(60);
    ASSERT_EQ(run.sent.size(), 1u) << c.name;
    EXPECT_EQ(run.sent[0].first, 10) << c.name << ": the final packet waits for the 150 ms gate";
    EXPECT_EQ(run.sent[0].second.state, c.state) << c.name;
    EXPECT_EQ(run.sent[0].second.text, "你好") << c.name;
    EXPECT_TRUE(run.send.idle()) << c.name << ": idle 750 ms after the close";
  }
}

TEST(LiveTextSend, SendsNothingWithoutAFirstPacketTheRightOrANameablePage) {
  {
    // The transport refused the first packet, then the editor closed: nothing follows.
    TextRun run;
    run.editing = kStrokeA;
    run.transport_takes = false;
    run.pump();
    run.transport_takes = true;
    run.editing.reset();
    run.pump(60);
    EXPECT_TRUE(run.sent.empty());
  }
  {
    // The page cannot be named yet; the start waits for it.
    TextRun run;
    run.editing = kStrokeA;
    run.resolvable = false;
    run.pump(3);
    EXPECT_TRUE(run.sent.empty());
    run.resolvable = true;
    run.pump();
    EXPECT_EQ(run.sent_pumps(), std::vector<int>{3});
  }
  {
    // The right withdrawn mid-edit drops the outgoing text; an invalid own version only waits.
    TextRun run;
    run.editing = kStrokeA;
    run.pump(1, true, std::nullopt);
    EXPECT_TRUE(run.sent.empty());
    run.pump();
    ASSERT_EQ(run.sent.size(), 1u);
    run.pump(1, false);
    EXPECT_TRUE(run.send.idle());
    run.editing.reset();
    run.pump(60);
    EXPECT_EQ(run.sent.size(), 1u) << "no final packet after the right went";
  }
}

TEST(LiveTextSend, ReopeningTheSameBoxStartsANewText) {
  TextRun run;
  run.editing = kStrokeA;
  run.pump();
  run.editing.reset();
  run.pump(3);
  run.editing = kStrokeA;
  run.pump();
  EXPECT_EQ(run.sent_pumps(), (std::vector<int>{0, 4})) << "a new start goes at once";
  EXPECT_EQ(run.sent[1].second.state, wl::kTextLive);
}

}  // namespace
