// Outgoing PCE1 fragments and their reassembly, with its limits.
#include "core/realtime/fragments.hpp"

#include <gtest/gtest.h>
#include <zlib.h>

#include <algorithm>
#include <random>

namespace {

using base::json::Json;
using realtime::Frame;
using realtime::Outbound;

// Text that compresses badly, so that its compressed size follows its length.
std::string noise(std::size_t length, std::uint32_t seed) {
  // The 64 characters carry 6 bits each, so compression cannot get much below three quarters of
  // the length. The generator's output is fixed by the C++ standard, so a seed gives the same text
  // on each platform.
  static const char alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::mt19937 random(seed);
  std::string text(length, 'a');
  for (char& c : text) c = alphabet[random() % 64];
  return text;
}

// A message whose compact text compresses to exactly `size` bytes.
Json message_compressing_to(std::size_t size) {
  // Twice the wanted size compresses to about one and a half times it, so a prefix of the right
  // size lies within the text.
  const std::string text = noise(size * 2, 7);
  std::size_t low = 0, high = text.size();
  while (low < high) {  // the compressed size grows with the prefix length
    const std::size_t mid = (low + high) / 2;
    const Json m = Json{{"t", text.substr(0, mid)}};
    if (*realtime::compressed_size(base::json::dump(m)) < size)
      low = mid + 1;
    else
      high = mid;
  }
  // The size does not grow evenly with each character, so the search may land beside the exact
  // value; the next 64 lengths are tried as well. If none fits, the test is marked as failed and
  // null is returned.
  for (std::size_t n = low; n < low + 64; ++n) {
    Json m = Json{{"t", text.substr(0, n)}};
    if (*realtime::compressed_size(base::json::dump(m)) == size) return m;
  }
  ADD_FAILURE() << "no message compresses to " << size;
  return nullptr;
}

std::vector<Frame> frames_of(const Json& message) {
  Outbound out;
  EXPECT_TRUE(realtime::queue_event(out, message));
  return {out.frames.begin(), out.frames.end()};
}

// Bytes 4 to 19 of a frame hold the message id, after the four bytes "PCE1". Setting them lets a
// test give two messages the same id or tell its messages apart.
Frame with_id(Frame frame, std::uint8_t id) {
  std::fill(frame.begin() + 4, frame.begin() + 20, id);
  return frame;
}

// Returns what the last frame gave, not the first message completed on the way. A caller that
// expects a message must therefore put the completing frame last.
std::optional<Json> feed(Outbound& in, const std::string& sender, const std::vector<Frame>& frames,
                         std::int64_t now = 0) {
  std::optional<Json> out;
  for (const Frame& f : frames) out = realtime::accept_fragment(in, sender, f, now);
  return out;
}

// A frame is a 28-byte header and up to 880 bytes of compressed data. 880 bytes make one frame of
// 908; 881 leave one byte over, which makes a second frame of 29.
TEST(Fragments, SplitsAt880Bytes) {
  for (const auto& [compressed, sizes] :
       {std::pair{std::size_t{880}, std::vector<std::size_t>{908}},
        std::pair{std::size_t{881}, std::vector<std::size_t>{908, 29}}}) {
    const std::vector<Frame> frames = frames_of(message_compressing_to(compressed));
    std::vector<std::size_t> got;
    for (const Frame& f : frames) got.push_back(f.size());
    EXPECT_EQ(got, sizes) << compressed;
    for (std::size_t i = 0; i < frames.size(); ++i) {
      EXPECT_TRUE(std::equal(frames[i].begin(), frames[i].begin() + 4, "PCE1"));
      // Index and count are 4-byte big-endian numbers at bytes 20 and 24, so small values show in
      // bytes 23 and 27. Byte 10 is the seventh byte of the id, whose upper half holds the UUID
      // version.
      EXPECT_EQ(frames[i][23], i);
      EXPECT_EQ(frames[i][27], frames.size());
      EXPECT_EQ(frames[i][10] >> 4, 4) << "a version-4 id";
    }
  }
}

TEST(Fragments, RefusesWhatDoesNotFitTheQueue) {
  const Json three = message_compressing_to(2 * 880 + 1);
  const Json two = message_compressing_to(2 * 880);
  Outbound out;
  // The queue takes 8192 frames. With 8190 waiting, a message of three is refused whole and leaves
  // the queue as it was, while one of two fills it exactly.
  out.frames.resize(8190);
  auto refused = realtime::queue_event(out, three);
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error(), "事件发送队列已满，请稍后重试");
  EXPECT_EQ(out.frames.size(), 8190u);
  EXPECT_TRUE(realtime::queue_event(out, two));
  EXPECT_EQ(out.frames.size(), 8192u);
  Outbound empty;
  // The limit applies to the text before compression, including the two quotes: 8,388,607 + 2 is
  // one more than 8 MiB. So long a run of one letter would compress to very little.
  auto large = realtime::queue_event(empty, Json(std::string(8'388'607, 'a')));  // 8 MiB + 1
  ASSERT_FALSE(large);
  EXPECT_EQ(large.error(), "课堂内容超过同步上限");
  EXPECT_TRUE(realtime::queue_event(empty, Json(std::string(8'388'606, 'a'))));  // exactly 8 MiB
}

TEST(Fragments, ReassemblesA2MiBEventFromItsFragments) {
  const Json message = Json{{"type", "snapshot"}, {"document", noise(2 * 1024 * 1024, 3)}};
  const std::vector<Frame> frames = frames_of(message);
  ASSERT_GT(frames.size(), 1000u);
  Outbound in;
  EXPECT_EQ(feed(in, "a", frames), message);
  EXPECT_TRUE(in.partial.empty());
  EXPECT_EQ(in.dropped_fragments, 0u);
}

TEST(Fragments, FragmentsInAnyOrderOrFromASecondSendingMakeTheMessageOnce) {
  const Json message = message_compressing_to(4 * 880 + 1);
  const std::vector<Frame> frames = frames_of(message);
  ASSERT_EQ(frames.size(), 5u);
  {
    Outbound in;  // out of order, with a copy of one already taken
    // Frame 1 is still missing, so nothing is given yet. The second copy of frame 3 is ignored
    // without being counted as dropped.
    EXPECT_FALSE(feed(in, "a", {frames[0], frames[3], frames[2], frames[3], frames[4]}));
    EXPECT_EQ(feed(in, "a", {frames[1]}), message);
    EXPECT_TRUE(in.partial.empty());
    EXPECT_EQ(in.dropped_fragments, 0u);
    // Sent again under its id, it is not given a second time.
    EXPECT_FALSE(feed(in, "a", frames));
    EXPECT_TRUE(in.partial.empty());
  }
  {
    Outbound in;  // the first sending lost its first and a middle fragment; the second fills them
    EXPECT_FALSE(feed(in, "a", {frames[1], frames[3], frames[4]}));
    // Each result is kept because feed would return just the last one. Frame 0 fills the first gap
    // and frame 2 the second, so the message comes at the third call; frames 3 and 4 then belong
    // to a finished message and give nothing.
    std::vector<std::optional<Json>> given;
    for (const Frame& f : frames) given.push_back(realtime::accept_fragment(in, "a", f, 0));
    EXPECT_EQ(given, (std::vector<std::optional<Json>>{std::nullopt, std::nullopt, message,
                                                       std::nullopt, std::nullopt}));
  }
  {
    Outbound in;  // another count under the same id: the open message is dropped
    Frame other = frames[2];
    other[27] = 4;
    EXPECT_FALSE(feed(in, "a", {frames[0], frames[1], other}));
    EXPECT_TRUE(in.partial.empty());
    EXPECT_EQ(in.dropped_fragments, 1u);
    // A message dropped this way is not remembered as finished, so a complete sending under the
    // same id is still read.
    EXPECT_EQ(feed(in, "a", frames), message);
  }
}

TEST(Fragments, DropsAndCountsMalformedPackets) {
  const Frame good = frames_of(Json{{"x", 1}})[0];
  // Overwrites a big-endian header field: offset 20 is the fragment's index, 24 the count.
  const auto with_u32 = [&](std::size_t at, std::uint32_t v) {
    Frame f = good;
    for (int i = 0; i < 4; ++i) f[at + i] = static_cast<std::uint8_t>(v >> (24 - 8 * i));
    return f;
  };
  Frame bad_magic = good;
  bad_magic[3] = '2';
  // 28 bytes are a header with no data after it.
  Frame short_packet(good.begin(), good.begin() + 28);
  Frame long_packet = good;
  long_packet.resize(911, 0);
  const std::vector<Frame> packets = {bad_magic,       short_packet,
                                      long_packet,     with_u32(24, 2385),
                                      with_u32(20, 1), with_u32(20, 1) /* no open entry */};
  Outbound in;
  for (const Frame& p : packets) EXPECT_FALSE(realtime::accept_fragment(in, "a", p, 0));
  // Each bad packet is counted once, whichever check refused it.
  EXPECT_EQ(in.dropped_fragments, packets.size());
  Frame longest = good;  // 910 bytes are taken; what follows the zlib stream is not read
  longest.resize(910, 0);
  EXPECT_EQ(realtime::accept_fragment(in, "a", longest, 0), Json({{"x", 1}}));
  EXPECT_EQ(in.dropped_fragments, packets.size());
}

// The fragments of an arbitrary byte stream under id, as queue_event would frame a zlib stream.
std::vector<Frame> frames_of_stream(const std::vector<std::uint8_t>& stream, std::uint8_t id) {
  // Rounds up, so 881 bytes give (881 + 879) / 880 = 2 frames. An empty stream would give none.
  const std::size_t count =
      (stream.size() + realtime::kEventChunkBytes - 1) / realtime::kEventChunkBytes;
  std::vector<Frame> frames;
  for (std::size_t i = 0; i < count; ++i) {
    Frame f = {'P', 'C', 'E', '1'};
    f.resize(20, id);
    for (const std::size_t v : {i, count})
      for (int b = 3; b >= 0; --b) f.push_back(static_cast<std::uint8_t>(v >> (8 * b)));
    const auto begin = stream.begin() + static_cast<std::ptrdiff_t>(i * realtime::kEventChunkBytes);
    const auto end = i + 1 == count ? stream.end() : begin + realtime::kEventChunkBytes;
    f.insert(f.end(), begin, end);
    frames.push_back(std::move(f));
  }
  return frames;
}

std::vector<std::uint8_t> zlib_of(const std::string& text) {
  // compressBound gives the largest size the output can have, so compress2 cannot run out of room.
  // The call then sets size to the bytes really written, and the buffer is cut to that.
  uLongf size = compressBound(static_cast<uLong>(text.size()));
  std::vector<std::uint8_t> out(size);
  compress2(out.data(), &size, reinterpret_cast<const Bytef*>(text.data()),
            static_cast<uLong>(text.size()), 1);
  out.resize(size);
  return out;
}

// Each message is inflated on its own: a broken stream or one past the text limit is dropped,
// and the message after it is read whole.
TEST(Fragments, EachMessageInflatesAloneUpToTheTextLimit) {
  // The two quotes are part of the text, so limit - 2 letters reach the limit exactly and limit -
  // 1 go one byte past it.
  const std::string at_limit = "\"" + std::string(realtime::kMaxEventTextBytes - 2, 'a') + "\"";
  const std::string past_limit = "\"" + std::string(realtime::kMaxEventTextBytes - 1, 'a') + "\"";
  std::vector<std::uint8_t> cut = zlib_of(R"({"cut":true})");
  // A zlib stream ends in a 4-byte checksum, so cutting 5 bytes also takes the last byte of the
  // compressed data.
  cut.resize(cut.size() - 5);
  std::vector<std::uint8_t> corrupt = zlib_of(R"({"corrupt":true})");
  // The first two bytes are the zlib header, so byte 4 lies in the compressed data.
  corrupt[4] ^= 0xff;
  struct Case {
    const char* name;
    std::vector<std::uint8_t> stream;
    bool given;
  };
  const Case cases[] = {
      {"at the limit", zlib_of(at_limit), true},
      {"one byte past", zlib_of(past_limit), false},
      {"cut short", cut, false},
      {"corrupt", corrupt, false},
      {"not zlib", std::vector<std::uint8_t>(40, 0x55), false},
      {"small", zlib_of(R"({"x":[1,2.5,"three"]})"), true},
  };
  // One Outbound serves all cases, so anything a failed stream left behind would show in the
  // message after it. The ids differ because a finished id is not given again.
  Outbound in;
  std::uint8_t id = 1;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const auto given = feed(in, "a", frames_of_stream(c.stream, id++));
    EXPECT_EQ(given.has_value(), c.given);
    // Whatever came before, the next message is read whole.
    EXPECT_EQ(feed(in, "a", frames_of(Json{{"after", c.name}})), Json({{"after", c.name}}));
  }
  const auto big = feed(in, "b", frames_of_stream(zlib_of(at_limit), 99));
  ASSERT_TRUE(big);
  EXPECT_EQ(big->get_ref<const std::string&>().size(), realtime::kMaxEventTextBytes - 2);
}

TEST(Fragments, SendersWithTheSameIdDoNotMix) {
  const std::vector<Frame> one = frames_of(message_compressing_to(881));
  // 1500 characters of noise compress to more than 880 bytes, so this message too has at least two
  // frames and stays open after its first.
  std::vector<Frame> two = frames_of(Json{{"other", noise(1500, 9)}});
  for (Frame& f : two) f = with_id(f, 1);
  std::vector<Frame> one_same = one;
  for (Frame& f : one_same) f = with_id(f, 1);
  Outbound in;
  EXPECT_FALSE(realtime::accept_fragment(in, "a", one_same[0], 0));
  EXPECT_FALSE(realtime::accept_fragment(in, "b", two[0], 0));
  EXPECT_TRUE(realtime::accept_fragment(in, "a", one_same[1], 0));
  // Takes the frames between the first and the last, if there are any; the message must not be
  // complete before the last one.
  EXPECT_FALSE(feed(in, "b", {two.begin() + 1, two.end() - 1}));
  EXPECT_TRUE(realtime::accept_fragment(in, "b", two.back(), 0));
}

TEST(Fragments, OneSenderHoldsAFewSlotsAndGivesUpItsLeastReceivedMessage) {
  Outbound in;
  std::vector<std::vector<Frame>> messages;
  constexpr std::size_t kMessages = realtime::kMaxPartialPerSender + 1;
  for (std::uint8_t i = 0; i < kMessages; ++i) {
    std::vector<Frame> frames = frames_of(Json{{"n", i}, {"t", noise(2500, i)}});
    // Message 0 gets two frames below and must still be open afterwards, which takes at least
    // three.
    ASSERT_GE(frames.size(), 3u);
    for (Frame& f : frames) f = with_id(f, i);
    messages.push_back(frames);
    realtime::accept_fragment(in, "greedy", frames[0], i);
    // The first message has taken more than the others: the second, the oldest of the least
    // received, is the one given up.
    if (i == 0) realtime::accept_fragment(in, "greedy", frames[1], i);
  }
  // The one message too many cost message 1 its slot: message 0 had two frames, the others one
  // each, and message 1 was the oldest of those.
  EXPECT_EQ(in.partial.size(), realtime::kMaxPartialPerSender);
  // Another member's message still finds a slot.
  const std::vector<Frame> honest = frames_of(Json{{"t", noise(1500, 99)}});
  EXPECT_TRUE(feed(in, "honest", honest, 20));
  EXPECT_TRUE(feed(in, "greedy", {messages[0].begin() + 2, messages[0].end()}, 21));
  for (std::size_t i = 2; i < kMessages; ++i)
    EXPECT_TRUE(feed(in, "greedy", {messages[i].begin() + 1, messages[i].end()}, 21)) << i;
  // Its first frame went with the slot, so the rest cannot complete it.
  EXPECT_FALSE(feed(in, "greedy", {messages[1].begin() + 1, messages[1].end()}, 22));
}

TEST(Fragments, AFullTableEvictsTheLongestStalledMessage) {
  Outbound in;
  std::vector<std::vector<Frame>> messages;
  // Two messages from each of four senders fill the table, and i serves as the arrival time, so
  // age follows the order of sending.
  for (int i = 0; i < 8; ++i) {
    std::vector<Frame> frames = frames_of(Json{{"t", noise(2500, i)}});
    messages.push_back(frames);
    realtime::accept_fragment(in, "s" + std::to_string(i / 2), frames[0], i);
  }
  // Sender s0's first message moves on; s0's second now waits longest.
  realtime::accept_fragment(in, "s0", messages[0][1], 20);
  ASSERT_EQ(in.partial.size(), 8u);
  EXPECT_TRUE(feed(in, "late", frames_of(Json{{"t", noise(1500, 50)}}), 21));
  // The late message took the slot of messages[1] and gave it back on completion, which leaves
  // seven.
  EXPECT_EQ(in.partial.size(), 7u);
  EXPECT_FALSE(feed(in, "s0", {messages[1].begin() + 1, messages[1].end()}, 22));
  EXPECT_TRUE(feed(in, "s0", {messages[0].begin() + 2, messages[0].end()}, 22));
  EXPECT_TRUE(feed(in, "s1", {messages[2].begin() + 1, messages[2].end()}, 22));
}

TEST(Fragments, OpenMessagesExpireAfter360Seconds) {
  const std::vector<Frame> frames = frames_of(message_compressing_to(881));
  // A message can still be completed 359,999 ms after its fragment came, but not at 360,000. By
  // then the first frame is gone, and the second stands alone.
  for (const auto& [later, completes] : {std::pair{realtime::kPartialExpiryMs - 1, true},
                                         std::pair{realtime::kPartialExpiryMs, false}}) {
    Outbound in;
    realtime::accept_fragment(in, "a", frames[0], 1'000);
    EXPECT_EQ(realtime::accept_fragment(in, "a", frames[1], 1'000 + later).has_value(), completes)
        << later;
  }
  // Expiry runs on every call, whoever sends.
  Outbound in;
  realtime::accept_fragment(in, "a", frames[0], 0);
  // These three bytes are no valid packet and come from another sender, yet the old message goes:
  // expiry does not depend on the packet being accepted.
  realtime::accept_fragment(in, "b", Frame{1, 2, 3}, realtime::kPartialExpiryMs);
  EXPECT_TRUE(in.partial.empty());
}

}  // namespace
