/*
 * Pins down the JSON helpers: parsing, writing, strict comparison, member removal, float texts and
 * decimal counters. The ordinary parser and the library's own dump serve as references, so the
 * faster reader and the custom writer are held to the same values, text and refusals. Most tests
 * run tables of cases, with edge values such as integer limits, signed zeros, NUL bytes and
 * invalid UTF-8 beside the plain ones. Many checks compare dumped text, because that also fixes
 * member order and number form, which a comparison by value would let pass.
 */
#include "core/base/json.hpp"
#include "core/base/json_reader.hpp"
#include "core/base/json_writer.hpp"

#include <gtest/gtest.h>

#include <bit>
#include <limits>
#include <random>
#include <string>
#include <vector>

namespace {

using base::json::Json;

// On a parse failure this records the failure and goes on with null, so a bad case is reported
// with its text and no empty optional is dereferenced.
Json parsed(std::string_view text) {
  auto value = base::json::parse(text);
  EXPECT_TRUE(value.has_value()) << text;
  return value.value_or(Json());
}

// Lists the keys in iteration order, which lets a test check the order of members as well as their
// presence.
std::vector<std::string> keys_of(const Json& object) {
  std::vector<std::string> keys;
  for (const auto& [key, value] : object.items()) keys.push_back(key);
  return keys;
}

// Removal does not keep the order of the other members. Taking "b" out of a, b, c, d moves d into
// its place and gives a, d, c; taking out the last member moves nothing. A missing key, or a value
// that is not an object, gives false and leaves the value unchanged.
TEST(JsonRemoveMember, LastMemberMovesIntoTheRemovedPlace) {
  struct Case {
    const char* document;
    const char* key;
    bool removed;
    const char* after;
  };
  const Case cases[] = {
      {R"({"a":1,"b":2,"c":3,"d":4})", "b", true, R"({"a":1,"d":4,"c":3})"},
      {R"({"a":1,"b":2,"c":3,"d":4})", "a", true, R"({"d":4,"b":2,"c":3})"},
      {R"({"a":1,"b":2,"c":3,"d":4})", "d", true, R"({"a":1,"b":2,"c":3})"},
      {R"({"a":1,"b":2})", "a", true, R"({"b":2})"},
      {R"({"only":{"x":[1]}})", "only", true, R"({})"},
      {R"({"a":1,"b":2})", "z", false, R"({"a":1,"b":2})"},
      {R"({})", "a", false, R"({})"},
      {R"([1,2])", "a", false, R"([1,2])"},
      {R"("text")", "a", false, R"("text")"},
  };
  for (const auto& c : cases) {
    Json value = parsed(c.document);
    EXPECT_EQ(base::json::remove_member(value, c.key), c.removed) << c.document << " - " << c.key;
    EXPECT_EQ(base::json::dump(value), c.after) << c.document << " - " << c.key;
  }
}

TEST(JsonRemoveMember, TakeGivesTheValueAndKeepsTheObjectUsable) {
  Json value = parsed(R"({"a":{"n":[1,2]},"b":"x","c":true})");
  const auto taken = base::json::take_member(value, "a");
  ASSERT_TRUE(taken.has_value());
  EXPECT_EQ(base::json::dump(*taken), R"({"n":[1,2]})");
  // "a" stood first, so the last member, "c", now stands there ahead of "b".
  EXPECT_EQ(keys_of(value), (std::vector<std::string>{"c", "b"}));
  // Look-up, replacement in place and appending still behave on the rebuilt object.
  EXPECT_EQ(value["b"], "x");
  // Assigning to an existing key keeps its place, while the new key "e" goes to the end.
  value["c"] = false;
  value["e"] = 5;
  EXPECT_EQ(base::json::dump(value), R"({"c":false,"b":"x","e":5})");
  EXPECT_FALSE(base::json::take_member(value, "a").has_value());
}

TEST(JsonStrictEqual, NumbersCompareByKindAndValue) {
  struct Case {
    Json a;
    Json b;
    bool equal;
  };
  // Signed and unsigned integers of the same value are equal, but an integer never equals a
  // fraction: 1 differs from 1.0. Fractions compare by value, so 1.0 equals 1e0 and 0.0 equals
  // -0.0.
  const Case cases[] = {
      {Json(1), Json(1u), true},  // both non-negative integers, however they were built
      {parsed("1"), Json(1), true},
      {Json(1), Json(1.0), false},
      {Json(1u), Json(1.0), false},
      {parsed("1"), parsed("1.0"), false},
      {parsed("1.0"), parsed("1e0"), true},
      {Json(-1), parsed("-1"), true},
      {Json(-1), Json(-1.0), false},
      {Json(0), Json(0u), true},
      {Json(0.0), Json(-0.0), true},
      {Json(1), Json(2), false},
      {Json(std::numeric_limits<std::uint64_t>::max()), parsed("18446744073709551615"), true},
      {Json(1), Json("1"), false},
      {Json(true), Json(1), false},
      {Json(nullptr), Json(0), false},
      {Json(nullptr), Json(nullptr), true},
      {Json("a"), Json("a"), true},
      {Json("a"), Json("A"), false},
  };
  for (const auto& c : cases) {
    // Each pair is compared both ways round, because the result must not depend on which side
    // comes first.
    EXPECT_EQ(base::json::strict_equal(c.a, c.b), c.equal) << c.a.dump() << " vs " << c.b.dump();
    EXPECT_EQ(base::json::strict_equal(c.b, c.a), c.equal) << c.b.dump() << " vs " << c.a.dump();
  }
}

TEST(JsonStrictEqual, ContainersCompareDeeply) {
  struct Case {
    const char* a;
    const char* b;
    bool equal;
  };
  // Member order does not matter, but element order does. A null member is not the same as an
  // absent one; that pair appears both ways round, since looking up only the keys of the smaller
  // object would miss the extra member.
  const Case cases[] = {
      {R"({"a":1,"b":[1,2]})", R"({"b":[1,2],"a":1})", true},
      {R"({"a":1,"b":[1,2]})", R"({"b":[2,1],"a":1})", false},
      {R"({"a":1})", R"({"a":1,"b":null})", false},
      {R"({"a":1,"b":null})", R"({"a":1})", false},
      {R"({"a":1})", R"({"b":1})", false},
      {R"({"x":{"y":[{"z":1}]}})", R"({"x":{"y":[{"z":1.0}]}})", false},
      {R"({"x":{"p":1,"q":2}})", R"({"x":{"q":2,"p":1}})", true},
      {R"([1,[2,3]])", R"([1,[2,3]])", true},
      {R"([1,[2,3]])", R"([1,[2,3],4])", false},
      {R"([])", R"({})", false},
      {R"([])", R"([])", true},
      {R"({})", R"({})", true},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(base::json::strict_equal(parsed(c.a), parsed(c.b)), c.equal) << c.a << " vs " << c.b;
  }
}

TEST(JsonDump, IsCompactAndKeepsMemberOrder) {
  Json value;
  value["z"] = "日本\n";
  value["a"] = Json::array({1, -2, 1.5, nullptr, true});
  value["m"] = Json::object();
  // JSON has no text for NaN, so it is written as null.
  value["n"] = std::numeric_limits<double>::quiet_NaN();
  EXPECT_EQ(base::json::dump(value),
            "{\"z\":\"日本\\n\",\"a\":[1,-2,1.5,null,true],\"m\":{},\"n\":null}");
  // The invalid byte is replaced by U+FFFD, whose UTF-8 form is EF BF BD; the text around it is
  // kept.
  EXPECT_EQ(base::json::dump(Json(std::string("bad \xff byte"))), "\"bad \xEF\xBF\xBD byte\"");
}

// The writer's text is the library's own, byte for byte, for every kind of value: what stored
// points, journals and the snapshot's measured size rely on.
TEST(JsonDump, WritesWhatTheLibraryWrites) {
  // The reference text: -1 asks for no indentation, non-ASCII characters are written as they are,
  // and invalid UTF-8 is replaced instead of throwing.
  const auto library = [](const Json& v) {
    return v.dump(-1, ' ', /*ensure_ascii=*/false, Json::error_handler_t::replace);
  };
  // The values cover both signs of zero, large and small magnitudes where the text may change to
  // an exponent, both ends of the double range, floats widened to double, and infinity, which is
  // written as null.
  const double fractions[] = {0.0,
                              -0.0,
                              0.25,
                              -0.25,
                              2.0,
                              -3.5,
                              1777.75,
                              0.1,
                              1.0 / 3.0,
                              1e15,
                              1e16,
                              1e17,
                              1e21,
                              1e22,
                              123456789012345678.0,
                              1e-5,
                              1e-7,
                              5e-324,
                              2.2250738585072014e-308,
                              1.7976931308623157e308,
                              static_cast<double>(0.1f),
                              static_cast<double>(1777.123f),
                              1073741823.75,
                              1073741824.0,
                              -1073741824.25,
                              0.125,
                              1e-300,
                              std::numeric_limits<double>::infinity()};
  Json numbers = Json::array();
  for (const double d : fractions) numbers.push_back(d);
  numbers.push_back(std::numeric_limits<std::int64_t>::min());
  numbers.push_back(std::numeric_limits<std::int64_t>::max());
  numbers.push_back(std::numeric_limits<std::uint64_t>::max());
  numbers.push_back(0u);
  numbers.push_back(-1);
  // Beside quotes, backslashes and control characters, the last three texts are invalid UTF-8: a
  // stray byte, a sequence cut short and an encoded surrogate. The NUL is appended as a
  // std::string because a conversion from a literal would stop at it.
  const std::string texts[] = {"",
                               "plain",
                               "q\"uote",
                               "back\\slash",
                               "tab\tnl\nnul" + std::string(1, '\0'),
                               "\x01\x1f\x7f",
                               "日本語 é",
                               "bad \xff byte",
                               "cut \xe6\x97",
                               "\xed\xa0\x80"};
  Json strings = Json::array();
  Json keyed = Json::object();
  for (const std::string& t : texts) {
    strings.push_back(t);
    // Each text is also used as a key, so that keys go through the same escaping checks as values.
    keyed[t] = t;
  }
  const Json values[] = {
      numbers,
      strings,
      keyed,
      Json(),
      Json(true),
      Json(false),
      Json::array(),
      Json::object(),
      Json{{"scene",
            {{"ink", Json::array({Json{{"x", 1.5}, {"y", -2}}})}, {"empty", Json::object()}}},
           {"list", Json::array({Json::array(), Json::array({nullptr})})}},
      Json::binary({1, 2, 3}),
  };
  for (const Json& v : values) EXPECT_EQ(base::json::dump(v), library(v));

  // Fractions drawn over the whole range of doubles, and pen positions on a quarter-unit grid.
  std::mt19937_64 random(7);
  Json drawn = Json::array();
  for (int i = 0; i < 20'000; ++i) {
    // Random bits read as a double reach every exponent, and can also give NaN and infinities,
    // which must come out as null.
    drawn.push_back(std::bit_cast<double>(random()));
    // The remainder is cast to a signed type before the subtraction, which would wrap round in
    // unsigned arithmetic. The results run from -1000000.0 to 999999.75 in quarter steps.
    drawn.push_back(
        static_cast<double>(static_cast<std::int64_t>(random() % 8'000'000) - 4'000'000) / 4.0);
  }
  // Covers every quarter step from -10000.0 to 10000.0, which is 80001 values.
  for (int q = -40'000; q <= 40'000; ++q) drawn.push_back(q / 4.0);
  // Adds texts with invalid UTF-8 to the long list; they are the reason why dump_valid gives
  // nothing for it further down.
  drawn.push_back(keyed);
  EXPECT_EQ(base::json::dump(drawn), library(drawn));

  // Handed over in pieces, the same text.
  std::string pieces;
  int count = 0;
  base::json::dump_to(drawn, [&](std::string_view piece) {
    pieces.append(piece);
    ++count;
  });
  EXPECT_EQ(pieces, library(drawn));
  // More than one call shows that the text really was handed over in parts; otherwise the
  // comparison above would say nothing about the joins between pieces.
  EXPECT_GT(count, 1);

  // Checked for UTF-8: the library's own text, or nothing where the library refuses.
  for (const Json& v : values) {
    // Stays empty when the library's strict dump throws on invalid UTF-8, and must then match the
    // nullopt from dump_valid.
    std::optional<std::string> strict;
    try {
      strict = v.dump();
    } catch (const Json::type_error&) {
    }
    EXPECT_EQ(base::json::dump_valid(v), strict) << library(v);
  }
  EXPECT_EQ(base::json::dump_valid(drawn), std::nullopt);
  EXPECT_EQ(base::json::dump_valid(Json{{"ok", 1.5}, {"日本", "語"}}), R"({"ok":1.5,"日本":"語"})");
}

TEST(JsonFloat32, WidenedAndShortestTexts) {
  struct Case {
    float value;
    const char* widened;
    const char* shortest;
  };
  const float inf = std::numeric_limits<float>::infinity();
  // The widened text is that of the float converted to double, so 0.1f shows its rounding error.
  // The shortest text has just enough digits to identify the float, here 0.1. NaN and both
  // infinities become null in either form.
  const Case cases[] = {
      {0.1f, "0.10000000149011612", "0.1"},
      {2.0f, "2.0", "2.0"},
      {-1.5f, "-1.5", "-1.5"},
      {1e-45f, "1.401298464324817e-45", "1e-45"},
      {std::numeric_limits<float>::max(), "3.4028234663852886e+38", "3.4028235e+38"},
      {-0.0f, "-0.0", "-0.0"},
      {0.0f, "0.0", "0.0"},
      {std::numeric_limits<float>::quiet_NaN(), "null", "null"},
      {inf, "null", "null"},
      {-inf, "null", "null"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(base::json::dump(base::json::f32_value(c.value)), c.widened) << c.widened;
    EXPECT_EQ(base::json::dump(base::json::f32_shortest(c.value)), c.shortest) << c.shortest;
  }
  // Both forms read back as the same float.
  for (const float v : {0.1f, 1e-45f, 123456.789f, 0.3f}) {
    // Reading goes through a double and then narrows, so each text must round back to the exact
    // float it came from.
    EXPECT_EQ(parsed(base::json::dump(base::json::f32_value(v))).get<float>(), v);
    EXPECT_EQ(parsed(base::json::dump(base::json::f32_shortest(v))).get<float>(), v);
  }
}

TEST(JsonCounter, ReadsDecimalTextOnly) {
  struct Case {
    const char* text;
    std::uint64_t value;
  };
  // One leading "+" is accepted, then decimal digits only, up to the largest 64-bit value. Leading
  // zeros do not count towards overflow. Anything else gives zero, never a wrapped value:
  // 18446744073709551620 would wrap to 4, which the expected 0 rules out.
  const Case cases[] = {
      {"0", 0},
      {"5", 5},
      {"+5", 5},
      {"+7", 7},
      {"007", 7},
      {"++5", 0},
      {"+", 0},
      {"-", 0},
      {"", 0},
      {" 5", 0},
      {"5 ", 0},
      {"-1", 0},
      {"-7", 0},
      {"5.0", 0},
      {"7a", 0},
      {"1e3", 0},
      {"+-5", 0},
      {"18446744073709551615", 18446744073709551615ull},
      {"+18446744073709551615", 18446744073709551615ull},
      {"18446744073709551616", 0},
      {"18446744073709551620", 0},
      {"99999999999999999999", 0},
      {"000000000000000000000000000042", 42},
      {"１", 0},  // a full-width digit is not a decimal digit
  };
  for (const auto& c : cases) {
    // The text overload, the JSON overload and the strict parser must agree on every row once a
    // refusal is read as zero.
    EXPECT_EQ(base::json::counter_or_zero(std::string_view(c.text)), c.value)
        << '"' << c.text << '"';
    EXPECT_EQ(base::json::counter_or_zero(Json(c.text)), c.value) << '"' << c.text << '"';
    EXPECT_EQ(base::json::parse_counter(c.text).value_or(0), c.value) << '"' << c.text << '"';
  }
  // The strict reading tells a refused text from zero.
  EXPECT_EQ(base::json::parse_counter("0"), 0u);
  EXPECT_EQ(base::json::parse_counter("+0"), 0u);
  for (const char* refused : {"", "+", "-1", " 5", "5.0", "18446744073709551616"})
    EXPECT_FALSE(base::json::parse_counter(refused)) << '"' << refused << '"';
  // The length of 4 keeps the NUL and the digit after it in the view; stopping at the NUL would
  // give 12. The literal is split because "\03" would be read as a single octal escape.
  EXPECT_EQ(base::json::counter_or_zero(std::string_view("12\0"
                                                         "3",
                                                         4)),
            0u);
}

TEST(JsonCounter, OnlyStringsCount) {
  // Even the number 7 gives zero here: a counter has to be stored as a string.
  for (const Json& v : {Json(7), Json(7u), Json(7.0), Json(nullptr), Json(true), Json::array({"7"}),
                        Json::object({{"n", "7"}})}) {
    EXPECT_EQ(base::json::counter_or_zero(v), 0u) << v.dump();
  }
}

TEST(JsonCounter, WritesDecimalTextThatReadsBack) {
  // Includes a value just past 32 bits and the 64-bit maximum, so narrowing on the way out or back
  // would show.
  for (const std::uint64_t v : {0ull, 1ull, 10ull, 4294967296ull, 18446744073709551615ull}) {
    const std::string text = base::json::counter_text(v);
    EXPECT_EQ(text, std::to_string(v));
    EXPECT_EQ(base::json::counter_or_zero(std::string_view(text)), v);
  }
}

TEST(JsonParse, RefusesInvalidTextWithoutThrowing) {
  for (const char* text : {"", "{", "[1,]", "{\"a\":1} x", "nan", "\"\xff\""}) {
    EXPECT_FALSE(base::json::parse(text).has_value()) << text;
  }
  // The first number is one above the unsigned 64-bit maximum and the second one below the signed
  // minimum. Both are accepted as doubles, while 1 stays an unsigned integer.
  const Json big = parsed("[18446744073709551616, -9223372036854775809, 1]");
  EXPECT_TRUE(big[0].is_number_float());
  EXPECT_TRUE(big[1].is_number_float());
  EXPECT_TRUE(big[2].is_number_unsigned());
}

// Only white space may follow the value; a NUL byte ends nothing and is refused wherever it stands.
TEST(JsonParse, RefusesAnythingAfterTheValue) {
  using namespace std::string_literals;
  // The s suffix keeps each text at its full length. A plain literal converted to a string would
  // end at the first NUL, and "[1]\0garbage" would become the valid text "[1]".
  const std::string refused[] = {
      "[1]\0garbage"s, "{\"a\":1}\0{\"b\""s,
      "[1]\0"s,        "\0[1]"s,
      "1\0"s,          "\"a\"\0\"b\""s,
      "[1,\0 2]"s,     "\"a\0b\""s,
      "[1] \0 "s,      "true\0"s,
      "[1] [2]"s,      "{} x"s,
      "1 2"s,          "null,"s,
      "[1]\x01"s,
  };
  for (const std::string& text : refused) {
    // The text is printed in escaped form, because a NUL or control byte would not be visible in
    // the failure message.
    EXPECT_FALSE(base::json::parse(text).has_value()) << testing::PrintToString(text);
  }
  for (const std::string& text : {" [1] "s, "[1]\n\r\t "s, "\t\"x\"\n"s}) {
    EXPECT_TRUE(base::json::parse(text).has_value()) << testing::PrintToString(text);
  }
  // The escaped form is an ordinary character of a string.
  EXPECT_EQ(parsed(R"(["a\u0000b"])")[0].get<std::string>(), "a\0b"s);
}

}  // namespace

namespace {

// Gives valid JSON of exactly the given depth: a depth of 3 gives [[[]]].
std::string nested_arrays(int depth) {
  return std::string(depth, '[') + std::string(depth, ']');
}

TEST(JsonParse, RefusesNestingBeyondTheLimitWithoutBuildingIt) {
  // The limit itself is accepted and one level more is refused. The last depth is large enough
  // that a reader recursing once per level could run out of stack.
  EXPECT_TRUE(base::json::parse(nested_arrays(base::json::kMaxDepth)));
  EXPECT_FALSE(base::json::parse(nested_arrays(base::json::kMaxDepth + 1)));
  EXPECT_FALSE(base::json::parse(nested_arrays(100'000)));
  // Brackets inside strings, escaped quotes included, are text, not nesting.
  const std::string text =
      "{\"a\":\"" + std::string(500, '[') + "\\\"" + std::string(500, '{') + "\"}";
  const auto value = base::json::parse(text);
  ASSERT_TRUE(value);
  // 500 brackets, one quote and 500 braces; the backslash is only the escape. Had the escaped
  // quote ended the string, the braces after it would have counted as nesting.
  EXPECT_EQ((*value)["a"].get<std::string>().size(), 1001u);
}

}  // namespace

// The fast reader gives what parse() gives: the same types, member order, repeated keys,
// numbers past its own range and refusals, each case alone and inside a long text.
TEST(JsonParseLong, ReadsAsParseDoes) {
  using namespace std::string_literals;
  // A JSON string of 20000 letters, used to make a text long without changing the case under test.
  const std::string padding = "\"" + std::string(20'000, 'p') + "\"";
  // No row states its outcome, since parse() decides it for each text. The rows cover integers
  // just inside and outside the 64-bit range, numbers too small or too large for a double, an
  // object of many members with repeated keys, a lone surrogate, malformed syntax, and nesting in
  // arrays and in objects.
  const std::string cases[] = {
      R"([-0, -0.0, 0, 1.0, 1e2, 1E-2, 0.1, 2.5E+3, 5e-324, 1e-400, 3.141592653589793238])",
      R"([18446744073709551615, 18446744073709551616, -9223372036854775808, -9223372036854775809])",
      R"({"b":1,"a":{"z":[],"y":{}},"b":2})",
      R"({"k0":0,"k1":1,"k2":2,"k3":3,"k4":4,"k5":5,"k6":6,"k7":7,"k8":8,"k9":9,"k10":10,"k11":11,"k12":12,"k13":13,"k14":14,"k15":15,"k16":16,"k3":"again","k17":17,"k16":"again"})",
      R"(["\ud83d\ude00 é", "a\u0000b", "\"\\\/\b\f\n\r\t", true, false, null])",
      R"("\ud800")",
      "[1,]",
      "{\"a\":1} x",
      "\"\xff\"",
      "1e400",
      "[1]\0"s,
      "[[[[]]]]",
      "[\"\xff\"]",
      "{\"\xc3\":1}",
      "[1] ]",
      "[1,[2]",
      "{\"a\" 1}",
      "[tru]",
      "[nul]",
      "[01]",
      "[1.]",
      "[-]",
      "[1e]",
      "{\"a\":1,}",
      R"({"a":[{"x":1.0,"y":2.0}]})",
      std::string(200, '[') + std::string(200, ']'),
      // At the depth limit and one past it (the padded text nests one more).
      std::string(126, '[') + std::string(126, ']'),
      std::string(127, '[') + std::string(127, ']'),
      std::string(128, '[') + std::string(128, ']'),
      std::string(63, '[') + std::string(63, '{') + "\"k\":1" + std::string(63, '}') +
          std::string(63, ']'),
      std::string(64, '[') + std::string(63, '{') + "\"k\":1" + std::string(63, '}') +
          std::string(64, ']'),
  };
  for (const std::string& value : cases) {
    // Alone, inside a long list, and after one (refused as parse() refuses it).
    for (const std::string& text :
         {value, "[" + value + "," + padding + "]", "[" + padding + "] " + value}) {
      SCOPED_TRACE(text.size());
      const auto expected = base::json::parse(text);
      const auto read = base::json::parse_long(text);
      // Acceptance is compared before anything else, because the checks below dereference the
      // results whenever parse() succeeded.
      ASSERT_EQ(read.has_value(), expected.has_value()) << value;
      // Read on demand when lists are to be packed (none of these is one).
      static constexpr std::string_view kWay[] = {"*"};
      const auto on_demand = base::json::parse_long(text, kWay);
      ASSERT_EQ(on_demand.has_value(), expected.has_value()) << value;
      if (expected) {
        EXPECT_EQ(base::json::dump(*on_demand), base::json::dump(*expected)) << value;
        EXPECT_TRUE(base::json::strict_equal(*on_demand, *expected)) << value;
      }
      // Read in place, whatever the bytes past the text's end hold.
      for (const char junk : {' ', ']', '}', '"', '1', '\0'}) {
        // A reader that ran past the view's end would change its answer with these bytes: a "]"
        // after "[1,[2]" would complete it, and a "1" would extend a number that ends the text.
        const std::string buffer = text + std::string(base::json::kReadPadding, junk);
        const auto padded =
            base::json::parse_long_padded(std::string_view(buffer).substr(0, text.size()));
        // The filler byte is printed as a number, since a space or NUL would not show up in the
        // message.
        ASSERT_EQ(padded.has_value(), expected.has_value()) << value << " then " << int{junk};
        if (expected) {
          EXPECT_EQ(base::json::dump(*padded), base::json::dump(*expected)) << value;
        }
        const auto padded_on_demand =
            base::json::parse_long_padded(std::string_view(buffer).substr(0, text.size()), kWay);
        ASSERT_EQ(padded_on_demand.has_value(), expected.has_value())
            << value << " then " << int{junk};
        if (expected) {
          EXPECT_EQ(base::json::dump(*padded_on_demand), base::json::dump(*expected)) << value;
        }
      }
      // When parse() refuses the text there is no value to compare, and the agreement on the
      // refusal has already been checked.
      if (!expected) continue;
      // The text comparison catches a change in member order, which strict_equal ignores;
      // strict_equal then compares the kinds and values directly.
      EXPECT_EQ(base::json::dump(*read), base::json::dump(*expected)) << value;
      EXPECT_TRUE(base::json::strict_equal(*read, *expected)) << value;
    }
  }
}
