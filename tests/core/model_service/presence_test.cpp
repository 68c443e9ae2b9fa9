// The presence and value rules particular to each record, as tables of texts with the outcome
// they must have through every front end.
#include <fmt/format.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <expected>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "../model/read_everywhere.hpp"
#include "core/model/service/class_entry.hpp"
#include "core/model/service/grant.hpp"
#include "core/model/service/local_files.hpp"
#include "core/model/service/page.hpp"
#include "core/model/service/sign_in.hpp"
#include "samples.hpp"

namespace model::service {
namespace {

using model::testing::read_split_everywhere;
using wire::Failure;
namespace s = samples;

// An outcome: read, or refused with this failure and a message holding `names`.
struct Case {
  // The text goes to the reader unchanged, so a case can hold broken JSON as easily as a wrong
  // record.
  std::string text;
  std::optional<Failure> failure;  // nothing: the text reads
  // Left out, it is empty, and an empty string is found at position 0 of any message, so such a
  // case checks only the kind of failure.
  std::string names = {};
};

// ASSERT_FALSE leaves this function, not the test that called it: a text that should be refused
// but reads ends its table there, and the test goes on with its next statement. A text that should
// read but is refused does not stop the table.
template <class T>
void check(const std::vector<Case>& cases) {
  for (const auto& c : cases) {
    const auto result = read_split_everywhere<T>(c.text);
    if (!c.failure) {
      // The part after << is evaluated only when the expectation fails, so error() is not asked of
      // a result that holds a record.
      EXPECT_TRUE(result) << c.text << " -> " << result.error().text();
      continue;
    }
    // This has to be an ASSERT: the lines below call error(), which is valid only on a result
    // without a value.
    ASSERT_FALSE(result) << "should be refused: " << c.text;
    EXPECT_EQ(result.error().failure, *c.failure) << c.text << " -> " << result.error().text();
    EXPECT_NE(result.error().message.find(c.names), std::string::npos)
        << c.text << " -> " << result.error().text();
  }
}

// Reads a text that must be accepted and hands back the record, so a test can look at its fields
// in one expression. ASSERT macros need a function returning void, so a refusal is recorded with
// EXPECT and a default T is returned; comparisons after that may fail as a consequence of the
// first failure. T must be default constructible.
template <class T>
T read_ok(const std::string& text) {
  auto result = read_split_everywhere<T>(text);
  EXPECT_TRUE(result) << text << " -> " << result.error().text();
  return result.value_or(T{});
}

// Members without braces and without `method`, so a test can close them as they are or put a
// `method` member in front.
const std::string kConfigRest =
    R"("issuer":"https://id.example","clientId":"desk","audience":"api","developmentOnly":false)";

// A missing `method` reads as empty text, while a `method` that is present must be text: null is
// refused rather than taken as missing. The value is kept as sent, so "EMAIL" stays in capitals.
TEST(SignInRecords, ConfigurationMethodIsDefaultedButNeverNull) {
  EXPECT_EQ(read_ok<Configuration>("{" + kConfigRest + "}").method, "");
  EXPECT_EQ(read_ok<Configuration>(R"({"method":"EMAIL",)" + kConfigRest + "}").method, "EMAIL");
  // The two short arrays fail differently. In ["i","c","a",true] the texts fill the first three
  // places and true lands on the fourth, which takes text, so the type is refused before the
  // length matters. In ["email","i","c","a"] the four values fit their places and only the fifth
  // is missing, so the length is refused.
  check<Configuration>({
      {R"({"method":null,)" + kConfigRest + "}", Failure::invalid_type},
      {R"({"issuer":"i","clientId":"c","audience":"a"})", Failure::missing_field,
       "`developmentOnly`"},
      {R"({"issuer":"i","clientId":"c","audience":"a","developmentOnly":"true"})",
       Failure::invalid_type},
      // The defaulted method comes first, so the array form needs all five places.
      {R"(["","i","c","a",true])", std::nullopt},
      {R"(["i","c","a",true])", Failure::invalid_type},
      {R"(["email","i","c","a"])", Failure::invalid_length, "struct Configuration with 5 elements"},
  });
  // The number is the zero-based place in the array form: with `method` at 0, the fifth place is
  // 4.
  EXPECT_EQ(Configuration::field_from_str("developmentOnly"), 4u);
  // Keys match with case, so a capital first letter makes an unknown key.
  EXPECT_EQ(Configuration::field_from_str("DevelopmentOnly"), std::nullopt);
}

// In the object form an optional member may be absent or null with the same result. In the array
// form its place must still be filled, with null if there is no value.
TEST(SignInRecords, TokenOptionalFieldsKeepTheirPlacesInTheArrayForm) {
  const auto bare = read_ok<Token>(R"({"access_token":"a","token_type":"Bearer"})");
  EXPECT_EQ(bare.expires_in, std::nullopt);
  EXPECT_EQ(bare.refresh_token, std::nullopt);
  EXPECT_EQ(read_ok<Token>(R"({"access_token":"a","token_type":"Bearer","expires_in":null,)"
                           R"("refresh_token":null})"),
            bare);
  EXPECT_EQ(bare.id_token, std::nullopt);
  EXPECT_EQ(read_ok<Token>(R"(["a","Bearer",null,null,null])"), bare);
  // Empty text is a value of its own and must not turn into "absent".
  EXPECT_EQ(
      read_ok<Token>(R"({"access_token":"a","token_type":"x","refresh_token":""})").refresh_token,
      std::optional<std::string>(""));
  // An empty optional does not compare equal to 0u, so this also proves that a zero was read as a
  // value.
  EXPECT_EQ(read_ok<Token>(R"({"access_token":"a","token_type":"x","expires_in":0})").expires_in,
            0u);
  // Arrays of two, three and four places are refused although only optional fields are left out,
  // and a sixth place is refused even when it is null. In the last case `accessToken` is an
  // unknown key and is skipped, so the refusal names the required `access_token`.
  check<Token>({
      {R"(["a","Bearer"])", Failure::invalid_length, "struct Token with 5 elements"},
      {R"(["a","Bearer",null])", Failure::invalid_length, "struct Token with 5 elements"},
      {R"(["a","Bearer",3600,"r"])", Failure::invalid_length, "struct Token with 5 elements"},
      {R"(["a","Bearer",3600,"r",null,null])", Failure::invalid_length},
      {R"({"access_token":"a","token_type":"x","expires_in":3600.5})", Failure::invalid_type},
      {R"({"access_token":"a","token_type":"x","expires_in":"3600"})", Failure::invalid_type},
      {R"({"access_token":"a","token_type":"x","refresh_token":5})", Failure::invalid_type},
      {R"({"access_token":"a","token_type":"x","id_token":5})", Failure::invalid_type},
      {R"({"access_token":"a","token_type":"x","expires_in":nul})", Failure::syntax},
      {R"({"access_token":"a"})", Failure::missing_field, "`token_type`"},
      {R"({"accessToken":"a","token_type":"x"})", Failure::missing_field, "`access_token`"},
  });
}

// The largest unsigned 64-bit number, 18446744073709551615, still reads; one more is refused
// below.
TEST(SignInRecords, IntegerFieldsTakeOnlyIntegerLiteralsInRange) {
  EXPECT_EQ(read_ok<Tokens>(R"(["a","r",18446744073709551615])").expires_in, UINT64_MAX);
  EXPECT_EQ(read_ok<Tokens>(R"(["a","r",901])"), read_ok<Tokens>(R"({"accessToken":"a",)"
                                                                 R"("refreshToken":"r",)"
                                                                 R"("expiresIn":901})"));
  // The spelling of the number counts, not just its value: 6e2 equals 600 but is not an integer
  // literal. The kind of refusal differs too: -1 is an integer out of range and gives
  // invalid_value, while -0 and a number past the 64-bit limit give invalid_type.
  check<Challenge>({
      {R"({"challenge":"c","expiresIn":600,"retryAfter":0})", std::nullopt},
      {R"({"challenge":"c","expiresIn":-1,"retryAfter":60})", Failure::invalid_value},
      {R"({"challenge":"c","expiresIn":1.5,"retryAfter":60})", Failure::invalid_type},
      {R"({"challenge":"c","expiresIn":6e2,"retryAfter":60})", Failure::invalid_type},
      {R"({"challenge":"c","expiresIn":"600","retryAfter":60})", Failure::invalid_type},
      {R"({"challenge":"c","expiresIn":600,"retryAfter":18446744073709551616})",
       Failure::invalid_type},
      {R"({"challenge":"c","expiresIn":600})", Failure::missing_field, "`retryAfter`"},
      {R"({"challenge":"c","expiresIn":-0,"retryAfter":1})", Failure::invalid_type},
  });
}

// Twenty unknown members with nested values stand between `issuer` and the endpoints, so the
// reader has to step over whole objects and arrays and still find the members after them.
TEST(SignInRecords, DiscoveryKeepsOnlyItsThreeMembers) {
  std::string text = R"({"issuer":"https://id.example/",)";
  // Doubled braces are fmt's escape for single ones: for i = 0 this adds "extra0":{"a":[0,"x"]}
  // and a comma.
  for (int i = 0; i < 20; ++i) text += fmt::format(R"("extra{}":{{"a":[{},"x"]}},)", i, i);
  text +=
      R"("authorization_endpoint":"https://id.example/a","token_endpoint":"https://id.example/t"})";
  EXPECT_EQ(read_ok<Discovery>(text).issuer, "https://id.example/");
  EXPECT_EQ(read_ok<Discovery>(text).revocation_endpoint, std::nullopt);
  EXPECT_EQ(read_ok<Discovery>(text).end_session_endpoint, std::nullopt);
  const auto both =
      read_ok<Discovery>(R"({"issuer":"i","authorization_endpoint":"a","token_endpoint":"t",)"
                         R"("revocation_endpoint":"r","end_session_endpoint":"e"})");
  EXPECT_EQ(both.revocation_endpoint, "r");
  EXPECT_EQ(both.end_session_endpoint, "e");
  // The two optional endpoints may be missing, as above, but `token_endpoint` may not.
  check<Discovery>({{R"({"issuer":"i","authorization_endpoint":"a"})", Failure::missing_field,
                     "`token_endpoint`"}});
}

// An empty list is a valid value, but a list that is missing or null is refused.
TEST(AccountRecords, ListsAreRequiredAndOneBadElementRefusesTheAccount) {
  const auto account = read_ok<Account>(
      R"({"user":{"id":"u","displayName":"d"},"memberships":[],"invitations":[]})");
  EXPECT_TRUE(account.memberships.empty());
  EXPECT_TRUE(account.invitations.empty());
  // The user is in array form inside an object account: the form is chosen anew at each nested
  // record.
  const std::string user = R"("user":["u","d"])";
  // The message names the nested record that failed, not the account: ["t2"] is one value short
  // for a Membership, and the five-value invitation is one short for a PendingInvitation. The
  // repeated `id` in the last case lies inside the user, so duplicates are looked for in nested
  // records as well.
  check<Account>({
      {"{" + user + R"(,"memberships":[]})", Failure::missing_field, "`invitations`"},
      {"{" + user + R"(,"memberships":[],"invitations":null})", Failure::invalid_type},
      {R"({"user":null,"memberships":[],"invitations":[]})", Failure::invalid_type},
      {"{" + user + R"(,"memberships":null,"invitations":[]})", Failure::invalid_type},
      {"{" + user + R"(,"memberships":[["t1","teacher"],["t2"]],"invitations":[]})",
       Failure::invalid_length, "struct Membership with 2 elements"},
      {"{" + user + R"(,"memberships":[],"invitations":[["i","t","x","y","teacher"]]})",
       Failure::invalid_length, "struct PendingInvitation with 6 elements"},
      {"{" + user +
           R"(,"memberships":[],"invitations":[{"id":"i","tenantId":"t","title":"x",)"
           R"("inviterName":"y","role":"r","expiresAt":5}]})",
       Failure::invalid_type},
      {R"({"user":{"id":"u","id":"u","displayName":"d"},"memberships":[],"invitations":[]})",
       Failure::duplicate_field, "`id`"},
  });
  // A role is plain text to the reader: "Teacher" is neither checked against a list nor changed to
  // lower case.
  const auto roles = read_ok<Account>(
      "{" + user + R"(,"memberships":[{"tenantId":"t","role":"Teacher"}],"invitations":[]})");
  EXPECT_EQ(roles.memberships.at(0).role, "Teacher");
  EXPECT_EQ(PendingInvitation::field_from_str("inviterName"), 3u);
}

TEST(AccountRecords, CourseMemberNestsItsEnrollmentInEitherForm) {
  // Both records are in array form: the enrollment fills the first place of the outer array, and
  // its version "3" is text, not a number.
  const auto member = read_ok<CourseMember>(R"([["u9","student","removed","3"],"小明",true])");
  EXPECT_EQ(member.enrollment.version, "3");
  // The same member in object form, with the keys in another order and an unknown `x` inside the
  // enrollment. Equality shows that neither affects the record read.
  EXPECT_EQ(member, read_ok<CourseMember>(s::kCourseMember.substr(0, 0) +
                                          R"({"accountAvailable":true,"displayName":"小明",)"
                                          R"("enrollment":{"version":"3","status":"removed",)"
                                          R"("role":"student","userId":"u9","x":[{}]}})"));
  // Values are not converted: 3 is not taken as text, nor 1 as true. A repeated key is refused
  // even when both values are the same.
  check<CourseMember>({
      {R"([["u9","student","active"],"n",true])", Failure::invalid_length,
       "struct Enrollment with 4 elements"},
      {R"([["u9","student","active",3],"n",true])", Failure::invalid_type},
      {R"([["u9","student","active","3"],"n",1])", Failure::invalid_type},
      {R"([["u9","student","active","3"],"n",null])", Failure::invalid_type},
      {R"({"enrollment":["u","r","s","v"],"displayName":"n"})", Failure::missing_field,
       "`accountAvailable`"},
      {R"({"enrollment":["u","r","s","v"],"displayName":"a","displayName":"a",)"
       R"("accountAvailable":true})",
       Failure::duplicate_field, "`displayName`"},
  });
}

TEST(CourseRecords, TextFieldsRefuseNumbersAndKeysMatchWithCase) {
  EXPECT_TRUE(
      read_ok<Course>(R"({"id":"c","title":"t","teacherIds":[],"status":"s","version":"3"})")
          .teacher_ids.empty());
  // `CourseId` differs from `courseId` only in case, so it is skipped as an unknown key and the
  // required field counts as missing.
  const std::string lesson_without_course_id =
      R"({"id":"l","CourseId":"c","title":"t","startsAt":"soon","endsAt":"e","timeZone":"z",)"
      R"("status":"draft","version":"3"})";
  check<Course>({
      {R"({"id":"c","title":"t","status":"s","version":"3"})", Failure::missing_field,
       "`teacherIds`"},
      {R"({"id":"c","title":"t","teacherIds":[],"status":"s","version":3})", Failure::invalid_type},
      {R"({"id":"c","title":"t","teacherIds":null,"status":"s","version":"3"})",
       Failure::invalid_type},
      {R"({"id":"c","title":"t","teacherIds":["a",1],"status":"s","version":"3"})",
       Failure::invalid_type},
  });
  check<Lesson>({
      {lesson_without_course_id, Failure::missing_field, "`courseId`"},
      {R"(["l","c","t","s","e","z","draft"])", Failure::invalid_length,
       "struct Lesson with 8 elements"},
  });
  // The two samples hold the same lesson, so the places of the array form must agree with the keys
  // of the object form.
  EXPECT_EQ(read_ok<Lesson>(s::kLessonArray), read_ok<Lesson>(s::kLesson));
  EXPECT_EQ(Course::field_from_str("teacherIds"), 2u);
}

TEST(PageRecords, CursorAndItems) {
  // A page without a cursor is the reference for the next lines: a cursor that is absent, null in
  // an object or null in an array must give an equal record.
  const auto last = read_ok<CoursePage>(R"({"items":[]})");
  EXPECT_TRUE(last.items.empty());
  EXPECT_EQ(last.next_cursor, std::nullopt);
  EXPECT_EQ(read_ok<CoursePage>(R"({"items":[],"nextCursor":null})"), last);
  EXPECT_EQ(read_ok<CoursePage>(R"([[],null])"), last);
  // An empty cursor is kept apart from no cursor at all.
  EXPECT_EQ(read_ok<CoursePage>(R"({"items":[],"nextCursor":""})").next_cursor,
            std::optional<std::string>(""));
  // `Items` is an unknown key, so its elements are never read as courses; they would be refused if
  // they were.
  EXPECT_EQ(read_ok<CoursePage>(R"({"Items":[1,{"x":null}],"items":[]})"), last);
  // One list may mix elements in object form and in array form.
  const auto two = read_ok<LessonPage>(R"({"items":[)" + s::kLesson + "," + s::kLessonArray +
                                       R"(],"nextCursor":"c2"})");
  // Stops the test before items[0] and items[1] are indexed in a list that may be too short.
  ASSERT_EQ(two.items.size(), 2u);
  EXPECT_EQ(two.items[0], two.items[1]);  // equal elements are all kept
  // The cursor is optional as a key but its place in the array is not, so [[]] has length 1 where
  // 2 is expected. The message calls the record Page, whatever the type of its items.
  check<CoursePage>({
      {R"({"nextCursor":"c"})", Failure::missing_field, "`items`"},
      {R"({"items":[],"items":[]})", Failure::duplicate_field, "`items`"},
      {R"({"items":null})", Failure::invalid_type},
      {R"([[]])", Failure::invalid_length,
       "invalid length 1, expected struct Page with 2 elements"},
      {R"([[],null,0])", Failure::invalid_length},
      {R"({"items":[)" + s::kCourse + R"(,{"id":"c2","title":"t","status":"s","version":"1"}]})",
       Failure::missing_field, "`teacherIds`"},
      {R"({"items":[],"nextCursor":5})", Failure::invalid_type},
  });
  // The second member has two values where three are needed, and it refuses the page although the
  // first member is good.
  check<CourseMemberPage>({{R"({"items":[]})", std::nullopt},
                           {R"({"items":[)" + s::kCourseMember + R"(,[["u","r","s","v"],"n"]]})",
                            Failure::invalid_length, "struct CourseMember with 3 elements"}});
  // The last place of an asset takes null but cannot be left off.
  check<AssetPage>({{R"({"items":[["a","n","pdf",null]]})", std::nullopt},
                    {R"({"items":[["a","n","pdf"]]})", Failure::invalid_length}});
}

TEST(ClassEntryRecords, QuickClassStudentIsOptionalButKeepsItsArrayPlace) {
  // The object is left open on purpose: a test adds a `student` member or just the closing brace.
  const std::string head = R"({"link":"q/abc","lesson":)" + s::kLesson;
  EXPECT_EQ(read_ok<QuickClass>(head + "}").student, std::nullopt);
  EXPECT_EQ(read_ok<QuickClass>(head + R"(,"student":null})").student, std::nullopt);
  const auto seated = read_ok<QuickClass>(head + R"(,"student":)" + s::kStudent + "}");
  // Guards the -> on the next line, which needs a student to be present.
  ASSERT_TRUE(seated.student);
  EXPECT_TRUE(seated.student->temporary);
  EXPECT_EQ(read_ok<QuickClass>(R"(["q/abc",)" + s::kLessonArray + R"(,null])").student,
            std::nullopt);
  // The student is now in array form and the lesson still in object form; the result must equal
  // the one read from objects alone.
  EXPECT_EQ(read_ok<QuickClass>(R"(["q/abc",)" + s::kLesson + R"(,["小明",true]])"), seated);
  // Optional means that the student may be absent or null, not incomplete: once an object is
  // given, its own required fields apply. With {} the refusal names `displayName`, and with
  // `displayName` present it names `temporary`. A repeated `student` is refused even when both are
  // null.
  check<QuickClass>({
      {R"(["q/abc",)" + s::kLesson + "]", Failure::invalid_length,
       "struct QuickClass with 3 elements"},
      {head + R"(,"student":{"displayName":"x"}})", Failure::missing_field, "`temporary`"},
      {head + R"(,"student":{}})", Failure::missing_field, "`displayName`"},
      {head + R"(,"student":"x"})", Failure::invalid_type, "struct Student"},
      {head + R"(,"student":null,"student":null})", Failure::duplicate_field, "`student`"},
      {R"({"link":"q","lesson":{"id":"l"}})", Failure::missing_field, "`courseId`"},
      {R"({"link":"q"})", Failure::missing_field, "`lesson`"},
  });
}

TEST(ClassEntryRecords, AboutEntryAndStage) {
  const auto about = read_ok<About>(R"(["王老师",true,false])");
  EXPECT_EQ(about.teacher_name, "王老师");
  EXPECT_TRUE(about.open);
  EXPECT_FALSE(about.taken);
  // The array form goes by place, so swapping the first two values puts true where text is
  // expected. Neither "true" nor 1 stands for a boolean.
  check<About>({
      {R"([true,"王老师",false])", Failure::invalid_type},
      {R"({"teacherName":"t","open":"true","taken":false})", Failure::invalid_type},
      {R"({"teacherName":"t","open":1,"taken":false})", Failure::invalid_type},
      {R"({"teacherName":"t","open":true})", Failure::missing_field, "`taken`"},
  });
  EXPECT_EQ(read_ok<Entry>(R"({"tenantId":"t","role":"TEACHER","lesson":)" + s::kLesson + "}").role,
            "TEACHER");
  using preparation::LessonStage;
  // The stage becomes an enumerator, while the two times stay text and may be empty or hold
  // anything.
  EXPECT_EQ(read_ok<ClassStage>(R"({"stage":"wrapup","startedAt":"","serverNow":"x"})").stage,
            LessonStage::wrapup);
  EXPECT_EQ(read_ok<ClassStage>(R"(["review","a","b"])").stage, LessonStage::review);
  // Stage names match with case, so "Teach" is as unknown as "pause", and the message lists the
  // four names accepted. A number, null or an array is the wrong type altogether, whereas an
  // object with two keys is refused for its value.
  check<ClassStage>({
      {R"({"stage":"Teach","startedAt":"a","serverNow":"b"})", Failure::unknown_variant},
      {R"({"stage":"pause","startedAt":"a","serverNow":"b"})", Failure::unknown_variant,
       "`warmup`, `review`, `teach`, `wrapup`"},
      {R"({"stage":null,"startedAt":"a","serverNow":"b"})", Failure::invalid_type},
      {R"({"stage":2,"startedAt":"a","serverNow":"b"})", Failure::invalid_type},
      {R"({"stage":["teach"],"startedAt":"a","serverNow":"b"})", Failure::invalid_type},
      {R"({"stage":{"teach":null,"review":null},"startedAt":"a","serverNow":"b"})",
       Failure::invalid_value},
      {R"({"stage":"teach","startedAt":5,"serverNow":"b"})", Failure::invalid_type},
      {R"({"stage":"teach","startedAt":"a","serverNow":1734775200})", Failure::invalid_type},
  });
}

// The keys of the entry stand at the same level as the guest's own keys, yet they are read into
// the nested `entry` field. They may come in any order and on either side of the guest's own.
TEST(ClassEntryRecords, GuestEntryReadsTheEntryKeysBesideItsOwn) {
  const std::string own = R"("accessToken":"guest-token","expiresAt":"not a time")";
  const std::string entry = R"("tenantId":"t1","role":"student","lesson":)" + s::kLesson;
  const auto guest = read_ok<GuestEntry>("{" + entry + R"(,"name":"小明",)" + own + "}");
  EXPECT_EQ(guest.access_token, "guest-token");
  EXPECT_EQ(guest.expires_at, "not a time");  // reading keeps time text as sent
  EXPECT_EQ(guest.entry.tenant_id, "t1");
  EXPECT_EQ(guest.entry.lesson, read_ok<Lesson>(s::kLesson));
  // The lesson is read from its kept value by the same rules, in either form.
  EXPECT_EQ(read_ok<GuestEntry>(R"({"lesson":)" + s::kLessonArray +
                                R"(,"role":"student","tenantId":"t1",)" + own + R"(,"name":"x"})"),
            guest);
  // An object under the key `entry` does not count: that key is unknown, so `tenantId` is still
  // missing. Duplicates are refused among the entry's keys and the guest's own alike. Unlike the
  // other records here, this one has no array form, so an array is the wrong type even with
  // plausible values.
  check<GuestEntry>({
      {"{" + own + R"(,"entry":{)" + entry + "}}", Failure::missing_field, "`tenantId`"},
      {"{" + own + "," + entry + R"(,"tenantId":"t2"})", Failure::duplicate_field, "`tenantId`"},
      {"{" + own + "," + entry + R"(,"accessToken":"again"})", Failure::duplicate_field,
       "`accessToken`"},
      {R"(["guest-token","x","t1","student",)" + s::kLesson + "]", Failure::invalid_type,
       "struct GuestEntry"},
      {"{" + own + R"(,"tenantId":"t1","role":"student","lesson":{"id":"l"}})",
       Failure::missing_field, "`courseId`"},
      {"{" + own + R"(,"tenantId":"t1","role":5,"lesson":)" + s::kLesson + "}",
       Failure::invalid_type},
      {"{" + entry + R"(,"expiresAt":"x"})", Failure::missing_field, "`accessToken`"},
  });
}

// Eleven texts without brackets, in the order of the array form, so a test can add a twelfth place
// for the relay or cut the last one off.
const std::string kGrantTexts =
    R"("trtc","s1","p1","5","1400000001","vu_1","room-1","tok","pmk","2026-12-21T10:02:00Z",)"
    R"("advanced")";
// The same eleven values as an object without its closing brace, so members can be appended.
// Taking substr(1) drops the opening brace, which lets a test put other members in front.
const std::string kGrantObject =
    R"({"provider":"trtc","classSessionId":"s1","participantId":"p1","mediaEpoch":"5",)"
    R"("appId":"1400000001","vendorUserId":"vu_1","providerRoomId":"room-1","token":"tok",)"
    R"("privateMapKey":"pmk","expiresAt":"2026-12-21T10:02:00Z","roomProtection":"advanced")";

// Unlike the optional fields of Token, the relay may be left off the end of the array: eleven
// values, or twelve with null last, both read as a grant without a relay.
TEST(GrantRecords, RelayIsOptionalAndMayBeLeftOffTheArray) {
  const auto bare = read_ok<Grant>(kGrantObject + "}");
  EXPECT_EQ(bare.relay, std::nullopt);
  EXPECT_EQ(bare.app_id, "1400000001");
  EXPECT_EQ(read_ok<Grant>(kGrantObject + R"(,"relay":null})"), bare);
  EXPECT_EQ(read_ok<Grant>("[" + kGrantTexts + "]"), bare);
  EXPECT_EQ(read_ok<Grant>("[" + kGrantTexts + ",null]"), bare);
  const auto relayed = read_ok<Grant>(kGrantObject + R"(,"relay":)" + s::kRelay + "}");
  ASSERT_TRUE(relayed.relay);
  EXPECT_EQ(relayed.relay->key, s::kKey);
  // The relay now comes first in the object, and the record must not change.
  EXPECT_EQ(read_ok<Grant>(R"({"relay":)" + s::kRelay + "," + kGrantObject.substr(1) + "}"),
            relayed);
  // Cuts from the last comma, which removes "advanced" and leaves ten texts: one fewer than the
  // required fields.
  const std::string ten = "[" + kGrantTexts.substr(0, kGrantTexts.rfind(',')) + "]";
  // Thirteen places are too many even when the last is null, and the message speaks of 12 although
  // eleven would do. The texts with a numeric `mediaEpoch` or `appId` also lack other required
  // fields, but the wrong type is met first, so it is what gets reported.
  check<Grant>({
      {ten, Failure::invalid_length, "struct Grant with 12 elements"},
      {"[" + kGrantTexts + R"(,["127.0.0.1:1","t","k"],null])", Failure::invalid_length},
      {"[" + kGrantTexts + R"(,["127.0.0.1:1","t"]])", Failure::invalid_length,
       "struct RelayFields with 3 elements"},
      {kGrantObject + R"(,"relay":{"address":"127.0.0.1:1","ticket":"t"}})", Failure::missing_field,
       "`key`"},
      {kGrantObject + R"(,"relay":null,"x":1,"relay":null})", Failure::duplicate_field, "`relay`"},
      {kGrantObject + R"(,"relay":"127.0.0.1:1"})", Failure::invalid_type, "struct RelayFields"},
      {kGrantObject + R"(,"relay":{"address":"a","ticket":"t","key":"k","key":"k"}})",
       Failure::duplicate_field, "`key`"},
      // Numbers are never text, even where the value is decimal digits.
      {R"({"mediaEpoch":5,)" + kGrantObject.substr(kGrantObject.find("\"appId\"")) + "}",
       Failure::invalid_type},
      {R"({"provider":"trtc","classSessionId":"s1","participantId":"p1","mediaEpoch":"5",)"
       R"("appId":1400000001})",
       Failure::invalid_type},
      {R"({"AppId":"1","provider":"trtc","classSessionId":"s1","participantId":"p1",)"
       R"("mediaEpoch":"5","vendorUserId":"v","providerRoomId":"r","token":"t",)"
       R"("privateMapKey":"k","expiresAt":"e","roomProtection":"p"})",
       Failure::missing_field, "`appId`"},
      {R"({"classSessionId":"s1"})", Failure::missing_field, "`provider`"},
  });
  // Keys the grant does not name are skipped, whatever they hold; an empty token reads.
  const auto extra = read_ok<Grant>(R"({"expiresIn":[1,{"a":2}],"connectionId":null,)" +
                                    kGrantObject.substr(1) + "}");
  EXPECT_EQ(extra, bare);
  // The tail of the object from `privateMapKey` on is reused, and the members cut away before it
  // are written out again after it, so the text is complete with an empty token.
  EXPECT_EQ(read_ok<Grant>(
                R"({"token":"",)" + kGrantObject.substr(kGrantObject.find("\"privateMapKey\"")) +
                R"(,"provider":"trtc","classSessionId":"s1","participantId":"p1",)"
                R"("mediaEpoch":"5","appId":"1","vendorUserId":"v","providerRoomId":"r"})")
                .token,
            "");
  // Drops `roomProtection`, the last member, together with its comma; of the two fields at the end
  // of the array form, only the relay is optional.
  const std::string no_protection =
      kGrantObject.substr(0, kGrantObject.find(R"(,"roomProtection")")) + "}";
  check<Grant>({{no_protection, Failure::missing_field, "`roomProtection`"}});
  // Eleven required fields take places 0 to 10, so the relay is at 11.
  EXPECT_EQ(Grant::field_from_str("relay"), 11u);
  EXPECT_EQ(Grant::field_from_str("appid"), std::nullopt);
}

TEST(LocalFileRecords, SavedLogin) {
  const Saved saved{{}, "urn:vizoziv:email", "", std::string(43, 'r')};
  // The text is compared byte for byte: no spaces, keys in this fixed order, and an empty client
  // written as "" rather than left out.
  EXPECT_EQ(saved.to_text(), R"({"issuer":"urn:vizoziv:email","client":"","refresh":")" +
                                 std::string(43, 'r') + R"("})");
  // White space after the record is accepted; the table below shows that a second record after it
  // is not.
  EXPECT_EQ(read_ok<Saved>(saved.to_text() + "\n"), saved);
  EXPECT_EQ(read_ok<Saved>(R"(["urn:vizoziv:email","",")" + std::string(43, 'r') + R"("])"), saved);
  // An empty client reads, as shown above, but null does not stand for it. An empty text is
  // refused as ended input, not as a syntax error.
  check<Saved>({
      {saved.to_text() + saved.to_text(), Failure::trailing_characters},
      {R"({"issuer":"i","client":null,"refresh":"r"})", Failure::invalid_type},
      {"", Failure::end_of_input},
      {R"(["i","c"])", Failure::invalid_length, "struct Saved with 3 elements"},
      {R"(["i","c","r","x"])", Failure::invalid_length},
  });
}

TEST(LocalFileRecords, KeptMenuHoldsAnyValueWithinTheNestingLimit) {
  const auto kept = read_ok<Kept>(
      R"({"user":"u1","tenant":"t1","menu":{"version":3,"items":[],"role":"teacher"}})");
  // A container sorted by key would put "items" first, so this fails if the order is lost.
  EXPECT_EQ(kept.menu.begin().key(), "version");  // members in the order of the text
  EXPECT_EQ(read_ok<Kept>(kept.to_text()), kept);
  // `menu` must be present but may hold null: the table below refuses a record without the key.
  EXPECT_EQ(read_ok<Kept>(R"(["u1","t1",null])").menu, nullptr);
  EXPECT_EQ(read_ok<Kept>(R"(["u1","t1",null])"),
            read_ok<Kept>(R"({"menu":null,"tenant":"t1","user":"u1"})"));
  // The record is one level; 126 more inside the menu are the most that may be open.
  const auto nested = [](int levels) {
    // For 2 levels the menu is [[]].
    return R"({"user":"u","tenant":"t","menu":)" + std::string(levels, '[') +
           std::string(levels, ']') + "}";
  };
  // With 126 arrays, the record's own brace makes 127 levels open at once, which still reads; the
  // next one is refused.
  check<Kept>({
      {nested(126), std::nullopt},
      {nested(127), Failure::too_deep},
      {R"({"user":"u","tenant":"t"})", Failure::missing_field, "`menu`"},
      {R"({"user":"u","tenant":"t","menu":{"items":[{"id":)", Failure::end_of_input},
      {R"({"user":"u","tenant":1,"menu":{}})", Failure::invalid_type},
  });
}

}  // namespace
}  // namespace model::service

namespace model::service {
namespace {

// A refusal names record types and keys, never a value: values may be tokens and keys.
TEST(Refusals, NeverQuoteAValue) {
  // A distinctive word that no key or type name contains, so finding it in a message can only mean
  // that input was quoted.
  const std::string secret = "s3cr3t-V4lue";
  // The secret stands in different positions: as a valid value before the fault, as the faulty
  // value itself (`expiresIn`, `stage`), inside a nested record, and as an unknown key, once
  // before broken syntax and once repeated.
  const std::vector<std::string> texts = {
      R"({"access_token":")" + secret + R"(","token_type":7})",
      R"({"accessToken":")" + secret + R"(","refreshToken":")" + secret + R"(","expiresIn":")" +
          secret + R"("})",
      R"({"stage":")" + secret + R"(","startedAt":"a","serverNow":"b"})",
      R"({"relay":{"address":")" + secret + R"(","ticket":")" + secret + R"(","key":1}})",
      R"({"issuer":")" + secret + R"(","client":")" + secret + R"(","refresh":")" + secret +
          R"(",")" + secret + R"(":[}})",
      R"({")" + secret + R"(":1,")" + secret + R"(":2})",
  };
  // The parameter is generic because each record type has its own result type. An ASSERT here
  // leaves only the lambda, so the remaining texts are still checked.
  const auto check_text = [&](const auto& result, const std::string& text) {
    ASSERT_FALSE(result) << text;
    EXPECT_EQ(result.error().text().find(secret), std::string::npos) << result.error().text();
  };
  // The record types are matched to the texts by index, so a text added or moved above needs its
  // line here changed too.
  check_text(read_split_everywhere<Token>(texts[0]), texts[0]);
  check_text(read_split_everywhere<Tokens>(texts[1]), texts[1]);
  check_text(read_split_everywhere<ClassStage>(texts[2]), texts[2]);
  check_text(read_split_everywhere<Grant>(texts[3]), texts[3]);
  check_text(read_split_everywhere<Saved>(texts[4]), texts[4]);
  check_text(read_split_everywhere<GuestEntry>(texts[5]), texts[5]);
}

}  // namespace
}  // namespace model::service

namespace model::service {
namespace {

// A body whose stream fails after `good` bytes.
class FailingBody final : public wire::ByteStream {
 public:
  // `good` must not exceed the length of the text: read() copies up to that many bytes without
  // checking the text's own size.
  FailingBody(std::string text, std::size_t good) : text_(std::move(text)), good_(good) {}
  // Hands out the bytes in small pieces, then fails at the point where the good bytes run out; it
  // does not report an ordinary end.
  std::expected<std::size_t, std::string> read(std::span<char> into) override {
    if (at_ >= good_) return std::unexpected(std::string("connection reset"));
    // At most 7 bytes per call, so a record arrives in many pieces. With 20 good bytes and enough
    // room the calls give 7, 7 and 6, and the fourth fails.
    const std::size_t n = std::min({into.size(), good_ - at_, std::size_t{7}});
    std::copy_n(text_.data() + at_, n, into.data());
    at_ += n;
    return n;
  }

 private:
  std::string text_;
  std::size_t good_;
  // Bytes handed out so far; it never passes `good_`, so the subtraction in read() cannot wrap
  // around.
  std::size_t at_ = 0;
};

TEST(StreamFailure, RefusesTheWholeRecord) {
  const std::string text = kGrantObject + R"(,"relay":)" + samples::kRelay + "}";
  // The whole text must read first; otherwise the refusals below could come from the text instead
  // of the stream.
  ASSERT_TRUE(Grant::from_slice(text));
  // The stream breaks before the first byte, just after the opening brace, halfway, and with only
  // the closing brace still to come.
  for (const std::size_t good :
       {std::size_t{0}, std::size_t{1}, text.size() / 2, text.size() - 1}) {
    FailingBody body(text, good);
    const auto result = Grant::from_reader(body);
    ASSERT_FALSE(result) << good;
    // The failure must be the stream's own and not end_of_input, so that a broken connection can
    // be told from a text that is too short.
    EXPECT_EQ(result.error().failure, wire::Failure::stream) << result.error().text();
  }
}

}  // namespace
}  // namespace model::service
