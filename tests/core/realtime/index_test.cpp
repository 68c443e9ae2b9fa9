// The kept id index and text length must give exactly what a fresh look at the document gives.
#include <gtest/gtest.h>

#include <random>

#include "classroom_fixture.hpp"
#include "core/realtime/document/edit.hpp"

namespace {

using test::Classroom;
using test::J;
using test::Json;
using test::oid;

// Revision field of an object in a scene list or "removed", "0" when absent.
std::string revision(const Classroom& room, const char* list, const std::string& id,
                     const char* field) {
  // Live entries come first, then tombstones, so a removed stroke still yields the revision a
  // restore must name. An id found in neither gives "0", which is also what the body for a new
  // text carries.
  for (const Json& e : room.scene()[list]) {
    if (e["id"] == id) return e.value(field, std::string("0"));
  }
  const Json& removed = room.doc.value()["removed"];
  if (removed.contains(id)) return removed[id].value(field, std::string("0"));
  return "0";
}

struct Step {
  std::string path;
  Json body;
};

// Builds an operation from the room's current revisions, so that many are accepted, while ten
// object ids and two material ids keep collisions frequent. It only reads the room.
Step random_step(std::mt19937& random, const Classroom& room) {
  const auto pick = [&](int n) { return static_cast<int>(random() % static_cast<unsigned>(n)); };
  const std::string id = oid(1 + pick(10));
  const std::string material = oid(90 + pick(2));
  switch (pick(8)) {
    case 0: {
      Json body = Classroom::stroke(id, 2 + pick(3));
      // Half the strokes hang on a material id that may or may not exist at that moment, since
      // cases 5 and 6 add and remove live videos under the same two ids.
      if (pick(2) == 0) {
        body["parentId"] = material;
        body["baseSize"] = J(R"({"x": 10, "y": 10})");
      }
      return {"ink", body};
    }
    case 1:
      return {"ink/" + id + "/remove",
              J(R"({"expectedObjectRevision": ")" + revision(room, "ink", id, "revision") + "\"}")};
    case 2: {
      Json body = J(R"({"pieces": []})");
      body["expectedObjectRevision"] = revision(room, "ink", id, "revision");
      // Zero to two pieces, with ids from the same ten, so a piece may reuse the id of the stroke
      // being cut, of another object or of its sibling.
      for (int i = pick(3); i > 0; --i) {
        body["pieces"].push_back(J(R"({"id": ")" + oid(1 + pick(10)) + R"(", "from": 0, "to": 1,
            "offset": {"x": 0, "y": 0}, "size": {"x": 5, "y": 5},
            "placement": {"x": 0, "y": 0, "width": 5, "height": 5, "zIndex": 0}})"));
      }
      return {"ink/" + id + "/cut", body};
    }
    case 3:
      return {"ink/" + id + "/restore",
              J(R"({"expectedObjectRevision": ")" + revision(room, "ink", id, "revision") +
                R"(", "placement": {"x": 0, "y": 0, "width": 5, "height": 5, "zIndex": 0}})")};
    case 4:
      return {"texts/" + id,
              J(R"({"expectedObjectRevision": ")" + revision(room, "texts", id, "revision") +
                R"(", "object": {"text": "a", "deleted": false, "bold": false, "font": "sans",
                  "color": 1, "fontSize": 10,
                  "placement": {"x": 0, "y": 0, "width": 5, "height": 5, "zIndex": 0}}})")};
    case 5:
      return {"live-videos", J(R"({"instanceId": ")" + material + R"(", "participantId": "s1",
                "placement": {"x": 0, "y": 0, "width": 5, "height": 5, "zIndex": 0}})")};
    case 6:
      return {"live-videos/" + material + "/remove",
              J(R"({"expectedObjectRevision": ")" +
                revision(room, "liveVideos", material, "sceneRevision") + "\"}")};
    // Both entries are drawn from the room as it stands before the batch, so the second can carry
    // a revision the first has made stale. A batch may nest, but with one case in eight and two
    // entries each the recursion soon ends.
    default: {
      Json batch = J(R"({"operations": []})");
      for (int i = 0; i < 2; ++i) {
        Step inner = random_step(random, room);
        // Only paths starting with ink stay; a text or live video step is replaced by a plain
        // stroke.
        if (!inner.path.starts_with("ink")) inner = {"ink", Classroom::stroke(oid(1 + pick(10)))};
        Json entry = Json::object();
        entry["path"] = inner.path;
        entry["body"] = inner.body;
        batch["operations"].push_back(entry);
      }
      return {"ink/batch", batch};
    }
  }
}

// Both rooms start empty and receive the same steps; kept carries its index and length along while
// fresh starts over each time.
TEST(DocumentIndex, KeptAnswersEqualFreshOnes) {
  for (unsigned seed = 1; seed <= 20; ++seed) {
    std::mt19937 random(seed);
    Classroom kept;
    Classroom fresh;
    int accepted = 0;
    for (int step = 0; step < 150; ++step) {
      const Step s = random_step(random, kept);
      fresh.doc.edit_value();  // forget everything apply keeps about it
      const auto a = kept.run("t", s.path, s.body);
      const auto b = fresh.run("t", s.path, s.body);
      ASSERT_EQ(a.has_value(), b.has_value()) << seed << " " << step << " " << s.path;
      if (a) {
        ++accepted;
        ASSERT_EQ(base::json::dump(*a), base::json::dump(*b));
      } else {
        ASSERT_EQ(a.error(), b.error()) << seed << " " << step << " " << s.path;
      }
      ASSERT_EQ(kept.text(), fresh.text()) << seed << " " << step;
    }
    EXPECT_GT(accepted, 10) << seed;
  }
}

// The change adds a receipt and takes the stroke out of the scene without a tombstone, so the id
// becomes free again. Both the room that kept its index and the copy that forgot it must accept
// the id once and then refuse it.
TEST(DocumentIndex, BookkeepingThroughTheJournalKeepsWhatApplyKnows) {
  Classroom room;
  room.ok("t", "ink", Classroom::stroke(oid(1)));
  room.doc.change([](realtime::document::Edit& tx) {
    Json& document = tx.document();
    Json& receipts = tx.object_member(document, "receipts");
    tx.set(receipts, "r-1", J(R"({"at": "2024-03-01T10:00:00Z"})"));
    tx.push(tx.list_member(document, "receiptOrder"), "r-1");
    Json& ink = tx.object_member(document, "scene")["ink"];
    tx.erase(ink, 0);
  });
  Classroom fresh = room;
  fresh.doc.edit_value();
  for (Classroom* r : {&room, &fresh}) {
    r->ok("t", "ink", Classroom::stroke(oid(1)));  // the id left the scene with no tombstone
    r->refused("t", "ink", Classroom::stroke(oid(1)), "对象 ID 已使用");
  }
  EXPECT_EQ(room.text(), fresh.text());
}

// Strips the removed member, so the first refusal has to come without it. After the removal the
// stroke has left the scene, and the id must still count as used.
TEST(DocumentIndex, ADocumentWithoutTombstonesStillChecksIds) {
  Classroom room;
  room.ok("t", "ink", Classroom::stroke(oid(1)));
  base::json::remove_member(room.doc.edit_value(), "removed");
  room.refused("t", "ink", Classroom::stroke(oid(1)), "对象 ID 已使用");
  room.ok("t", "ink/" + oid(1) + "/remove", J(R"({"expectedObjectRevision": "1"})"));
  room.refused("t", "ink", Classroom::stroke(oid(1)), "对象 ID 已使用");
  room.ok("t", "ink", Classroom::stroke(oid(2)));
}

}  // namespace
