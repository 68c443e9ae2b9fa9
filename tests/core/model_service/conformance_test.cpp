// Every record declaration against the shared reading rules, through the in-memory reader and
// the stream reader split at every byte: object and array forms agree, array forms have exact
// lengths, the first missing key in declaration order is named, a repeated key is refused (after
// a null too), unknown keys are skipped however deep, null only where the field allows it.
#include <fmt/format.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>

#include <functional>
#include <string>
#include <vector>

#include "../model/read_everywhere.hpp"
#include "core/model/service/class_entry.hpp"
#include "core/model/service/grant.hpp"
#include "core/model/service/homework.hpp"
#include "core/model/service/literacy_marks.hpp"
#include "core/model/service/local_files.hpp"
#include "core/model/service/page.hpp"
#include "core/model/service/preparation.hpp"
#include "core/model/service/profile.hpp"
#include "core/model/service/roster.hpp"
#include "core/model/service/sign_in.hpp"
#include "samples.hpp"

namespace model::service {
namespace {

using model::testing::read_split_everywhere;
using wire::Failure;
using wire::Presence;
namespace s = samples;

struct Declaration {
  std::string name;
  // The presence of each field as the record's description gives it: R required, o optional,
  // t optional and may be left off the array's end, d defaulted.
  std::string presence;
  const wire::Schema* schema = nullptr;
  // One valid JSON text per key: the record's fields in declaration order, then any keys it
  // embeds from another record.
  std::vector<std::string> values;
  std::vector<std::string> null_accepted;  // required keys whose form takes null (a JSON value)
  // The record whose keys stand embedded at this one's level, for their presence; without it
  // every embedded key counts as required.
  const wire::Schema* embedded_schema = nullptr;
  std::function<std::optional<wire::ReadError>(const std::string&)> error;
  std::function<bool(const std::string&, const std::string&)> same;
};

template <class T>
Declaration declare(std::string name, std::string presence, std::vector<std::string> values,
                    std::vector<std::string> null_accepted = {}) {
  Declaration d;
  d.name = std::move(name);
  d.presence = std::move(presence);
  d.schema = &T::schema();
  d.values = std::move(values);
  d.null_accepted = std::move(null_accepted);
  d.error = [](const std::string& text) -> std::optional<wire::ReadError> {
    auto result = read_split_everywhere<T>(text);
    if (result) return std::nullopt;
    return result.error();
  };
  d.same = [](const std::string& a, const std::string& b) {
    auto x = read_split_everywhere<T>(a);
    auto y = read_split_everywhere<T>(b);
    return x && y && *x == *y;
  };
  return d;
}

template <class T, class Embedded>
Declaration declare_embedding(std::string name, std::string presence,
                              std::vector<std::string> values) {
  Declaration d = declare<T>(std::move(name), std::move(presence), std::move(values));
  d.embedded_schema = &Embedded::schema();
  return d;
}

// Samples of the study records, valid in every place they stand.
const std::string kCounts = "[10,2,3,1,0,40]";
const std::string kLiteracy = R"(["b1","常用字",56,20,)" + kCounts + R"(,-3,2])";
const std::string kCourse = R"({"id":"c1","title":"HSK 1","teachers":[["u1","王老师"]]})";
const std::string kReview =
    R"([5,"好",{"displayName":"王老师"},7,[1,"a",null,{"x":[true]}],[["山",true],{"correct":false}]])";
const std::string kSubmission = R"(["cards",12000,1700000000001,)" + kReview + "]";
const std::string kHomework =
    R"(["h1","c1","l1","read","读一读","",["山"],null,0,["u1","王老师"],"open",null,null,null,null])";
const std::string kHeldClass =
    R"(["l1","c1","第一课","s1",1700000000000,1700002700000,true,[["r1",1,2,null]]])";
const std::string kItem =
    R"({"id":"i1","label":"课件","source":{"kind":"upload","assetId":"a","uploadId":"u"}})";

std::vector<Declaration> declarations() {
  const std::string relay_array = R"(["[::1]:47001",")" + s::kTicket + R"(",")" + s::kKey + R"("])";
  return {
      declare<Configuration>(
          "Configuration", "dRRRR",
          {R"("email")", R"("https://id.example/")", R"("desk")", R"("api")", "false"}),
      declare<Discovery>("Discovery", "RRRooo",
                         {R"("https://id.example")", R"("https://id.example/authorize")",
                          R"("https://id.example/token")", R"("https://id.example/revoke")",
                          R"("https://id.example/session/end")", R"(["openid","offline_access"])"}),
      declare<Token>("Token", "RRooo", {R"("at")", R"("Bearer")", "3600", R"("rt")", R"("h.c.s")"}),
      declare<Tokens>("Tokens", "RRR", {R"("a")", R"("r")", "900"}),
      declare<Challenge>("Challenge", "RRR", {R"("c")", "600", "60"}),
      declare<User>("User", "RR", {R"("u1")", R"("王老师")"}),
      declare<Membership>("Membership", "RR", {R"("t1")", R"("owner")"}),
      declare<PendingInvitation>("PendingInvitation", "RRRRRR",
                                 {R"("i1")", R"("t1")", R"("佩露工作室")", R"("李")",
                                  R"("teacher")", R"("2026-12-31T12:00:00+08:00")"}),
      declare<Account>(
          "Account", "RRR",
          {R"(["u1","王老师"])", R"([{"tenantId":"t1","role":"teacher"},["t2","student"]])",
           R"([["i1","t3","x","y","teacher","z"]])"}),
      declare<Enrollment>("Enrollment", "RRRR",
                          {R"("u9")", R"("student")", R"("removed")", R"("2")"}),
      declare<CourseMember>("CourseMember", "RRR",
                            {R"(["u9","student","active","2"])", R"("小明")", "false"}),
      declare<Person>("Person", "RR", {R"("u1")", R"("王老师")"}),
      declare<Course>("Course", "RRRRR",
                      {R"("c1")", R"("HSK 1")", R"(["u1"])", R"("archived")", R"("7")"}),
      declare<Lesson>(
          "Lesson", "RRRRRRRR",
          {R"("l1")", R"("c1")", R"("t")", R"("s")", R"("e")", R"("UTC")", R"("draft")", R"("3")"}),
      declare<CoursePage>("Page of Course", "Ro", {"[" + s::kCourse + "]", R"("next")"}),
      declare<LessonPage>("Page of Lesson", "Ro",
                          {"[" + s::kLesson + "," + s::kLessonArray + "]", R"("")"}),
      declare<CourseMemberPage>("Page of CourseMember", "Ro",
                                {"[" + s::kCourseMember + "]", R"("n")"}),
      declare<AssetPage>("Page of Asset", "Ro", {"[" + s::kAsset + "]", R"("n2")"}),
      declare<Student>("Student", "RR", {R"("小明")", "true"}),
      declare<QuickClass>("QuickClass", "RRo",
                          {R"("https://peluclass.example/q/abc")", s::kLesson, s::kStudent}),
      declare<About>("About", "RRR", {R"("王老师")", "true", "false"}),
      declare<Entry>("Entry", "RRR", {R"("t1")", R"("Teacher")", s::kLessonArray}),
      declare<GuestEntry>(
          "GuestEntry", "RR",
          {R"("guest-token")", R"("2026-12-21T11:00:00Z")", R"("t1")", R"("student")", s::kLesson}),
      declare<ClassStage>(
          "ClassStage", "RRR",
          {R"({"teach":null})", R"("2026-12-21T10:05:00Z")", R"("2026-12-21T10:06:00Z")"}),
      declare<RelayFields>("RelayFields", "RRR",
                           {R"("127.0.0.1:47001")", '"' + s::kTicket + '"', '"' + s::kKey + '"'}),
      declare<Grant>("Grant", "RRRRRRRRRRRt",
                     {R"("trtc")", R"("s1")", R"("p1")", R"("5")", R"("1400000001")", R"("vu_1")",
                      R"("room-1")", R"("tok")", R"("pmk")", R"("2026-12-21T10:02:00Z")",
                      R"("advanced")", relay_array}),
      declare<Saved>("Saved", "RRR", {R"("urn:vizoziv:email")", R"("")", R"("refresh")"}),
      declare<Kept>("Kept", "RRR",
                    {R"("u1")", R"("t1")", R"({"items":[],"version":3,"role":"teacher"})"},
                    {"menu"}),
      declare<study::Counts>("Counts", "RRRRRR", {"10", "2", "3", "1", "0", "40"}),
      declare<study::Literacy>("Literacy", "dRRRRRR",
                               {R"("b1")", R"("常用字")", "56", "20", kCounts, "-3", "2"}),
      declare<study::Char>("Char", "RR", {R"("好")", R"("lost")"}),
      declare<study::LiteracyTest>("LiteracyTest", "RRdRR",
                                   {R"("t1")", "1700000000000", R"("app")", "20", "17"}),
      declare_embedding<study::LiteracyDetail, study::Literacy>(
          "LiteracyDetail", "RRRd",
          {"900", R"([["好","stable"]])", R"(["山"])", R"([["t1",1,"app",2,1]])", R"("b1")",
           R"("常用字")", "56", "20", kCounts, "-3", "2"}),
      declare<Week>("Week", "RRR", {"3", "10", "2"}),
      declare<StudyCourse>("StudyCourse", "RRR",
                           {R"("c1")", R"("HSK 1")", R"([{"userId":"u1","displayName":"王"}])"}),
      declare<NextLesson>("NextLesson", "RRR", {R"("l1")", R"("第二课")", "1700000000000"}),
      declare<LastClass>("LastClass", "RR", {"-1", "false"}),
      declare<HomeworkCounts>("HomeworkCounts", "RRRRR", {"1", "2", "0", "4294967295", "3"}),
      declare<RosterStudent>(
          "RosterStudent", "RRRooRRo",
          {R"("u9")", R"("小明")", "[" + kCourse + "]", R"(["l2","第二课",1700000000000])",
           "[1699000000000,true]", "[1,2,0,3,1]", "-1", kLiteracy}),
      declare<Roster>(
          "Roster", "RRR",
          {"1700000000000", "[3,10,2]", R"([["u9","小明",[],null,null,[0,0,0,0,0],5,null]])"}),
      declare<Recording>("Recording", "RRRo",
                         {R"("r1")", "1", "2", R"("https://media.example/r1.mp4")"}),
      declare<HeldClass>("HeldClass", "RdRRRoRR",
                         {R"("l1")", R"("c1")", R"("第一课")", R"("s1")", "1700000000000",
                          "1700002700000", "true", R"([["r1",1,2,null]])"}),
      declare<Plan>("Plan", "tdt", {R"("2026-09-01")", R"(["口语"])", R"("HSK 2")"}),
      declare<TimelineEntry>("TimelineEntry", "dddt",
                             {R"("2026-09-01")", R"("start")", R"("开课")", R"("第一次课")"}),
      declare<Book>("Book", "dtdttt",
                    {R"("轻松学中文")", R"("第一册")", R"("current")", "12", "3", R"("好")"}),
      declare<Package>("Package", "dddd", {"20", R"("2026-09")", "5", "15"}),
      declare<StudentFile>(
          "StudentFile", "tttddttttddtt",
          {R"("Amy")", R"("2018-03-04")", R"("DE")", R"(["画画"])", R"("paused")", R"("假期")",
           R"("2026-09-01")", R"("A1")", "{}", R"([{"title":"开课"}])", R"([["书"]])",
           R"({"left":3})", "1700000000000"}),
      declare<Profile>("Profile", "RRRRRot",
                       {R"(["u9","小明"])", "[" + kCourse + "]", "[" + kHeldClass + "]",
                        "[" + kHomework + "]", "7", "null", "{}"}),
      declare<Reviewer>("Reviewer", "t", {R"("王老师")"}),
      declare<ReviewMark>("ReviewMark", "dR", {R"("山")", "true"}),
      declare<Review>(
          "Review", "RoddRR",
          {"255", R"("好")", "[]", "7", R"([1,"a",null,{"x":[true]}])", R"([["山",true]])"}),
      declare<Submission>("Submission", "RRoo", {R"("album")", "12000", "1700000000001", kReview}),
      declare<Example>("Example", "R", {"60000"}),
      declare<WorkReview>("WorkReview", "Rodd", {"3", R"("棒")", R"({"displayName":null})", "9"}),
      declare<Work>("Work", "oRo", {"1700000000002", "4294967295", "[3,null]"}),
      declare<Homework>(
          "Homework", "RtoRRdRoddRotto",
          {R"("h1")", R"("c1")", R"("l1")", R"("interactive")", R"("读一读")", R"("大声读")",
           R"(["山","水"])", "1700000000000", "5", R"(["u1","王老师"])", R"("returned")",
           kSubmission, "[60000]", R"("p1")", R"([null,3,[3,null]])"}),
      declare<Preparation>(
          "Preparation", "RRRdR",
          {R"("p1")", R"("第一课")", R"("7")", R"([["teach",10,null]])", "[" + kItem + "]"}),
      declare<Summary>("Summary", "RRRRd",
                       {R"("p1")", R"("第一课")", R"("7")", "18446744073709551615",
                        R"("2026-12-01T00:00:00Z")"}),
      declare<Size>("Size", "RR", {"1920", "1080.5"}),
      declare<Deck>("Deck", "R", {"[16,9]"}),
      declare<Mark>("Mark", "RRRRRRR",
                    {"1", R"("𠀀")", "true", "600000", "99", "false", "1700000000500"}),
      declare<Pending>("Pending", "RRRRR",
                       {R"("t1")", R"("u9")", "1700000000000", "false",
                        R"([1,"山",true,1200,1,false,1700000000500])"}),
  };
}

// The keys of a declaration in its value order, with their presence; embedded keys count as
// required (the embedded record requires each of them).
struct Key {
  std::string_view name;
  Presence presence;
};
std::vector<Key> keys_of(const wire::Schema& schema, const wire::Schema* embedded_schema) {
  std::vector<Key> keys;
  for (const auto& field : schema.fields) keys.push_back({field.key, field.presence});
  if (schema.embedded != nullptr) {
    for (const auto& key : schema.embedded->keys) {
      Presence presence = Presence::required;
      if (embedded_schema != nullptr) {
        for (const auto& field : embedded_schema->fields) {
          if (field.key == key) presence = field.presence;
        }
      }
      keys.push_back({key, presence});
    }
  }
  return keys;
}

std::string key_text(std::string_view key) {
  return '"' + std::string(key) + '"';
}

struct Member {
  std::string key;
  std::string value;
};
std::string object_text(const std::vector<Member>& members) {
  std::string text = "{";
  for (const auto& m : members) {
    if (text.size() > 1) text += ",";
    text += key_text(m.key) + ":" + m.value;
  }
  return text + "}";
}
std::string array_text(const std::vector<std::string>& values, std::size_t count) {
  std::string text = "[";
  for (std::size_t i = 0; i < count; ++i) {
    if (i > 0) text += ",";
    text += i < values.size() ? values[i] : std::string("\"surplus\"");
  }
  return text + "]";
}

char presence_letter(Presence p) {
  switch (p) {
    case Presence::required:
      return 'R';
    case Presence::optional:
      return 'o';
    case Presence::optional_trailing:
      return 't';
    case Presence::defaulted:
      return 'd';
  }
  return '?';
}

bool can_be_left_off(Presence p) {
  return p == Presence::defaulted || p == Presence::optional_trailing;
}
bool is_optional(Presence p) {
  return p == Presence::optional || p == Presence::optional_trailing;
}

class Conformance : public ::testing::TestWithParam<std::size_t> {
 protected:
  void SetUp() override {
    d_ = declarations().at(GetParam());
    keys_ = keys_of(*d_.schema, d_.embedded_schema);
    std::string declared;
    for (const auto& field : d_.schema->fields) declared.push_back(presence_letter(field.presence));
    ASSERT_EQ(declared, d_.presence) << d_.name << ": declared presence";
    ASSERT_EQ(keys_.size(), d_.values.size()) << d_.name << ": one value per key";
    for (std::size_t i = 0; i < keys_.size(); ++i) {
      members_.push_back({std::string(keys_[i].name), d_.values[i]});
    }
    whole_ = object_text(members_);
  }
  void expect_error(const std::string& text, Failure failure, std::string_view message) {
    const auto error = d_.error(text);
    ASSERT_TRUE(error) << d_.name << " read: " << text;
    EXPECT_EQ(error->failure, failure) << d_.name << ": " << text << " -> " << error->text();
    if (!message.empty()) {
      EXPECT_NE(error->message.find(message), std::string::npos)
          << d_.name << ": " << error->text() << " should name " << message;
    }
  }

  Declaration d_;
  std::vector<Key> keys_;
  std::vector<Member> members_;
  std::string whole_;
};

TEST_P(Conformance, ObjectAndArrayFormsGiveEqualRecords) {
  const auto error = d_.error(whole_);
  ASSERT_FALSE(error) << d_.name << ": " << error->text();
  auto reversed = members_;
  std::reverse(reversed.begin(), reversed.end());
  EXPECT_TRUE(d_.same(whole_, object_text(reversed))) << d_.name;
  EXPECT_TRUE(d_.same(whole_, " \t\r\n" + whole_ + " \n")) << d_.name;
  if (d_.schema->object_only) {
    // A record with embedded keys has no array form, even with every value in order.
    expect_error(array_text(d_.values, d_.values.size()), Failure::invalid_type, d_.schema->name);
  } else {
    EXPECT_TRUE(d_.same(whole_, array_text(d_.values, d_.values.size()))) << d_.name;
  }
}

TEST_P(Conformance, ArrayFormHasExactLength) {
  if (d_.schema->object_only) GTEST_SKIP() << "object form only";
  const std::string expected = wire::array_text(*d_.schema);
  const std::size_t n = d_.values.size();
  for (std::size_t count = 0; count < n; ++count) {
    bool may_end = true;
    for (std::size_t i = count; i < n; ++i) may_end = may_end && can_be_left_off(keys_[i].presence);
    const std::string text = array_text(d_.values, count);
    if (may_end) {
      EXPECT_FALSE(d_.error(text)) << d_.name << ": " << text;
    } else {
      expect_error(text, Failure::invalid_length, expected);
    }
  }
  expect_error(array_text(d_.values, n + 1), Failure::invalid_length, expected);
}

TEST_P(Conformance, FirstMissingKeyInDeclarationOrderIsNamed) {
  std::optional<std::string_view> first_required;
  for (std::size_t i = 0; i < keys_.size(); ++i) {
    auto without = members_;
    without.erase(without.begin() + static_cast<std::ptrdiff_t>(i));
    const std::string text = object_text(without);
    if (keys_[i].presence == Presence::required) {
      if (!first_required) first_required = keys_[i].name;
      expect_error(text, Failure::missing_field, fmt::format("missing field `{}`", keys_[i].name));
    } else {
      EXPECT_FALSE(d_.error(text)) << d_.name << ": " << text;
    }
  }
  if (first_required) {
    expect_error("{}", Failure::missing_field, fmt::format("missing field `{}`", *first_required));
    // With everything absent but the last key, the first absent required key is still named.
    if (members_.back().key != *first_required) {
      expect_error(object_text({members_.back()}), Failure::missing_field,
                   fmt::format("missing field `{}`", *first_required));
    }
  } else {
    EXPECT_FALSE(d_.error("{}"));
  }
}

TEST_P(Conformance, RepeatedKeyIsRefusedEvenAfterNull) {
  for (std::size_t i = 0; i < keys_.size(); ++i) {
    auto doubled = members_;
    const bool null_first = is_optional(keys_[i].presence);
    doubled.insert(doubled.begin(), {members_[i].key, null_first ? "null" : members_[i].value});
    expect_error(object_text(doubled), Failure::duplicate_field,
                 fmt::format("duplicate field `{}`", keys_[i].name));
  }
}

TEST_P(Conformance, NullOnlyWhereTheFieldAllowsIt) {
  for (std::size_t i = 0; i < keys_.size(); ++i) {
    auto nulled = members_;
    nulled[i].value = "null";
    const std::string text = object_text(nulled);
    const bool accepted = is_optional(keys_[i].presence) ||
                          std::find(d_.null_accepted.begin(), d_.null_accepted.end(),
                                    keys_[i].name) != d_.null_accepted.end();
    if (accepted) {
      EXPECT_FALSE(d_.error(text)) << d_.name << ": " << text;
    } else {
      expect_error(text, Failure::invalid_type, "");
    }
  }
  expect_error("null", Failure::invalid_type, d_.schema->name);
  expect_error(R"("text")", Failure::invalid_type, d_.schema->name);
  expect_error("", Failure::end_of_input, "");
}

TEST_P(Conformance, UnknownKeysAreSkippedAtAnyDepth) {
  const std::string deep = R"({"a":[1,2.5e3,{"b":[null,true,"\u00e9\"]"]}],"c":{"d":{}}})";
  std::string nested(300, '[');
  nested += std::string(300, ']');
  for (const auto& value : {deep, nested, std::string("null")}) {
    auto with = members_;
    with.insert(with.begin(), {"unknownKey", value});
    with.insert(with.begin() + static_cast<std::ptrdiff_t>(with.size() / 2), {"unknownKey", value});
    with.push_back({"zz", value});
    EXPECT_TRUE(d_.same(whole_, object_text(with))) << d_.name << " with " << value;
  }
  // Keys match with their case: a key in other letter case is unknown, and the field absent.
  auto recased = members_;
  recased.push_back(members_.front());
  recased.back().key[0] = static_cast<char>(std::toupper(recased.back().key[0]));
  EXPECT_TRUE(d_.same(whole_, object_text(recased))) << d_.name;
  recased.erase(recased.begin());
  if (keys_.front().presence == Presence::required) {
    expect_error(object_text(recased), Failure::missing_field, std::string(keys_.front().name));
  }
}

TEST_P(Conformance, OnlyWhiteSpaceMayFollow) {
  expect_error(whole_ + " x", Failure::trailing_characters, "");
  expect_error(whole_ + whole_, Failure::trailing_characters, "");
  // A byte-order mark is not white space.
  EXPECT_TRUE(d_.error("\xEF\xBB\xBF" + whole_)) << d_.name;
  expect_error(whole_.substr(0, whole_.size() - 1), Failure::end_of_input, "");
}

INSTANTIATE_TEST_SUITE_P(EveryRecord, Conformance,
                         ::testing::Range<std::size_t>(0, declarations().size()),
                         [](const ::testing::TestParamInfo<std::size_t>& param) {
                           std::string name = declarations().at(param.param).name;
                           std::erase(name, ' ');
                           return name;
                         });

}  // namespace
}  // namespace model::service
