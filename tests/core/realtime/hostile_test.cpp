// Operations sent by other participants may carry anything: wrong types, huge numbers, missing
// members. Applying them never throws, a refusal leaves the document byte-identical, and what
// apply keeps about the document never changes an outcome.
#include <gtest/gtest.h>

#include <random>

#include "classroom_fixture.hpp"

namespace {

using test::Classroom;
using test::J;
using test::Json;
using test::oid;

// Draws one of twelve kinds of value. Lists and objects call back with depth + 1 and come out
// empty once depth passes 2, so from depth 0 containers nest at most four deep and the recursion
// ends.
Json odd_value(std::mt19937& random, int depth) {
  switch (random() % 12) {
    case 0:
      return nullptr;
    case 1:
      return true;
    case 2:
      return "x";
    case 3:
      return -1;
    case 4:
      return 1e300;
    case 5:
      // The largest unsigned 64-bit number, 2^64 - 1, which a signed 64-bit integer cannot hold.
      return 18446744073709551615ull;
    case 6:
      // The lowest signed 64-bit number. It is written as a subtraction because
      // 9223372036854775808 on its own does not fit a long long literal.
      return -9223372036854775807ll - 1;
    case 7:
      // Ids 1 to 5 cover the stroke and the two materials the room starts with, and the new ids of
      // the well-formed stroke and piece, so a swapped id can hit a real object.
      return oid(1 + static_cast<int>(random() % 5));
    case 8: {
      Json list = Json::array();
      for (unsigned i = depth > 2 ? 0 : random() % 3; i > 0; --i)
        list.push_back(odd_value(random, depth + 1));
      return list;
    }
    case 9: {
      Json object = Json::object();
      for (unsigned i = depth > 2 ? 0 : random() % 3; i > 0; --i)
        object[std::string(1, static_cast<char>('a' + random() % 5))] =
            odd_value(random, depth + 1);
      return object;
    }
    case 10:
      // Revisions travel as digits in text, so this value can pass where a revision is expected.
      return "1";
    default:
      return 0.5;
  }
}

// Replaces one value somewhere in the body, or drops a member.
void mutate(std::mt19937& random, Json& value) {
  // A non-empty container is entered three times in four; otherwise, as for scalars and empty
  // containers, the value itself is replaced. At the top level that swaps the whole body.
  if ((value.is_object() || value.is_array()) && !value.empty() && random() % 4 != 0) {
    auto child = value.begin();
    std::advance(child, static_cast<std::ptrdiff_t>(random() % value.size()));
    // One descent in five into an object drops the chosen member. The return must follow at once,
    // because erase leaves child invalid.
    if (value.is_object() && random() % 5 == 0) {
      value.erase(child.key());
      return;
    }
    mutate(random, *child);
    return;
  }
  value = odd_value(random, 0);
}

// Paths and bodies that fit the room the test sets up: stroke oid(1) at revision "1" and materials
// oid(2) and oid(3). The revisions are fixed, so a cut that was accepted once is refused when
// drawn again unchanged.
std::vector<std::pair<std::string, Json>> well_formed() {
  const std::string place =
      R"("placement": {"x": 0, "y": 0, "width": 5, "height": 5, "zIndex": 0})";
  const std::string pdf = "materials/" + oid(2);
  return {
      {"ink", Classroom::stroke(oid(4))},
      {"ink/" + oid(1) + "/cut",
       J(R"({"expectedObjectRevision": "1", "pieces": [{"id": ")" + oid(5) +
         R"(", "from": 0, "to": 1, "offset": {"x": 0, "y": 0}, "size": {"x": 5, "y": 5}, )" +
         place + "}]}")},
      {"ink/" + oid(1) + "/placement", J(R"({"expectedObjectRevision": "1", )" + place + "}")},
      {"texts/" + oid(6),
       J(R"({"expectedObjectRevision": "0", "object": {"text": "hi", "deleted": false,
           "bold": false, "font": "sans", "color": 1, "fontSize": 12, "parentId": ")" +
         oid(2) + R"(", "pageId": ")" + Classroom::page(1) +
         R"(", "baseSize": {"x": 1, "y": 1}, )" + place + "}}")},
      {pdf + "/view/control", J(R"({"expectedControlEpoch": "0", "ownerParticipantId": "t"})")},
      {pdf + "/view",
       J(R"({"controlEpoch": "1", "sequence": "1", "anchor": {"pageId": ")" + Classroom::page(1) +
         R"(", "point": {"x": 0.5, "y": 0.5}, "viewport": {"x": 0.5, "y": 0.5},
                          "zoom": 1}})")},
      {pdf + "/view/renew", J(R"({"controlEpoch": "1"})")},
      {"materials/" + oid(3) + "/courseware",
       J(R"({"expectedRevision": "0", "patch": {"path": "a.html", "data": {"a": [1]}},
           "hash": "x"})")},
      {pdf + "/minimize", J(R"({"minimized": true, "expectedObjectRevision": "2"})")},
      {pdf + "/playback",
       J(R"({"playing": true, "positionMs": 1, "expectedObjectRevision": "2"})")},
      {pdf + "/remove", J(R"({"expectedObjectRevision": "2"})")},
      {pdf + "/restore", J(R"({"expectedObjectRevision": "2", )" + place + "}")},
      {"live-videos",
       J(R"({"instanceId": ")" + oid(7) + R"(", "participantId": "s1", )" + place + "}")},
      {"control/hand.set", J(R"({"raised": true})")},
      {"control/chat.send", J(R"({"messageId": ")" + oid(8) + R"(", "text": "hi"})")},
      {"control/reward.give", J(R"({"participantId": "s1"})")},
      {"control/board.viewport", J(R"({"x": 0, "y": 0, "width": 10, "height": 10})")},
      {"control/participant.permissions",
       J(R"({"participantId": "s1", "audio": true, "video": true, "screen": true, "board": true,
           "materials": true})")},
      {"ink/batch", J(R"({"operations": [{"path": "ink/)" + oid(1) + R"(/placement", "body": {
           "expectedObjectRevision": "1", )" +
                      place + R"(}}, {"path": "ink", "body": {}}]})")},
  };
}

// Runs each operation on two rooms, one that keeps what apply learned and one made to forget it,
// and compares outcome, reply, refusal text and document after each step.
TEST(HostileBodies, NeverThrowAndRefusalsChangeNothing) {
  const auto operations = well_formed();
  const char* authors[] = {"t", "s1", "s2"};
  int accepted = 0;
  for (unsigned seed = 1; seed <= 25; ++seed) {
    std::mt19937 random(seed);
    Classroom kept;
    kept.ok("t", "ink", Classroom::stroke(oid(1)));
    kept.pdf(oid(2));
    kept.pdf(oid(3), "web_package");
    Classroom fresh = kept;
    for (int step = 0; step < 60; ++step) {
      // The binding copies the pair, so mutate changes this step's body and leaves the shared list
      // well formed.
      auto [path, body] = operations[random() % operations.size()];
      for (unsigned k = random() % 3; k > 0; --k) mutate(random, body);
      const char* author = authors[random() % 3];
      const std::string before = kept.text();
      fresh.doc.edit_value();  // forget everything apply keeps about it
      std::expected<Json, std::string> a;
      std::expected<Json, std::string> b;
      ASSERT_NO_THROW(a = kept.run(author, path, body)) << path << " " << base::json::dump(body);
      ASSERT_NO_THROW(b = fresh.run(author, path, body)) << path;
      ASSERT_EQ(a.has_value(), b.has_value()) << seed << " " << step << " " << path;
      if (a) {
        ++accepted;
        ASSERT_EQ(base::json::dump(*a), base::json::dump(*b)) << path;
      } else {
        ASSERT_EQ(a.error(), b.error()) << path;
        ASSERT_EQ(kept.text(), before) << path << " " << base::json::dump(body);
      }
      ASSERT_EQ(kept.text(), fresh.text()) << seed << " " << step << " " << path;
    }
  }
  // Of 1500 steps more than 100 must succeed, or the test would have compared little but refusals.
  EXPECT_GT(accepted, 100);
}

}  // namespace
