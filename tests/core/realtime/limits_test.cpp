// The snapshot-size rule of apply and the event encoder it must agree with.
#include <gtest/gtest.h>
#include <zlib.h>

#include <random>

#include "classroom_fixture.hpp"
#include "core/realtime/queue_event.hpp"

namespace {

using test::Classroom;
using test::J;
using test::Json;

const Json kRaise = J(R"({"raised": true})");

// The event text length after raising t's hand on a copy of the room.
std::size_t event_size_after_raise(const Classroom& room) {
  Classroom copy = room;
  copy.ok("t", "control/hand.set", kRaise);
  return base::json::dump(realtime::document::snapshot_event(copy.doc.value(), copy.connections))
      .size();
}

std::string random_hex(std::size_t length, unsigned seed) {
  std::mt19937 random(seed);
  std::string text(length, '0');
  for (char& c : text) c = "0123456789abcdef"[random() % 16];
  return text;
}

// A room whose session carries `pad`, already applied once so that apply keeps its size.
Classroom padded(const std::string& pad, bool warm) {
  Classroom room;
  room.doc.edit_value()["session"]["pad"] = pad;
  if (warm) room.ok("s1", "control/hand.set", kRaise);
  return room;
}

TEST(SnapshotLimit, TextLengthAtTheBoundary) {
  for (const bool warm : {false, true}) {
    const std::size_t probe = 1000;
    const std::size_t size = event_size_after_raise(padded(std::string(probe, 'a'), warm));
    const std::size_t exact = probe + (realtime::kMaxEventTextBytes - size);

    Classroom fits = padded(std::string(exact, 'a'), warm);
    ASSERT_EQ(event_size_after_raise(fits), realtime::kMaxEventTextBytes);
    EXPECT_TRUE(fits.run("t", "control/hand.set", kRaise).has_value()) << warm;

    Classroom over = padded(std::string(exact + 1, 'a'), warm);
    over.refused("t", "control/hand.set", kRaise, "课堂内容超过同步上限");
    // The kept length stays right after a refusal: a smaller operation still fits exactly.
    over.refused("t", "control/hand.set", kRaise, "课堂内容超过同步上限");
  }
}

TEST(SnapshotLimit, CompressedLengthAgreesWithTheEncoder) {
  // Find the padding at which the compressed event crosses the limit.
  const auto compressed_after_raise = [](std::size_t length) {
    // The same document as applying to the padded room, built without the size rule.
    Classroom copy = padded("x", true);
    copy.ok("t", "control/hand.set", kRaise);
    copy.doc.edit_value()["session"]["pad"] = random_hex(length, 7);
    const std::string text =
        base::json::dump(realtime::document::snapshot_event(copy.doc.value(), copy.connections));
    return *realtime::compressed_size(text);
  };
  std::size_t low = 2'500'000;   // fits
  std::size_t high = 5'000'000;  // does not
  ASSERT_LE(compressed_after_raise(low), realtime::kMaxEventCompressedBytes);
  ASSERT_GT(compressed_after_raise(high), realtime::kMaxEventCompressedBytes);
  while (high - low > 1) {
    const std::size_t mid = (low + high) / 2;
    if (compressed_after_raise(mid) <= realtime::kMaxEventCompressedBytes) {
      low = mid;
    } else {
      high = mid;
    }
  }
  Classroom fits = padded(random_hex(low, 7), true);
  EXPECT_TRUE(fits.run("t", "control/hand.set", kRaise).has_value());
  Classroom over = padded(random_hex(high, 7), true);
  over.refused("t", "control/hand.set", kRaise, "事件发送队列已满，请稍后重试");
}

TEST(QueueEvent, PieceByPieceCompressionGivesTheWholeTextsLength) {
  for (const std::size_t length : {0, 10, 65535, 65536, 65537, 300000}) {
    Json value = Json::object();
    value["pad"] = random_hex(length, 11);
    value["same"] = std::string(length, 'z');
    realtime::CompressedLength pieces;
    pieces.write("[");
    pieces.write_json(value);
    pieces.write(",1]");
    const std::string whole = "[" + base::json::dump(value) + ",1]";
    EXPECT_EQ(pieces.finish(), realtime::compressed_size(whole)) << length;
  }
}

TEST(QueueEvent, SplitsTheCompressedTextIntoNumberedFragments) {
  realtime::Outbound outbound;
  Json value = Json::object();
  value["pad"] = random_hex(5000, 3);
  ASSERT_TRUE(realtime::queue_event(outbound, value).has_value());
  ASSERT_GE(outbound.frames.size(), 2u);
  std::vector<std::uint8_t> joined;
  for (std::size_t i = 0; i < outbound.frames.size(); ++i) {
    const auto& frame = outbound.frames[i];
    ASSERT_GE(frame.size(), 29u);
    EXPECT_EQ(std::string(frame.begin(), frame.begin() + 4), "PCE1");
    EXPECT_TRUE(std::equal(frame.begin() + 4, frame.begin() + 20, outbound.frames[0].begin() + 4));
    EXPECT_EQ(frame[23], i);
    EXPECT_EQ(frame[27], outbound.frames.size());
    if (i + 1 < outbound.frames.size()) {
      EXPECT_EQ(frame.size(), 28u + 880u);
    }
    joined.insert(joined.end(), frame.begin() + 28, frame.end());
  }
  std::string text(20000, '\0');
  uLongf length = text.size();
  ASSERT_EQ(
      uncompress(reinterpret_cast<Bytef*>(text.data()), &length, joined.data(), joined.size()),
      Z_OK);
  text.resize(length);
  EXPECT_EQ(text, base::json::dump(value));
}

// The value's fragments carry compress2's level-1 stream of its compact text, byte for byte,
// whatever the pieces the writer hands the compressor: across piece boundaries, texts the
// library escapes, and a board of ink large enough to grow the output several times.
TEST(QueueEvent, FramesCarryTheWholeTextsStreamByteForByte) {
  Json ink = Json::array();
  std::mt19937 random(5);
  while (ink.size() < 20'000) {
    Json point = Json::object();
    point["x"] = static_cast<double>(random() % 7000) / 4.0;
    point["y"] = static_cast<double>(random() % 4000) / 4.0 + 0.1;
    ink.push_back(std::move(point));
  }
  const auto padded = [](std::size_t length) {
    Json value = Json::object();
    value["pad"] = random_hex(length, 13);
    return value;
  };
  const Json cases[] = {
      Json::object(),
      J(R"({"type":"hello","text":"你好 \"quoted\" \u0001","n":[1,-2,0.5,1e300]})"),
      padded(65'536 - 12),
      padded(65'536 - 11),
      padded(65'536 - 10),
      padded(200'000),
      Json{{"points", ink}},
  };
  for (const Json& value : cases) {
    realtime::Outbound outbound;
    ASSERT_TRUE(realtime::queue_event(outbound, value).has_value());
    std::vector<std::uint8_t> joined;
    for (const auto& frame : outbound.frames)
      joined.insert(joined.end(), frame.begin() + 28, frame.end());
    const std::string text = base::json::dump(value);
    std::vector<Bytef> whole(compressBound(static_cast<uLong>(text.size())));
    uLongf length = whole.size();
    ASSERT_EQ(compress2(whole.data(), &length, reinterpret_cast<const Bytef*>(text.data()),
                        static_cast<uLong>(text.size()), 1),
              Z_OK);
    whole.resize(length);
    EXPECT_EQ(joined, whole) << text.size();
  }
}

TEST(QueueEvent, RefusesWhatDoesNotFitAndAppendsNothing) {
  realtime::Outbound outbound;
  outbound.frames.resize(8191);
  Json value = Json::object();
  value["pad"] = random_hex(2000, 5);  // two or three chunks
  EXPECT_EQ(realtime::queue_event(outbound, value).error(), "事件发送队列已满，请稍后重试");
  EXPECT_EQ(outbound.frames.size(), 8191u);
  outbound.frames.resize(8190);
  Json small = Json::object();
  EXPECT_TRUE(realtime::queue_event(outbound, small).has_value());
  EXPECT_EQ(outbound.frames.size(), 8191u);

  realtime::Outbound empty;
  Json huge = Json::object();
  huge["pad"] = std::string(realtime::kMaxEventTextBytes, 'a');
  EXPECT_EQ(realtime::queue_event(empty, huge).error(), "课堂内容超过同步上限");
  EXPECT_TRUE(empty.frames.empty());
}

}  // namespace
