// The reading engine's rules, checked on a probe record and on raw value forms, through every
// front end at once.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "core/model/wire/codec.hpp"
#include "core/model/wire/front_end.hpp"
#include "read_everywhere.hpp"

namespace model::wire {
namespace {

using model::testing::read_everywhere;

// One field of every presence: required text, optional u32, defaulted list, optional tail.
struct Probe {
  std::string name;
  std::optional<std::uint32_t> count;
  std::vector<std::int32_t> list = {7};
  std::optional<std::string> tail;

  static const Schema& schema() {
    static constexpr FieldDesc fields[] = {
        required<&Probe::name>("name"),
        optional<&Probe::count>("count"),
        defaulted<&Probe::list>("list"),
        optional_trailing<&Probe::tail>("tail"),
    };
    static constexpr Schema schema{"struct Probe", fields};
    return schema;
  }
  bool operator==(const Probe&) const = default;
};

struct Case {
  const char* label;
  std::string text;
  std::optional<Failure> failure;  // nothing: the record reads
  std::string message = {};        // a part of the refusal's message, when given
};

std::string nested(std::size_t depth, bool closed) {
  std::string text(depth, '[');
  if (closed) text += std::string(depth, ']');
  return text;
}

std::vector<Case> syntax_cases() {
  const std::string ok = R"("name":"a")";
  return {
      {"plain object", "{" + ok + "}", std::nullopt},
      {"white space around", " \t\r\n{" + ok + "} \n\t\r ", std::nullopt},
      {"empty input", "", Failure::end_of_input},
      {"white space only", "  \n ", Failure::end_of_input},
      {"byte order mark", "\xEF\xBB\xBF{" + ok + "}", Failure::syntax, "expected value"},
      {"trailing comma in object", "{" + ok + ",}", Failure::syntax, "trailing comma"},
      {"trailing comma in skipped list", "{" + ok + R"(,"x":[1,]})", Failure::syntax,
       "trailing comma"},
      {"trailing comma in list field", "{" + ok + R"(,"list":[1,]})", Failure::syntax,
       "trailing comma"},
      {"leading comma in list", "{" + ok + R"(,"list":[,1]})", Failure::syntax},
      {"missing comma", R"({"name":"a" "count":1})", Failure::syntax},
      {"missing colon", R"({"name" "a"})", Failure::syntax},
      {"key not a string", R"({name:"a"})", Failure::syntax, "key must be a string"},
      {"second top-level value", "{" + ok + "}{" + ok + "}", Failure::trailing_characters},
      {"second value after space", "{" + ok + "} 1", Failure::trailing_characters},
      {"unclosed object", "{" + ok, Failure::end_of_input},
      {"unclosed string", R"({"name":"a)", Failure::end_of_input},
      {"invalid UTF-8 in a field", "{\"name\":\"\xFF\"}", Failure::syntax, "UTF-8"},
      {"overlong UTF-8", "{\"name\":\"\xC0\xAF\"}", Failure::syntax, "UTF-8"},
      {"UTF-8 surrogate bytes", "{\"name\":\"\xED\xA0\x80\"}", Failure::syntax, "UTF-8"},
      {"truncated UTF-8", "{\"name\":\"\xE4\xB8\"}", Failure::syntax, "UTF-8"},
      {"invalid UTF-8 in a skipped value", "{" + ok + ",\"x\":\"\xFE\"}", Failure::syntax},
      {"valid UTF-8", "{\"name\":\"\xE4\xBD\xA9\xF0\x9F\x98\x80\"}", std::nullopt},
      // Long runs are scanned a word and a character at a time; a fault after them still counts.
      {"invalid UTF-8 after a long run", "{\"name\":\"abcdefghijklmnop\xFFq\"}", Failure::syntax,
       "UTF-8"},
      {"control character after a long run", "{\"name\":\"abcdefghijklmnop\x01q\"}",
       Failure::syntax, "control character"},
      {"bad continuation amid CJK text", "{\"name\":\"\xE4\xBD\xA9\xE4\xBD\xA9\xE4\x41\xA9\"}",
       Failure::syntax, "UTF-8"},
      {"surrogate bytes amid CJK text", "{\"name\":\"\xE4\xBD\xA9\xED\xA0\x80\"}", Failure::syntax,
       "UTF-8"},
      {"lone leading surrogate", R"({"name":"\ud800"})", Failure::syntax, "surrogate"},
      {"lone leading surrogate before text", R"({"name":"\ud800x"})", Failure::syntax},
      {"lone trailing surrogate", R"({"name":"\udc00"})", Failure::syntax, "surrogate"},
      {"surrogate pair", R"({"name":"\ud83d\ude00"})", std::nullopt},
      {"bad escape", R"({"name":"\x"})", Failure::syntax, "escape"},
      {"control character", "{\"name\":\"a\tb\"}", Failure::syntax, "control character"},
      {"escaped key matches", R"({"n\u0061me":"a"})", std::nullopt},
      {"key differing in case is unknown", R"({"Name":"b","name":"a"})", std::nullopt},
      {"bad literal in skipped value", "{" + ok + R"(,"x":nul})", Failure::syntax},
      {"bad number in skipped value", "{" + ok + R"(,"x":01})", Failure::syntax},
      {"huge exponent in skipped value", "{" + ok + R"(,"x":[1e400,-1e999999]})", std::nullopt},
      {"huge exponent in skipped object", "{" + ok + R"(,"x":{"y":1E+400}})", std::nullopt},
      {"deep closed nesting under unknown key", "{" + ok + ",\"x\":" + nested(100000, true) + "}",
       std::nullopt},
      {"deep unclosed nesting under unknown key", "{" + ok + ",\"x\":" + nested(100000, false),
       Failure::end_of_input},
      {"deep mismatched nesting under unknown key",
       "{" + ok + ",\"x\":" + nested(5000, false) + "}", Failure::syntax},
      {"deep objects under unknown key",
       "{" + ok + ",\"x\":" +
           [] {
             std::string t;
             for (int i = 0; i < 50000; ++i) t += "{\"a\":";
             t += "1";
             t += std::string(50000, '}');
             return t;
           }() +
           "}",
       std::nullopt},
      {"5 MB string in a field", "{\"name\":\"" + std::string(5 << 20, 'x') + "\"}", std::nullopt},
      {"5 MB string skipped", "{" + ok + ",\"x\":\"" + std::string(5 << 20, 'x') + "\"}",
       std::nullopt},
      {"unknown key repeated", "{" + ok + R"(,"x":1,"x":[{}]})", std::nullopt},
      {"known key repeated", R"({"name":"a","name":"a"})", Failure::duplicate_field,
       "duplicate field `name`"},
      {"known key repeated after null", R"({"count":null,"name":"a","count":1})",
       Failure::duplicate_field, "`count`"},
      {"record given as text", R"("name")", Failure::invalid_type, "expected struct Probe"},
      {"record given as null", "null", Failure::invalid_type},
      {"record given as number", "5", Failure::invalid_type},
  };
}

TEST(ReadingEngine, SyntaxAndHostileInputAgreeAcrossFrontEnds) {
  for (const auto& c : syntax_cases()) {
    SCOPED_TRACE(c.label);
    const auto result = read_everywhere<Probe>(c.text);
    if (!c.failure) {
      EXPECT_TRUE(result.has_value()) << result.error().text();
      continue;
    }
    ASSERT_FALSE(result.has_value());
    EXPECT_EQ(result.error().failure, *c.failure) << result.error().text();
    EXPECT_NE(result.error().message.find(c.message), std::string::npos) << result.error().text();
  }
}

// Chunk boundaries inside keys, escapes, UTF-8 sequences, numbers and literals change nothing.
TEST(ReadingEngine, StreamSplitAtEveryByteAgrees) {
  const char* texts[] = {
      R"({"n\u0061me":"\ud83d\ude00 \"q\" 佩露","count":4294967295,"list":[-12,0,7],"tail":null})",
      R"( ["a", null, [1, 2e0], "t"] )",
      R"({"name":"a","x":{"deep":[true,false,null,-0.5e-3,"\u00e9"]},"count":12})",
      "{\"name\":\"\xE4\xBD\xA9\",\"count\":1.5}",
      R"({"name":"a","count":1}  x)",
  };
  for (const auto* text : texts) {
    SCOPED_TRACE(text);
    model::testing::read_split_everywhere<Probe>(text);
  }
}

// Text is checked many bytes at a time: a byte that stops the run is found wherever it falls
// within a block, after ASCII and after CJK text alike, and the refusal names its place.
TEST(ReadingEngine, TextRunStopsAtEveryPlaceInABlock) {
  struct Stop {
    const char* label;
    std::string bytes;
    std::optional<Failure> failure;
  };
  const Stop stops[] = {
      {"closing quote", "\",\"tail\":\"", std::nullopt},
      {"escaped quote", "\\\"", std::nullopt},
      {"escape", "\\n", std::nullopt},
      {"control byte", "\x1F", Failure::syntax},
      {"stray continuation byte", "\x80", Failure::syntax},
      {"cut CJK character", "\xE4\xBD", Failure::syntax},
      {"two-byte character", "\xC3\xA9", std::nullopt},
  };
  const std::string fillers[] = {"a", "\xE4\xBD\xA9"};
  for (const auto& filler : fillers) {
    for (const auto& stop : stops) {
      for (int at = 0; at < 40; ++at) {
        SCOPED_TRACE(::testing::Message() << stop.label << " after " << at << " fillers");
        std::string name;
        for (int k = 0; k < at; ++k) name += filler;
        const std::size_t place = 9 + name.size();
        const std::string text = "{\"name\":\"" + name + stop.bytes + "tail\"}";
        const auto result = read_everywhere<Probe>(text);
        if (!stop.failure) {
          ASSERT_TRUE(result.has_value()) << result.error().text();
          EXPECT_EQ(result->name.substr(0, name.size()), name);
          continue;
        }
        ASSERT_FALSE(result.has_value());
        EXPECT_EQ(result.error().failure, *stop.failure);
        EXPECT_GE(result.error().offset, place);
        // The byte found wrong is consumed before the refusal.
        EXPECT_LE(result.error().offset, place + stop.bytes.size() + 1);
      }
    }
  }
}

TEST(ReadingEngine, RefusalsGiveThePositionWhereReadingStopped) {
  const auto result = read_everywhere<Probe>(R"({"name":"a","name":"b"})");
  ASSERT_FALSE(result);
  EXPECT_EQ(result.error().offset, 19u);  // just after the repeated key and its ":"
  EXPECT_EQ(result.error().text(), "duplicate field `name` at byte 19");
}

TEST(ReadingEngine, PresenceInObjectAndArrayForms) {
  struct Row {
    const char* text;
    std::optional<Probe> expected;  // nothing: refused
    std::optional<Failure> failure = std::nullopt;
    const char* message = "";
  };
  const Row rows[] = {
      {R"({"name":"a"})", Probe{"a", std::nullopt, {7}, std::nullopt}},
      {R"({"name":"a","count":null,"tail":null})", Probe{"a", std::nullopt, {7}, std::nullopt}},
      {R"({"count":3,"name":"a","list":[],"tail":"t"})", Probe{"a", 3, {}, "t"}},
      {R"({})", std::nullopt, Failure::missing_field, "missing field `name`"},
      {R"({"count":1})", std::nullopt, Failure::missing_field, "`name`"},
      {R"({"name":null})", std::nullopt, Failure::invalid_type, "expected a string"},
      {R"({"name":"a","list":null})", std::nullopt, Failure::invalid_type, "a sequence"},
      {R"(["a",null,[1,2],"t"])", Probe{"a", std::nullopt, {1, 2}, "t"}},
      {R"(["a",4,[1]])", Probe{"a", 4, {1}, std::nullopt}},
      {R"(["a",4])", Probe{"a", 4, {7}, std::nullopt}},
      {R"(["a",null])", Probe{"a", std::nullopt, {7}, std::nullopt}},
      {R"(["a"])", std::nullopt, Failure::invalid_length,
       "invalid length 1, expected struct Probe with 4 elements"},
      {R"([])", std::nullopt, Failure::invalid_length, "invalid length 0"},
      {R"(["a",1,[],"t",0])", std::nullopt, Failure::invalid_length, "invalid length 5"},
      {R"(["a",1,[],"t",])", std::nullopt, Failure::syntax, "trailing comma"},
      {R"([null,1])", std::nullopt, Failure::invalid_type},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.text);
    const auto result = read_everywhere<Probe>(row.text);
    if (row.expected) {
      ASSERT_TRUE(result) << result.error().text();
      EXPECT_TRUE(*result == *row.expected);
    } else {
      ASSERT_FALSE(result);
      EXPECT_EQ(result.error().failure, *row.failure) << result.error().text();
      EXPECT_NE(result.error().message.find(row.message), std::string::npos)
          << result.error().text();
    }
  }
}

TEST(ReadingEngine, IntegerForms) {
  struct Row {
    const char* text;
    bool reads;
    Failure failure = Failure::invalid_type;
  };
  const Row u32_rows[] = {
      {"0", true},
      {"4294967295", true},
      {"4294967296", false, Failure::invalid_value},
      {"-1", false, Failure::invalid_value},
      {"-0", false, Failure::invalid_type},
      {"5.0", false, Failure::invalid_type},
      {"1e2", false, Failure::invalid_type},
      {"1E2", false, Failure::invalid_type},
      {"\"5\"", false, Failure::invalid_type},
      {"null", false, Failure::invalid_type},
      {"true", false, Failure::invalid_type},
      {"01", false, Failure::syntax},
      {"+1", false, Failure::syntax},
      {"-", false, Failure::end_of_input},
      {"1.", false, Failure::end_of_input},
      {"1.x", false, Failure::syntax},
      {"1e", false, Failure::end_of_input},
      {"99999999999999999999999", false, Failure::invalid_type},  // beyond 64 bits: a float
  };
  for (const auto& row : u32_rows) {
    SCOPED_TRACE(row.text);
    const auto result = read_everywhere<std::uint32_t>(row.text);
    EXPECT_EQ(result.has_value(), row.reads);
    if (!row.reads && !result) {
      EXPECT_EQ(result.error().failure, row.failure);
    }
  }
  EXPECT_EQ(read_everywhere<std::int32_t>("-2147483648").value(), INT32_MIN);
  EXPECT_EQ(read_everywhere<std::int32_t>("2147483647").value(), INT32_MAX);
  EXPECT_FALSE(read_everywhere<std::int32_t>("2147483648"));
  EXPECT_FALSE(read_everywhere<std::int32_t>("-2147483649"));
  EXPECT_FALSE(read_everywhere<std::int32_t>("-0"));
  EXPECT_EQ(read_everywhere<std::int64_t>("-9223372036854775808").value(), INT64_MIN);
  EXPECT_EQ(read_everywhere<std::uint64_t>("18446744073709551615").value(), UINT64_MAX);
  EXPECT_FALSE(read_everywhere<std::uint64_t>("18446744073709551616"));
  EXPECT_FALSE(read_everywhere<std::uint8_t>("256"));
}

TEST(ReadingEngine, ListSyntax) {
  using List = std::vector<std::uint32_t>;
  EXPECT_TRUE(read_everywhere<List>("[]").value().empty());
  EXPECT_EQ(read_everywhere<List>(" [ 1 , 2 ] ").value(), (List{1, 2}));
  const std::pair<const char*, Failure> refused[] = {
      {"[1,]", Failure::syntax},          {"[,1]", Failure::syntax},
      {"[1 2]", Failure::syntax},         {"[", Failure::end_of_input},
      {"[1,", Failure::end_of_input},     {"null", Failure::invalid_type},
      {"[1,-1]", Failure::invalid_value}, {"{}", Failure::invalid_type},
  };
  for (const auto& [text, failure] : refused) {
    SCOPED_TRACE(text);
    const auto result = read_everywhere<List>(text);
    ASSERT_FALSE(result);
    EXPECT_EQ(result.error().failure, failure) << result.error().text();
  }
}

TEST(ReadingEngine, FloatForms) {
  EXPECT_EQ(read_everywhere<double>("2").value(), 2.0);
  EXPECT_EQ(read_everywhere<double>("-0").value(), 0.0);
  EXPECT_TRUE(std::signbit(read_everywhere<double>("-0").value()));
  EXPECT_EQ(read_everywhere<double>("0.1").value(), 0.1);
  EXPECT_EQ(read_everywhere<double>("1e-400").value(), 0.0);
  EXPECT_EQ(read_everywhere<double>("18446744073709551616").value(), 18446744073709551616.0);
  EXPECT_EQ(read_everywhere<double>("1e400").error().failure, Failure::syntax);
  EXPECT_EQ(read_everywhere<float>("16777217").value(), 16777216.0f);
  // An integer goes to its nearest float directly: by way of a double, 2^60 + 2^36 + 1 would
  // land on the midpoint 2^60 + 2^36 and then round to even, down to 2^60.
  EXPECT_EQ(read_everywhere<float>("1152921573326323713").value(), 0x1.000002p60f);
  EXPECT_EQ(read_everywhere<float>("-1152921573326323713").value(), -0x1.000002p60f);
  EXPECT_EQ(from_value<float>(base::json::Json(1152921573326323713ull)).value(), 0x1.000002p60f);
  EXPECT_EQ(read_everywhere<float>("0.1").value(), 0.1f);
  EXPECT_EQ(read_everywhere<double>("\"2\"").error().failure, Failure::invalid_type);
}

TEST(ReadingEngine, Uint63Texts) {
  struct Row {
    const char* text;
    std::optional<std::uint64_t> value;
    Failure failure = Failure::invalid_value;
    const char* message = "";
  };
  const Row rows[] = {
      {R"("0")", 0},
      {R"("7")", 7},
      {R"("9223372036854775807")", 9223372036854775807ull},
      {R"("9223372036854775808")", std::nullopt, Failure::invalid_uint63, "invalid uint63"},
      {R"("18446744073709551615")", std::nullopt, Failure::invalid_uint63, "invalid uint63"},
      {R"("18446744073709551616")", std::nullopt, Failure::invalid_value, "too large"},
      {R"("007")", std::nullopt, Failure::invalid_uint63, "invalid uint63"},
      {R"("00")", std::nullopt, Failure::invalid_uint63, "invalid uint63"},
      {R"("+7")", std::nullopt, Failure::invalid_uint63, "invalid uint63"},
      {R"("-1")", std::nullopt, Failure::invalid_value, "invalid digit"},
      {R"("")", std::nullopt, Failure::invalid_value, "empty string"},
      {R"("+")", std::nullopt, Failure::invalid_value, "invalid digit"},
      {R"(" 7")", std::nullopt, Failure::invalid_value, "invalid digit"},
      {R"("7 ")", std::nullopt, Failure::invalid_value, "invalid digit"},
      {R"("1e3")", std::nullopt, Failure::invalid_value, "invalid digit"},
      {"7", std::nullopt, Failure::invalid_type, "expected a string"},
      {"null", std::nullopt, Failure::invalid_type, "expected a string"},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.text);
    const auto result = read_everywhere<std::uint64_t, Uint63>(row.text);
    if (row.value) {
      ASSERT_TRUE(result) << result.error().text();
      EXPECT_EQ(*result, *row.value);
    } else {
      ASSERT_FALSE(result);
      EXPECT_EQ(result.error().failure, row.failure) << result.error().text();
      EXPECT_NE(result.error().message.find(row.message), std::string::npos)
          << result.error().text();
    }
  }
}

TEST(ReadingEngine, UuidTexts) {
  const auto canonical = base::Uuid::parse("0f8fad5b-d9cb-469f-a165-70867728950e").value();
  const char* same[] = {
      R"("0f8fad5b-d9cb-469f-a165-70867728950e")",
      R"("0F8FAD5B-D9CB-469F-A165-70867728950E")",
      R"("0f8fad5bd9cb469fa16570867728950e")",
      R"("{0f8fad5b-d9cb-469f-a165-70867728950e}")",
      R"("urn:uuid:0f8fad5b-d9cb-469f-a165-70867728950e")",
      R"("URN:UUID:0F8FAD5B-D9CB-469F-A165-70867728950E")",
  };
  for (const auto* text : same) {
    SCOPED_TRACE(text);
    const auto result = read_everywhere<base::Uuid>(text);
    ASSERT_TRUE(result) << result.error().text();
    EXPECT_EQ(*result, canonical);
  }
  const char* refused[] = {
      R"("0f8fad5b-d9cb-469f-a165-70867728950")",    // 35 characters
      R"("0f8fad5bd-9cb-469f-a165-70867728950e")",   // hyphen out of place
      R"("0f8fad5b-d9cb-469f-a165-70867728950g")",   // not hex
      R"("{0f8fad5b-d9cb-469f-a165-70867728950e")",  // unbalanced brace
      R"("uuid:0f8fad5b-d9cb-469f-a165-70867728950e")", R"("")",
  };
  for (const auto* text : refused) {
    SCOPED_TRACE(text);
    const auto result = read_everywhere<base::Uuid>(text);
    ASSERT_FALSE(result);
    EXPECT_EQ(result.error().failure, Failure::invalid_value);
  }
  EXPECT_EQ(read_everywhere<base::Uuid>("5").error().failure, Failure::invalid_type);
}

TEST(ReadingEngine, RefusalsNeverQuoteTheInput) {
  const std::string secret = "s3cr3t-T0KEN";
  const std::string inputs[] = {
      "\"" + secret + "\"",
      "{\"" + secret + "\":1}",
      "[\"" + secret + "\"]",
      "{\"name\":\"a\",\"count\":\"" + secret + "\"}",
      "{\"name\":\"a\"}\"" + secret + "\"",
  };
  for (const auto& text : inputs) {
    SCOPED_TRACE(text);
    for (const auto& result :
         {from_slice<Probe>(text).error(), from_slice<std::uint64_t, Uint63>(text).error(),
          from_slice<base::Uuid>(text).error()}) {
      EXPECT_EQ(result.text().find(secret), std::string::npos) << result.text();
    }
  }
}

TEST(ReadingEngine, AnyJsonValueCountsNestingLevels) {
  // Values read as JSON values count levels: 127 are read, the 128th is refused.
  EXPECT_TRUE(read_everywhere<base::json::Json>(nested(127, true)));
  const auto deep = read_everywhere<base::json::Json>(nested(128, true));
  ASSERT_FALSE(deep);
  EXPECT_EQ(deep.error().failure, Failure::too_deep);
  EXPECT_EQ(read_everywhere<base::json::Json>(nested(100000, true)).error().failure,
            Failure::too_deep);
  // Lists of lists count too.
  using Deep = std::vector<std::vector<std::vector<int>>>;
  EXPECT_TRUE(read_everywhere<Deep>("[[[1]],[]]"));
  const auto json = read_everywhere<base::json::Json>(R"({"b":1,"a":[true,null,-0,2.5,"x"]})");
  ASSERT_TRUE(json);
  EXPECT_EQ(base::json::dump(*json), R"({"b":1,"a":[true,null,-0.0,2.5,"x"]})");
}

TEST(ReadingEngine, ParsedValueReadsLikeItsText) {
  const auto value = base::json::Json::parse(R"({"tail":"t","name":"a","list":[1,2]})");
  const auto result = from_value<Probe>(value);
  ASSERT_TRUE(result);
  EXPECT_TRUE(*result == (Probe{"a", std::nullopt, {1, 2}, "t"}));
  const auto refused = from_value<Probe>(base::json::Json::parse(R"({"name":"a","count":5.0})"));
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error().failure, Failure::invalid_type);
  EXPECT_EQ(refused.error().offset, ReadError::npos);
}

TEST(ReadingEngine, ParsedValueKeepsNumberKindsAndSkipsDeepValues) {
  using base::json::Json;
  Json deep = Json::array();
  for (int i = 0; i < 100000; ++i) deep = Json::array({std::move(deep)});
  Json record = {{"name", "a"}, {"x", std::move(deep)}};
  EXPECT_TRUE(from_value<Probe>(record));

  Json floats = {{"name", "a"}, {"count", 5.0}};
  EXPECT_EQ(from_value<Probe>(floats).error().failure, Failure::invalid_type);
  EXPECT_EQ(from_value<Probe>(Json{{"name", "a"}, {"count", 4294967295u}})->count, 4294967295u);
  EXPECT_EQ(from_value<double>(Json(2.5)).value(), 2.5);
  EXPECT_EQ(from_value<double>(Json(0.1)).value(), 0.1);
  EXPECT_TRUE(std::signbit(from_value<double>(Json(-0.0)).value()));
  EXPECT_EQ(from_value<std::int64_t>(Json(INT64_MIN)).value(), INT64_MIN);
  EXPECT_EQ(from_value<std::string>(Json("\"\n\u0001é")).value(), "\"\n\u0001é");
  EXPECT_EQ(from_value<std::string>(Json(std::string("\xFF"))).error().failure, Failure::syntax);
}

TEST(ReadingEngine, FailingStreamIsRefused) {
  struct Broken final : ByteStream {
    int calls = 0;
    std::expected<std::size_t, std::string> read(std::span<char> into) override {
      if (calls++ == 0) {
        into[0] = '{';
        return 1;
      }
      return std::unexpected(std::string("connection reset"));
    }
  } broken;
  const auto result = from_reader<Probe>(broken);
  ASSERT_FALSE(result);
  EXPECT_EQ(result.error().failure, Failure::stream);
}

}  // namespace
}  // namespace model::wire
