/*
 * Checks the JSON classroom document and the functions that build, read and change it. Most
 * results are compared as dumped text, so the order of members and the way numbers are written
 * count as much as the values. A snapshot goes through from_snapshot into a Document, whose
 * value() is the JSON that the readers take; Edit, commit_scene and the list functions change such
 * JSON in place. The tests share no state, and each builds its input from literal text with J.
 */
#include "core/realtime/document/document.hpp"

#include <gtest/gtest.h>

#include "classroom_fixture.hpp"
#include "core/realtime/document/edit.hpp"
#include "core/realtime/document/points.hpp"
#include "core/realtime/document/queries.hpp"

namespace {

using test::J;
using namespace realtime::document;

// The room is taken from the session's id, and both counters start as the text "0", not as a
// number. Comparing the whole dump pins the member order as well, so adding or moving a member has
// to be matched here.
TEST(DocumentSnapshot, BuildsTheFirstDocumentInItsMemberOrder) {
  const Document doc =
      from_snapshot(J(R"({"session": {"id": "s-1", "status": "live"}, "participants": []})"));
  EXPECT_EQ(base::json::dump(doc.value()),
            R"({"room":"s-1","sequence":"0","session":{"id":"s-1","status":"live"},)"
            R"("participants":[],"hands":[],"rewards":[],"messages":[],)"
            R"("scene":{"revision":"0","materials":[],"liveVideos":[],"ink":[],"texts":[]},)"
            R"("inkContent":{},"removed":{},"receipts":{},"receiptOrder":[]})");
}

// A snapshot that is no object, or whose session is no object, still gives a document: the room
// becomes null and the sequence is "0" as usual.
TEST(DocumentSnapshot, MissingMembersAreCopiedAsNull) {
  for (const char* snapshot : {R"({"participants": []})", "null", "[1, 2]", R"({"session": 5})"}) {
    const Document doc = from_snapshot(J(snapshot));
    EXPECT_TRUE(doc.value().at("room").is_null()) << snapshot;
    EXPECT_EQ(doc.value().at("sequence"), "0");
  }
  EXPECT_TRUE(from_snapshot(J("{}")).value().at("session").is_null());
  EXPECT_TRUE(from_snapshot(J("{}")).value().at("participants").is_null());
}

// A counter is text made of digits with an optional leading plus; leading zeros are allowed. The
// JSON number 17, a sign alone or a fraction reads as 0. The largest value is 2^64 - 1, and one
// more gives 0 instead of wrapping or stopping at the maximum.
TEST(DocumentSequence, ReadsDecimalTextOnly) {
  struct Case {
    const char* value;
    std::uint64_t expected;
  };
  for (const Case& c :
       std::initializer_list<Case>{{R"("17")", 17},
                                   {R"("+17")", 17},
                                   {R"("017")", 17},
                                   {R"("-1")", 0},
                                   {R"("+")", 0},
                                   {R"("1.0")", 0},
                                   {R"("")", 0},
                                   {"17", 0},
                                   {R"("18446744073709551616")", 0},
                                   {R"("18446744073709551615")", 18446744073709551615ull},
                                   {"null", 0}}) {
    // The same table runs through sequence and counter_or_zero, so the two cannot drift apart in
    // what they accept.
    Json doc = Json::object();
    doc["sequence"] = J(c.value);
    EXPECT_EQ(sequence(doc), c.expected) << c.value;
    EXPECT_EQ(base::json::counter_or_zero(J(c.value)), c.expected) << c.value;
  }
  EXPECT_EQ(sequence(Json::object()), 0u);
}

// The record whose id is the number 5 comes first but is passed over, and the search goes on to
// the one whose id is the text "5". When participants is not a list, nothing is found.
TEST(DocumentParticipant, MatchesTextIdsOnly) {
  const Json doc = J(R"({"participants": [{"id": 5, "role": "a"}, {"id": "5", "role": "b"}]})");
  ASSERT_NE(participant(doc, "5"), nullptr);
  EXPECT_EQ(participant(doc, "5")->at("role"), "b");
  EXPECT_EQ(participant(J(R"({"participants": [{"id": 5}]})"), "5"), nullptr);
  EXPECT_EQ(participant(J(R"({"participants": {"id": "5"}})"), "5"), nullptr);
}

TEST(DocumentReceiptTimes, AddsFiveMembersToACopyOfTheScene) {
  Json doc = from_snapshot(J(R"({"session": {"id": "s"}, "participants": []})")).value();
  // Of these three entries just the first contributes to _removedPictures: "b" names no
  // participant, and the participantId of "c" is a number.
  doc["removed"] = J(R"({"a": {"id": "a", "participantId": "p-1"}, "b": {"id": "b"},
                         "c": {"participantId": 5}})");
  const std::string before = base::json::dump(doc);
  const Json scene = add_receipt_times(doc, base::ManualClock(1709287200123));
  EXPECT_EQ(base::json::dump(doc), before);
  EXPECT_EQ(
      base::json::dump(scene),
      R"({"revision":"0","materials":[],"liveVideos":[],"ink":[],"texts":[],)"
      R"("serverTime":"2024-03-01T10:00:00.123+00:00","_serverAtReceiptMs":1709287200123,)"
      R"("_receiptTimeMs":1709287200123,"_serverUncertaintyMs":500,"_removedPictures":["p-1"]})");
  // With no milliseconds left over, the time is written without a fraction, where 123 ms above
  // gave ".123".
  EXPECT_EQ(add_receipt_times(doc, base::ManualClock(1709287200000)).at("serverTime"),
            "2024-03-01T10:00:00+00:00");
  // Without a given clock the real time is used. The two members must still be equal, which two
  // separate readings of the clock could break now and then.
  const Json now = add_receipt_times(doc);
  EXPECT_EQ(now.at("_serverAtReceiptMs"), now.at("_receiptTimeMs"));
}

// text_size must agree with dump to the byte, because Edit reports length changes without writing
// the document. For example, {"n": [1, 2.5]} is written without spaces as 13 bytes. The values
// cover escapes, number formats, integer limits and nesting, where a count most easily goes
// astray.
TEST(DocumentEdit, CountedTextLengthIsTheWrittenLength) {
  // Neither string is valid UTF-8: 0xff never occurs in it, and 0xc3 needs a continuation byte,
  // which 0x28 is not. The count must match what dump writes for such bytes, in a key as in a
  // value.
  Json odd = Json::object();
  odd["bad\xff"] = std::string("\xc3\x28 tail");
  for (const Json& value :
       {J(R"({"a": [1, -2, 3.25, 1e300, 0.1, null, true, false, "x\"\u0001\u00e9"]})"),
        J("12345678901234567890"),
        J(R"("中文")"),
        J("[]"),
        J("{}"),
        odd,
        base::json::f32_value(0.1f),
        Json(-0.0),
        J("1e-7"),
        J(R"("")"),
        J(R"("plain text")"),
        J(R"("tab\there")"),
        J(R"("\u007f~ ")"),
        J("0"),
        J("-9223372036854775808"),
        J("18446744073709551615"),
        J(R"([[], {}, [[0]], {"a": {"b": [-1, "c"]}}])"),
        J(R"({"k\"q": 1, "é": 2})"),
        J(R"({"n": [1, 2.5]})"),
        Json(std::int64_t{-10}),
        Json(std::uint64_t{10}),
        Json(std::int64_t{9})}) {
    EXPECT_EQ(Edit::text_size(value), base::json::dump(value).size()) << base::json::dump(value);
  }
}

TEST(DocumentEdit, UndoRestoresOrderAndLength) {
  Json document = J(R"({"a": 1, "b": {"x": [1, 2, 3]}, "c": "z", "d": null})");
  const std::string before = base::json::dump(document);
  Edit tx(document);
  tx.set(document, "e", J("[5]"));
  tx.set(document, "a", J(R"({"deep": true})"));
  tx.remove(document, "b");
  // The null in "d" becomes a list here. The reference is last used before "c" is removed, since
  // changing the document's members may move the value it refers to.
  Json& list = tx.list_member(document, "d");
  tx.push(list, 1);
  tx.push(list, 2);
  tx.erase(list, 0);
  tx.replace(list, 0, "two");
  tx.remove(document, "c");
  tx.set(tx.object_member(document, "f"), "g", 1);
  // The steps take the text from 42 bytes to 51, so the change is +9. The sizes are cast to signed
  // because a change can also be negative.
  EXPECT_EQ(static_cast<std::int64_t>(base::json::dump(document).size()),
            static_cast<std::int64_t>(before.size()) + tx.text_size_change());
  tx.undo();
  // Comparing text also catches a member that undo brings back with the right value but in another
  // place.
  EXPECT_EQ(base::json::dump(document), before);
}

// The old sequence is a number and the old revision null; both become the same text, and the other
// members keep their place.
TEST(DocumentCommit, SceneCommitReplacesBothValues) {
  Json doc = J(R"({"sequence": 5, "scene": {"revision": null, "ink": []}})");
  commit_scene(doc, "6");
  EXPECT_EQ(base::json::dump(doc), R"({"sequence":"6","scene":{"revision":"6","ink":[]}})");
}

// Taking "b" out of a, b, c, d puts "d" in its slot, which gives a, d, c. "c" is then last itself,
// so taking it moves nothing. An absent key gives an empty result.
TEST(DocumentKeys, RemoveKeyMovesTheLastMemberIntoItsPlace) {
  Json object = J(R"({"a": 1, "b": 2, "c": 3, "d": 4})");
  EXPECT_EQ(base::json::take_member(object, "b"), Json(2));
  EXPECT_EQ(base::json::dump(object), R"({"a":1,"d":4,"c":3})");
  EXPECT_FALSE(base::json::take_member(object, "x").has_value());
  EXPECT_EQ(base::json::take_member(object, "c"), Json(3));
  EXPECT_EQ(base::json::dump(object), R"({"a":1,"d":4})");
}

TEST(DocumentLists, RemoveAndUpsertKeepTheOrderOfTheOthers) {
  Json list = J(R"([{"id": "a"}, {"id": "b"}, {"id": 5}, {"id": "b"}, {}])");
  // Both records with the id "b" go, not just the first, and the rest close up in order.
  remove_by_id(list, "b");
  EXPECT_EQ(base::json::dump(list), R"([{"id":"a"},{"id":5},{}])");
  // A null id matches the record that has no id at all, so {} is removed along with 5.
  remove_by_ids(list, {Json(5), Json()});
  EXPECT_EQ(base::json::dump(list), R"([{"id":"a"}])");

  Json rows = J(R"([{"id": "a"}, {"id": "b", "v": 1}])");
  upsert(rows, J(R"({"id": "b", "v": 2})"), "id");
  EXPECT_EQ(base::json::dump(rows), R"([{"id":"a"},{"id":"b","v":2}])");
  // A value that is not a list is replaced by a new list holding just the given record.
  Json not_a_list = "x";
  upsert(not_a_list, J(R"({"id": "b", "v": 2})"), "id");
  EXPECT_EQ(base::json::dump(not_a_list), R"([{"id":"b","v":2}])");
}

TEST(DocumentPoints, ReadRoundsToFloatsAndStopsAtABadEntry) {
  // Starts as true so that the check below proves that read_points clears the flag itself.
  bool invalid = true;
  auto points = read_points(J(R"([{"x": 0.1, "y": 2}, {"x": 1, "y": 1}])"), invalid);
  EXPECT_FALSE(invalid);
  ASSERT_EQ(points.size(), 2u);
  EXPECT_EQ(points[0].first, static_cast<double>(0.1f));
  // Reading ends at the entry without y: the point before it is kept, and the good one after it is
  // not read.
  points = read_points(J(R"([{"x": 1, "y": 1}, {"x": 1}, {"x": 2, "y": 2}])"), invalid);
  EXPECT_TRUE(invalid);
  EXPECT_EQ(points.size(), 1u);
  EXPECT_TRUE(read_points(J("[]"), invalid).empty());
  EXPECT_FALSE(invalid);
  EXPECT_EQ(base::json::dump(points_to_json({{0.1f, 2.0f}})),
            R"([{"x":0.10000000149011612,"y":2.0}])");
}

TEST(DocumentQueries, SmallQuestionsOfRecords) {
  // The first time of the pair is the later one. 2.5009 seconds is cut to 2500 ms, not rounded up;
  // a negative span, unreadable text or no pair gives 0. Offsets are applied: 18:00:01+08:00 is
  // 10:00:01Z, hence 1000.
  EXPECT_EQ(elapsed_millis(std::make_pair("2024-03-01T10:00:02.5009Z", "2024-03-01T10:00:00Z")),
            2500u);
  EXPECT_EQ(elapsed_millis(std::make_pair("2024-03-01T10:00:00Z", "2024-03-01T10:00:02Z")), 0u);
  EXPECT_EQ(elapsed_millis(std::make_pair("2024-03-01T18:00:01+08:00", "2024-03-01T10:00:00Z")),
            1000u);
  EXPECT_EQ(elapsed_millis(std::make_pair("yesterday", "2024-03-01T10:00:00Z")), 0u);
  EXPECT_EQ(elapsed_millis(std::nullopt), 0u);
  const Json manifest = J(R"({"pages": [{"pageId": "p1"}], "renditions": [
      {"role": "thumb"}, {"role": "video_playback", "video": {"durationMs": 3000}}]})");
  EXPECT_EQ(page_or_first(nullptr, manifest), Json("p1"));
  const Json given = "p9";
  EXPECT_EQ(page_or_first(&given, manifest), Json("p9"));
  EXPECT_FALSE(page_or_first(nullptr, J(R"({"pages": [{"pageId": 1}]})")).has_value());
  EXPECT_EQ(video_duration(find_video_playback(manifest)), Json(3000));
  EXPECT_TRUE(video_duration(nullptr).is_null());
  EXPECT_EQ(count_of(nullptr), 0u);
  const Json entry = J(R"({"count": "+12"})");
  EXPECT_EQ(count_of(&entry), 12u);
  EXPECT_FALSE(authored_by_other(false, J("{}"), "a"));
  // The number 5 is not the text "5", so the record counts as someone else's.
  EXPECT_TRUE(authored_by_other(true, J(R"({"authorParticipantId": 5})"), "5"));
  EXPECT_FALSE(authored_by_other(true, J(R"({"authorParticipantId": "a"})"), "a"));
  EXPECT_TRUE(same_id(J(R"([{"id": 1}])"), J(R"({"id": 1})")));
  // Ids compare by kind too: 1 and 1.0 differ here, although nlohmann's own == holds them equal.
  // Two missing ids count as the same.
  EXPECT_FALSE(same_id(J(R"([{"id": 1}])"), J(R"({"id": 1.0})")));
  EXPECT_TRUE(same_id(J(R"([{}])"), J("{}")));
}

}  // namespace
