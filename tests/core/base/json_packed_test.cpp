// Packed record lists: read where asked, written, measured and compared as the plain list.
#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <string>

#include "core/base/json.hpp"
#include "core/base/json_packed.hpp"
#include "core/base/json_reader.hpp"
#include "core/base/json_writer.hpp"

namespace {

using base::json::Json;

// The path to lists that may be packed: "inkContent", then any one member below it. A list at
// inkContent.a is on the way; one at points or at inkContent.b.c is not.
constexpr std::string_view kWay[] = {"inkContent", "*"};

// A list as JSON text, and whether reading it on the way must give the packed form.
struct Case {
  const char* list;
  bool packs;
};

// The rows fix what packs: a non-empty list of objects which all have the same distinct keys in
// the same order, with every value a number written with a fraction or an exponent. Eight keys
// still pack and nine do not; empty, escaped and non-ASCII keys keep the list plain.
const Case kCases[] = {
    {R"([{"x":1.0,"y":2.5},{"x":-0.0,"y":0.1}])", true},
    {R"([{"x":1777.75,"y":-3.25}])", true},
    {R"([{"x":0.10000000149011612,"y":1e300},{"x":5e-324,"y":-1.5e-7},{"x":2.5E+3,"y":1E-2}])",
     true},
    {R"([{"y":1.0,"x":2.0},{"y":3.0,"x":4.0}])", true},  // keys in the order given
    {R"([{"p":1.0},{"p":2.0}])", true},
    {R"([{"a":1.0,"b":2.0,"c":3.0,"d":4.0,"e":5.0,"f":6.0,"g":7.0,"h":8.0}])", true},
    // Not packable: kept as the plain list.
    {R"([])", false},
    {R"([{"x":1,"y":2.0}])", false},  // a whole number
    {R"([{"x":1.0,"y":2.0},{"x":1.0}])", false},
    {R"([{"x":1.0,"y":2.0},{"y":2.0,"x":1.0}])", false},
    {R"([{"x":1.0,"y":2.0},{"x":1.0,"y":2.0,"z":3.0}])", false},
    {R"([{"x":1.0,"x":2.0}])", false},
    {R"([{"x":1.0,"y":2.0},{"x":1.0,"x":2.0}])", false},
    {R"([{"x":"1.0","y":2.0}])", false},
    {R"([{"x":{"v":1.0},"y":2.0}])", false},
    {R"([{"é":1.0}])", false},
    {R"([{"a\"b":1.0}])", false},
    {R"([{"":1.0}])", false},
    {R"([{"a":1.0,"b":2.0,"c":3.0,"d":4.0,"e":5.0,"f":6.0,"g":7.0,"h":8.0,"i":9.0}])", false},
    {R"([1.0,2.0])", false},
    {R"([{"x":1.0},[1.0]])", false},
    {R"({"x":1.0})", false},
};

TEST(JsonPacked, AListOnTheWayIsHeldPackedAndReadsWritesAndComparesAsThePlainList) {
  for (const auto& [list, packs] : kCases) {
    SCOPED_TRACE(list);
    // The same list on the way, beside the way and deeper than it; in a short text and a long one.
    for (const std::string& pad : {std::string(), std::string(20'000, 'p')}) {
      // Puts the same list in three places, of which only inkContent.a matches the path.
      const std::string text = std::string(R"({"inkContent":{"a":)") + list + R"(,"b":{"c":)" +
                               list + R"(}},"points":)" + list + R"(,"pad":")" + pad + "\"}";
      // The ordinary parser's result is the reference for every comparison below.
      const auto plain = base::json::parse(text);
      ASSERT_TRUE(plain);
      for (const bool padded : {false, true}) {
        // The padded reader needs kReadPadding readable bytes after the text, so the buffer holds
        // them while the view passed on ends where the text does.
        const std::string buffer = text + std::string(base::json::kReadPadding, ' ');
        const auto read = padded ? base::json::parse_long_padded(
                                       std::string_view(buffer).substr(0, text.size()), kWay)
                                 : base::json::parse_long(text, kWay);
        ASSERT_TRUE(read);
        EXPECT_EQ(base::json::is_packed((*read)["inkContent"]["a"]), packs);
        EXPECT_FALSE(base::json::is_packed((*read)["points"]));
        // The "*" step matches "b", whose value is an object; its list "c" lies one level too deep
        // to be packed.
        EXPECT_FALSE(base::json::is_packed(base::json::member_at(*read, {"inkContent", "b", "c"})));
        EXPECT_EQ(base::json::dump(*read), base::json::dump(*plain));
        EXPECT_EQ(*base::json::dump_valid(*read), base::json::dump(*plain));
        std::string pieces;
        base::json::dump_to(*read, [&pieces](std::string_view piece) { pieces += piece; });
        EXPECT_EQ(pieces, base::json::dump(*plain));
        // Compared in both directions, since either side may be the one holding the packed block.
        EXPECT_TRUE(base::json::strict_equal(*read, *plain));
        EXPECT_TRUE(base::json::strict_equal(*plain, *read));
        EXPECT_EQ(base::json::unpacked(*read), *plain);
        // Packing the plain list gives the same block.
        const auto block = base::json::packed((*plain)["inkContent"]["a"]);
        if (packs) {
          ASSERT_TRUE(block);
          EXPECT_EQ(*block, (*read)["inkContent"]["a"]);
        }
        // A text that did not pack can still give a plain list that does: the repeated key in
        // {"x":1.0,"x":2.0} leaves a single member once parsed. A block is therefore allowed here,
        // but it must unpack to the same list.
        if (block) {
          EXPECT_EQ(base::json::unpacked(*block), (*plain)["inkContent"]["a"]);
        }
      }
    }
  }
}

TEST(JsonPacked, FractionsReadExactlyAsTheParserReadsThem) {
  // Digits of every length up to and past what a double holds exactly, with and without a sign
  // and an exponent, each read into a packed list in a long text.
  std::mt19937_64 random(7);
  std::string list = "[";
  for (int i = 0; i < 4000; ++i) {
    // Up to 9 digits before the point and 1 to 19 after it, so at most 28 digits, well past the 17
    // that identify a double.
    const int whole = static_cast<int>(random() % 10), tail = 1 + static_cast<int>(random() % 19);
    std::string number = random() % 2 ? "-" : "";
    // A single "0", or a first digit from 1 to 9, because JSON refuses leading zeros.
    number += whole == 0 ? "0" : std::to_string(1 + random() % 9);
    for (int d = 1; d < whole; ++d) number += static_cast<char>('0' + random() % 10);
    number += ".";
    for (int d = 0; d < tail; ++d) number += static_cast<char>('0' + random() % 10);
    // About one number in eight gets an exponent, from -20 to 19.
    if (random() % 8 == 0) number += "e" + std::to_string(static_cast<int>(random() % 40) - 20);
    list += std::string(i > 0 ? "," : "") + R"({"x":)" + number + "}";
  }
  list += "]";
  const std::string text = R"({"inkContent":{"a":)" + list + "}}";
  const auto read = base::json::parse_long(text, kWay);
  const auto plain = base::json::parse(text);
  ASSERT_TRUE(read && plain);
  // Without this check a list left plain would pass the comparisons below without testing the
  // packed reading at all.
  ASSERT_TRUE(base::json::is_packed((*read)["inkContent"]["a"]));
  const Json back = base::json::unpacked(*read);
  for (std::size_t i = 0; i < 4000; ++i) {
    const double want = (*plain)["inkContent"]["a"][i]["x"].get<double>();
    const double got = back["inkContent"]["a"][i]["x"].get<double>();
    // Equality treats 0.0 and -0.0 as the same number, so the sign is compared separately.
    ASSERT_EQ(std::signbit(got), std::signbit(want)) << i;
    ASSERT_EQ(got, want) << base::json::dump((*plain)["inkContent"]["a"][i]);
  }
  EXPECT_EQ(base::json::dump(*read), base::json::dump(*plain));
}

TEST(JsonPacked, APackedListDiffersFromAnyOtherList) {
  const auto read = base::json::parse_long(
      R"({"inkContent":{"a":[{"x":1.0,"y":2.0}],"b":[{"x":1.0,"y":2.5}],"c":[{"y":1.0,"x":2.0}]}})",
      kWay);
  ASSERT_TRUE(read);
  const Json& a = (*read)["inkContent"]["a"];
  EXPECT_FALSE(base::json::strict_equal(a, (*read)["inkContent"]["b"]));
  // List c holds the same numbers in the same positions but under swapped keys, so x is 1.0 in one
  // and 2.0 in the other.
  EXPECT_FALSE(base::json::strict_equal(a, (*read)["inkContent"]["c"]));
  // The numbers are equal in value but whole, and strict equality keeps integers and fractions
  // apart.
  EXPECT_FALSE(base::json::strict_equal(a, Json::parse(R"([{"x":1,"y":2}])")));
  EXPECT_FALSE(
      base::json::strict_equal(a, Json::parse(R"([{"x":1.0,"y":2.0},{"x":1.0,"y":2.0}])")));
  EXPECT_FALSE(base::json::strict_equal(a, Json::binary({1, 2, 3})));
  // A binary value that is not ours is not read as a packed list.
  EXPECT_FALSE(base::json::is_packed(Json::binary({1, 1, 'x'}, base::json::kPackedRecordsSubtype)));
  EXPECT_FALSE(
      base::json::is_packed(Json::binary({1, 1, 'x', 0}, base::json::kPackedRecordsSubtype)));
  // The subtype alone is not enough: the bytes must also form a complete block. The last check
  // below covers a binary value with another subtype.
  EXPECT_FALSE(base::json::is_packed(Json::binary({0}, base::json::kPackedRecordsSubtype)));
  EXPECT_FALSE(base::json::is_packed(Json::binary({}, base::json::kPackedRecordsSubtype)));
  EXPECT_FALSE(base::json::is_packed(Json::binary({2, 1, 'x'}, 1)));
}

TEST(JsonPacked, AViewReadsTheRecordsInOrder) {
  const auto read = base::json::parse_long(
      R"({"inkContent":{"s":[{"x":1.5,"y":-2.0},{"x":3.0,"y":4.25}]}})", kWay);
  ASSERT_TRUE(read);
  const auto view = base::json::PackedRecords::of((*read)["inkContent"]["s"]);
  ASSERT_TRUE(view);
  ASSERT_EQ(view->size(), 2u);
  ASSERT_EQ(view->width(), 2u);
  EXPECT_EQ(view->key(0), "x");
  EXPECT_EQ(view->field("y"), 1u);
  // An absent key gives the width, here 2, not an empty optional. A caller must compare the index
  // with width() before passing it to at().
  EXPECT_EQ(view->field("z"), 2u);
  // The record index comes first, then the field index: record 0, field 1 is the first y.
  EXPECT_EQ(view->at(0, 1), -2.0);
  EXPECT_EQ(view->at(1, 0), 3.0);
}

}  // namespace
