// Whole-document checks, the receipt ledger, write summaries and the small lookups.
#include <gtest/gtest.h>

#include "core/realtime/checks.hpp"
#include "core/realtime/document/document.hpp"
#include "core/realtime/lookups.hpp"

namespace {

using base::json::Json;

// Unlike a checked parse, value() throws when the text is not JSON, which ends the test at once.
Json J(std::string_view text) {
  return base::json::parse(text).value();
}

// The accepted baseline for room "r". Each case below alters one thing in a copy of it, so a wrong
// verdict points at that change.
Json valid_document() {
  return J(R"({"room": "r", "sequence": "7",
               "scene": {"materials": [], "liveVideos": [], "ink": [], "texts": []},
               "participants": [], "messages": [], "hands": [], "session": {},
               "inkContent": {}, "removed": {}, "receipts": {}, "receiptOrder": []})");
}

TEST(ValidDocument, NeedsTheWholeShapeOfThisRoom) {
  struct Case {
    const char* name;
    std::function<void(Json&)> change;
    bool valid;
  };
  // The returned function copies both pointers, which is enough because the callers pass string
  // literals. The value is JSON source, so a text value needs its own quotes: R"("05")" sets a
  // string, while "7" sets a number.
  const auto set = [](const char* key, const char* value) {
    return [=](Json& d) { d[key] = J(value); };
  };
  // The sequence must be text that reads as an unsigned 64-bit number. A leading plus or zero is
  // accepted, and 18446744073709551615, which is 2^64 - 1, is the last value that fits; one more
  // overflows and is refused.
  for (const Case& c : std::initializer_list<Case>{
           {"as is", [](Json&) {}, true},
           {"sequence +5", set("sequence", R"("+5")"), true},
           {"sequence 05", set("sequence", R"("05")"), true},
           {"sequence 0", set("sequence", R"("0")"), true},
           {"sequence max", set("sequence", R"("18446744073709551615")"), true},
           {"sequence overflow", set("sequence", R"("18446744073709551616")"), false},
           {"sequence -0", set("sequence", R"("-0")"), false},
           {"sequence +", set("sequence", R"("+")"), false},
           {"sequence empty", set("sequence", R"("")"), false},
           {"sequence number", set("sequence", "7"), false},
           {"other room", set("room", R"("x")"), false},
           {"room missing", [](Json& d) { d.erase("room"); }, false},
           {"no receipts", [](Json& d) { d.erase("receipts"); }, false},
           {"receipts a list", set("receipts", "[]"), false},
           {"receiptOrder an object", set("receiptOrder", "{}"), false},
           {"scene without texts", [](Json& d) { d["scene"].erase("texts"); }, false},
           {"ink an object", [](Json& d) { d["scene"]["ink"] = Json::object(); }, false},
           {"hands missing", [](Json& d) { d.erase("hands"); }, false},
           {"session a list", set("session", "[]"), false},
           {"removed null", set("removed", "null"), false},
           {"extra keys", set("rewards", "7"), true},
       }) {
    // A fresh document for every case keeps one case's damage out of the next.
    Json doc = valid_document();
    c.change(doc);
    EXPECT_EQ(realtime::is_valid_document(doc, "r"), c.valid) << c.name;
  }
  // With a null room expected, a document that has no room at all passes, although the same
  // document is refused when "r" is expected.
  EXPECT_TRUE(realtime::is_valid_document(
      [] {
        Json d = valid_document();
        d.erase("room");
        return d;
      }(),
      nullptr));
  EXPECT_FALSE(realtime::is_valid_document(Json::array(), "r"));
}

TEST(Receipts, TrimsTheOldestBeyond2048ByMovingTheLastKey) {
  Json doc = valid_document();
  // Exactly 2048 receipts fit, so nothing has been trimmed at this point and k0 is still the first
  // key.
  for (int i = 0; i < 2048; ++i) realtime::record_receipt(doc, "k" + std::to_string(i), i);
  EXPECT_EQ(doc["receipts"].size(), 2048u);
  EXPECT_EQ(doc["receipts"].begin().key(), "k0");
  // The 2049th receipt pushes out k0, the front of receiptOrder. The order list shifts to start at
  // k1, while the receipts object fills the hole with its last key.
  realtime::record_receipt(doc, "k2048", 2048);
  EXPECT_EQ(doc["receiptOrder"].size(), 2048u);
  EXPECT_EQ(doc["receiptOrder"].front(), "k1");
  EXPECT_FALSE(doc["receipts"].contains("k0"));
  // The newest key took the removed key's place.
  EXPECT_EQ(doc["receipts"].begin().key(), "k2048");
  // Only the last key moves; k1 keeps its second place. The key order shows in the dumped
  // document, so a removal that shifted all keys would give different text.
  EXPECT_EQ(std::next(doc["receipts"].begin()).key(), "k1");
}

// The order list may hold a key twice while the receipts object holds it once. Trimming the older
// occurrence removes the receipt even though the newer occurrence stays in the list.
TEST(Receipts, ARepeatedKeyIsRemovedWithItsOlderOccurrence) {
  Json doc = valid_document();
  realtime::record_receipt(doc, "same", 1);
  for (int i = 0; i < 2046; ++i) realtime::record_receipt(doc, "k" + std::to_string(i), i);
  // The list now has 1 + 2046 + 1 = 2048 entries, which is still within the limit, so the second
  // value simply replaces the first.
  realtime::record_receipt(doc, "same", 2);
  EXPECT_EQ(doc["receipts"]["same"], 2);
  // Entry 2049 drops the front of the list, the first "same", and its receipt goes with it. The
  // list is then k0 to k2045, "same" at index 2046 and "last" at 2047.
  realtime::record_receipt(doc, "last", 3);
  EXPECT_FALSE(doc["receipts"].contains("same"));
  EXPECT_EQ(doc["receiptOrder"].back(), "last");
  EXPECT_EQ(doc["receiptOrder"][2046], "same");
}

// The document finds a receipt through its index; the answer must be the plain lookup's while
// receipts are trimmed (the last key moved into the freed place) and a group is rolled back.
TEST(Receipts, TheDocumentFindsTheSameReceiptAsTheLookup) {
  realtime::document::Document doc(valid_document());
  // Both lookups must agree on absence as well as on the value; a null pointer from the document
  // matches an empty plain result.
  const auto agrees = [&](const std::string& key) {
    const auto plain = realtime::receipt_entry(doc.value(), key);
    const Json* found = doc.receipt(key);
    if (!plain) return found == nullptr;
    return found != nullptr && *found == plain->second;
  };
  EXPECT_TRUE(agrees("k0")) << "no receipts yet";
  // Of 2100 receipts the newest 2048 remain, so k0 to k51 are trimmed and k52 is the oldest left.
  for (int i = 0; i < 2100; ++i) doc.record_receipt("k" + std::to_string(i), i);
  // The mark is taken after the first batch, so the rollback undoes just the ten receipts that
  // follow.
  const std::size_t mark = doc.mark();
  // Ten more receipts trim k52 to k61, leaving k62 to k2109.
  for (int i = 2100; i < 2110; ++i) doc.record_receipt("k" + std::to_string(i), i);
  // The numbers sit on the edges of both trims: 51 and 52 around the first, 61 and 62 around the
  // second. 2110 was never recorded.
  for (const int i : {0, 51, 52, 61, 62, 1000, 2047, 2099, 2105, 2109, 2110})
    EXPECT_TRUE(agrees("k" + std::to_string(i))) << i;
  // agrees would also hold if both lookups missed the key, so the newest receipt is checked to
  // exist with its own value.
  ASSERT_NE(doc.receipt("k2109"), nullptr);
  EXPECT_EQ(*doc.receipt("k2109"), 2109);
  // Rolling back must both drop k2100 to k2109 and bring back the trimmed k52 to k61, and the
  // index has to follow in both directions.
  doc.rollback(mark);
  doc.settle();
  for (const int i : {52, 61, 62, 2099, 2105})
    EXPECT_TRUE(agrees("k" + std::to_string(i))) << i << " after the rollback";
  EXPECT_EQ(doc.receipt("k2105"), nullptr);
  ASSERT_NE(doc.receipt("k52"), nullptr);
}

// A list in place of receipts and a number in place of receiptOrder are replaced by empty
// containers of the right kind before the receipt is added; the old contents are not carried over.
TEST(Receipts, StartsALedgerThatIsMissingOrBroken) {
  Json doc = J(R"({"receipts": [1], "receiptOrder": 5})");
  realtime::record_receipt(doc, "a", "r");
  EXPECT_EQ(doc, J(R"({"receipts": {"a": "r"}, "receiptOrder": ["a"]})"));
}

// The summary takes the object's state from the document: text_id is in the scene and so
// "present", removed_id is listed under removed, and an id found in neither is "absent".
TEST(WriteSummary, DescribesEachKindOfWrite) {
  Json doc = valid_document();
  const std::string text_id = "6f1c3b52-8a9d-4e2f-b7c1-0d2e4f6a8b9c";
  const std::string removed_id = "1b2c3d4e-5f60-4718-9a2b-3c4d5e6f7a8b";
  doc["scene"]["texts"] = Json::array({Json{{"id", text_id}}});
  doc["removed"][removed_id] = J(R"({"kind": "ink"})");
  // Participant "n" is listed without a role and "s" is not listed at all; both give a null
  // authorRole.
  doc["participants"] = J(R"([{"id": "t", "role": "teacher"}, {"id": "n"}])");
  struct Case {
    const char* author;
    std::string path;
    std::string body;
    std::string summary;
  };
  // The text length counts characters and not bytes: "你好a" gives 3, though it takes 7 bytes in
  // UTF-8. A null width is left out of numbers, while a nested placement is kept. A path part that
  // is not a UUID is not used as the object, so instanceId supplies "i9".
  for (const Case& c : std::vector<Case>{
           {"t", "texts", R"({"id": ")" + text_id + R"(", "text": "你好a", "font": "kai",
              "fontSize": 24, "width": null, "placement": {"x": 1}})",
            R"({"kind": "texts", "action": "insert", "object": ")" + std::string(text_id) +
                R"(", "objectState": "present", "authorRole": "teacher",
                "expectedObjectRevision": null, "points": null, "textLength": 3,
                "font": "kai", "numbers": {"fontSize": 24, "placement": {"x": 1}}})"},
           {"s", "control/chat.send", R"({"text": "hi"})",
            R"({"kind": "control", "action": "chat.send", "object": "", "objectState": "",
                "authorRole": null, "expectedObjectRevision": null, "points": null,
                "textLength": 2, "font": null, "numbers": {}})"},
           {"n", "ink/" + removed_id + "/erase",
            R"({"expectedObjectRevision": "4", "object": {"points": [1, 2, 3]}})",
            R"({"kind": "ink", "action": "erase", "object": ")" + removed_id +
                R"(", "objectState": "removed", "authorRole": null,
                "expectedObjectRevision": "4", "points": 3, "textLength": null,
                "font": null, "numbers": {}})"},
           {"t", "materials/not-a-uuid", R"({"instanceId": "i9"})",
            R"({"kind": "materials", "action": "write", "object": "i9",
                "objectState": "absent", "authorRole": "teacher",
                "expectedObjectRevision": null, "points": null, "textLength": null,
                "font": null, "numbers": {}})"},
       }) {
    EXPECT_EQ(realtime::describe_write(doc, c.author, c.path, J(c.body)), J(c.summary)) << c.path;
  }
}

// Events are taken in list order, and one whose sequence is text or a fraction is skipped. After
// 3, both "9" and 3.5 are passed over and 4 is found; after 5 there is nothing, because the
// sequence must be strictly greater.
TEST(Lookups, NextEventAfterPassesOverNonIntegerSequences) {
  const std::deque<Json> events = {J(R"({"sequence": "9"})"),       J(R"({"sequence": -1})"),
                                   J(R"({"sequence": 3.5})"),       J(R"({"sequence": 2})"),
                                   J(R"({"sequence": 4, "n": 1})"), J(R"({"sequence": 5})")};
  EXPECT_EQ(realtime::next_event_after(events, 3), J(R"({"sequence": 4, "n": 1})"));
  EXPECT_EQ(realtime::next_event_after(events, 1), J(R"({"sequence": 2})"));
  EXPECT_FALSE(realtime::next_event_after(events, 5));
}

// receipt_entry gives the key together with its value, and gives nothing both for an unknown key
// and for a ledger that is not an object.
TEST(Lookups, ReceiptEntryAndPresentKeys) {
  const Json doc = J(R"({"receipts": {"a": {"ok": true}}})");
  auto entry = realtime::receipt_entry(doc, "a");
  ASSERT_TRUE(entry);
  EXPECT_EQ(entry->first, "a");
  EXPECT_EQ(entry->second, J(R"({"ok": true})"));
  EXPECT_FALSE(realtime::receipt_entry(doc, "b"));
  EXPECT_FALSE(realtime::receipt_entry(J(R"({"receipts": []})"), "a"));
  Json out = J(R"({"b": 0, "z": 1})");
  // The first object decides which keys are copied and the second supplies the values. "a" is null
  // in the first and is skipped, "b" takes "B", and "c" is missing from the second and becomes
  // null. "z" is not in the list and stays as it was.
  realtime::copy_present_keys({"a", "b", "c"}, J(R"({"a": null, "b": 1, "c": 2})"),
                              J(R"({"b": "B"})"), out);
  EXPECT_EQ(out, J(R"({"b": "B", "z": 1, "c": null})"));
}

}  // namespace
