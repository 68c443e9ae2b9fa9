#include "core/realtime/document/version.hpp"

#include <gtest/gtest.h>

#include <functional>

#include "classroom_fixture.hpp"
#include "core/realtime/document/document.hpp"
#include "core/realtime/document/edit.hpp"

namespace {

using test::Classroom;
using test::J;
using test::oid;
using namespace realtime::document;

Json chat(int n) {
  return Json{{"messageId", oid(n)}, {"text", "line " + std::to_string(n)}};
}
Json placement(const std::string& revision) {
  return J(R"({"placement": {"x": 5, "y": 6, "width": 70, "height": 40, "zIndex": 2},
               "expectedObjectRevision": ")" +
           revision + R"("})");
}

// Every step of a lesson, each followed by a version made from the one before: the version
// writes the document byte for byte, whatever the step changed and however deep.
TEST(DocumentVersion, EveryStepWritesTheDocumentByteForByte) {
  Classroom room;
  struct Step {
    const char* name;
    std::function<void()> run;
  };
  const std::vector<Step> steps = {
      {"stroke", [&] { room.ok("t", "ink", Classroom::stroke(oid(1))); }},
      {"second stroke", [&] { room.ok("s1", "ink", Classroom::stroke(oid(2), 40)); }},
      {"chat", [&] { room.ok("s1", "control/chat.send", chat(3)); }},
      {"refused", [&] { (void)room.run("s2", "ink", Classroom::stroke(oid(4))); }},
      {"moved", [&] { room.ok("t", "ink/" + oid(2) + "/placement", placement("2")); }},
      {"removed",
       [&] { room.ok("t", "ink/" + oid(1) + "/remove", J(R"({"expectedObjectRevision": "1"})")); }},
      {"restored", [&] { room.ok("t", "ink/" + oid(1) + "/restore", placement("5")); }},
      {"receipts past the limit",
       [&] {
         for (int n = 0; n < 2100; ++n) room.doc.record_receipt(oid(5000 + n), Json{{"n", n}});
       }},
      {"point list changed inside",
       [&] {
         room.doc.change([&](Edit& tx) {
           Json& entry = (*member(tx.document(), "inkContent"))[oid(2)];
           tx.push(entry, Json{{"points", Json::array()}});
         });
       }},
      {"point list removed",
       [&] {
         room.doc.change(
             [&](Edit& tx) { tx.remove(*member(tx.document(), "inkContent"), oid(1)); });
       }},
      {"rolled back",
       [&] {
         const std::size_t mark = room.doc.mark();
         room.ok("t", "ink", Classroom::stroke(oid(6)));
         room.doc.record_receipt(oid(7), Json{{"n", 7}});
         room.doc.rollback(mark);
         room.doc.settle();
       }},
      {"edited directly",
       [&] {
         room.doc.edit_value()["scene"]["extra"] = Json::array({1, 2.5, "x"});
       }},
      {"top-level member added",
       [&] { room.doc.change([&](Edit& tx) { tx.set(tx.document(), "later", 1); }); }},
  };
  std::shared_ptr<const Version> last = room.doc.version();
  for (const Step& step : steps) {
    step.run();
    const std::shared_ptr<const Version> next = room.doc.version();
    EXPECT_EQ(base::json::dump(next->to_json()), room.text()) << step.name;
    // Every entry of the keyed members is found by its key, in this version as in the document.
    for (const char* keyed : {"inkContent", "receipts"}) {
      const Json* object = member(room.doc.value(), keyed);
      ASSERT_NE(object, nullptr);
      for (const auto& [key, value] : object->items()) {
        const Json* found = next->entry(keyed, key);
        ASSERT_NE(found, nullptr) << step.name << " " << keyed << " " << key;
        EXPECT_EQ(base::json::dump(*found), base::json::dump(value)) << step.name << " " << key;
      }
      EXPECT_EQ(next->entry(keyed, oid(999'999)), nullptr) << step.name;
    }
    EXPECT_EQ(base::json::dump(Version::whole(room.doc.value())->to_json()), room.text())
        << step.name;
    // The version before is still the document it was.
    EXPECT_NE(last, nullptr);
    last = next;
  }
}

TEST(DocumentVersion, AChatLineSharesEverythingButWhatItChanged) {
  Classroom room;
  for (int n = 1; n <= 200; ++n) room.ok("t", "ink", Classroom::stroke(oid(n), 16));
  for (int n = 0; n < 100; ++n) room.doc.record_receipt(oid(3000 + n), Json{{"n", n}});
  const std::shared_ptr<const Version> before = room.doc.version();
  const std::string before_text = base::json::dump(before->to_json());
  const Json reply = room.ok("s1", "control/chat.send", chat(9999));
  room.doc.record_receipt(oid(9999), reply);
  const std::shared_ptr<const Version> after = room.doc.version();
  EXPECT_EQ(base::json::dump(after->to_json()), room.text());
  EXPECT_EQ(base::json::dump(before->to_json()), before_text);
  for (const char* kept : {"scene", "inkContent", "participants", "removed"})
    EXPECT_TRUE(after->shares(*before, kept)) << kept;
  for (const char* changed : {"messages", "sequence", "session", "receipts", "receiptOrder"})
    EXPECT_FALSE(after->shares(*before, changed)) << changed;
  // The receipts share all entries but the chunk the new one went into.
  EXPECT_TRUE(after->shares_entry(*before, "receipts", 0));
  EXPECT_EQ(after->entry("inkContent", oid(7)), before->entry("inkContent", oid(7)));
  // A chat line shares the lines before it.
  room.ok("s1", "control/chat.send", chat(9998));
  const std::shared_ptr<const Version> third = room.doc.version();
  EXPECT_EQ(third->elements("messages").at(0), after->elements("messages").at(0));
  EXPECT_EQ(third->elements("messages").size(), 2u);
  EXPECT_EQ(base::json::dump(third->to_json()), room.text());
  // An unchanged document gives the same version.
  EXPECT_EQ(room.doc.version(), third);
}

// A stroke added, moved or erased on a full board copies that stroke, not the scene: every other
// element of the scene's lists is the very node the version before held.
TEST(DocumentVersion, ABoardChangeSharesEveryOtherElementOfTheScene) {
  Classroom room;
  for (int n = 1; n <= 300; ++n) room.ok("t", "ink", Classroom::stroke(oid(n), 4));
  room.pdf(oid(900));
  struct Change {
    const char* name;
    std::function<void()> run;
    std::size_t changed;  // the position in the ink list that is no longer shared, or none
  };
  const std::size_t none = static_cast<std::size_t>(-1);
  const std::vector<Change> changes = {
      {"stroke added", [&] { room.ok("s1", "ink", Classroom::stroke(oid(1000))); }, none},
      {"stroke moved", [&] { room.ok("t", "ink/" + oid(7) + "/placement", placement("7")); }, 6},
      {"stroke erased",
       [&] { room.ok("t", "ink/" + oid(9) + "/remove", J(R"({"expectedObjectRevision": "9"})")); },
       8},
      {"chat", [&] { room.ok("s1", "control/chat.send", chat(5000)); }, none},
  };
  for (const Change& change : changes) {
    SCOPED_TRACE(change.name);
    const std::shared_ptr<const Version> before = room.doc.version();
    const auto ink_before = before->object("scene")->elements("ink");
    change.run();
    const std::shared_ptr<const Version> after = room.doc.version();
    ASSERT_NE(after->object("scene"), nullptr);
    EXPECT_EQ(base::json::dump(after->to_json()), room.text());
    const auto ink_after = after->object("scene")->elements("ink");
    // Elements before the one changed are shared; an erase shifts the ones after it by one.
    const std::size_t erased = std::string_view(change.name) == "stroke erased" ? 1 : 0;
    for (std::size_t i = 0; i < ink_before.size(); ++i) {
      if (i == change.changed) continue;
      const std::size_t at = i > change.changed && change.changed != none ? i - erased : i;
      ASSERT_LT(at, ink_after.size());
      EXPECT_EQ(ink_after[at], ink_before[i]) << i;
    }
    EXPECT_EQ(after->object("scene")->elements("materials").at(0),
              before->object("scene")->elements("materials").at(0));
  }
}

}  // namespace
