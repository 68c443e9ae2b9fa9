// Who counts as a live writer in a class document, and whose record a vendor user id names.
#include "desktop/workspace/room/live/writers.hpp"

#include <gtest/gtest.h>

namespace wl = workspace::room::live;
using base::json::Json;

namespace {

// The version is passed as Json, not as a string, so that a case can give it the wrong type.
Json person(const char* id, const char* status, bool write, Json version) {
  return Json{{"id", id}, {"status", status}, {"canWriteBoard", write}, {"version", version}};
}

Json document(Json participants, Json bindings) {
  return Json{{"participants", participants}, {"mediaPlan", {{"bindings", bindings}}}};
}

Json bind(const char* participant, const char* vendor) {
  return Json{{"participantId", participant}, {"vendorUserId", vendor}};
}

TEST(LiveWriters, PresentBoundWritersWithAValidVersion) {
  // Apart from p-me and p-ok, each person fails for one reason. "+4" reads as 4, while "4x" and
  // the bare number 4 are refused, so a version has to be a string that is a number to its end.
  const Json people = Json::array({
      person("p-me", "present", true, "3"),
      person("p-ok", "present", true, "+4"),
      person("p-away", "left", true, "4"),
      person("p-reader", "present", false, "4"),
      person("p-badversion", "present", true, "4x"),
      person("p-numberversion", "present", true, 4),
      person("p-unbound", "present", true, "4"),
      person("p-twice", "present", true, "9"),
  });
  // The odd entries are a participant with no record, a binding with no participant id, an empty
  // vendor id, and p-twice claiming u-ok after p-ok already has it.
  const Json bindings = Json::array({
      bind("p-me", "u-me"),
      bind("p-ok", "u-ok"),
      bind("p-away", "u-away"),
      bind("p-reader", "u-reader"),
      bind("p-badversion", "u-bad"),
      bind("p-numberversion", "u-num"),
      bind("p-nobody", "u-ghost"),
      Json{{"vendorUserId", "u-noid"}},
      bind("p-twice", "u-ok"),
      bind("p-twice", ""),
  });
  const auto writers = wl::live_writers(document(people, bindings), "u-me");
  // u-ok keeps the 4 of p-ok, bound first; p-twice's 9 neither replaces it nor adds an entry under
  // the empty vendor id.
  EXPECT_EQ(writers, (wl::Writers{{"u-ok", 4}}));
  EXPECT_TRUE(wl::live_writers(Json::object(), "u-me").empty());
  // Bindings that are a string instead of an array give no writers rather than an error.
  EXPECT_TRUE(wl::live_writers(document(people, "x"), "u-me").empty());
}

TEST(LiveWriters, ParticipantForVendorUser) {
  // One record has no id and p-a appears twice with different statuses, so the status found tells
  // which of the two was picked: the first, "present".
  const Json people = Json::array({person("p-a", "present", true, "1"), Json{{"status", "present"}},
                                   person("p-a", "left", true, "2")});
  // Two vendor ids may name one participant. The binding without a participant id must not pair up
  // with the record without an id.
  const Json doc =
      document(people, Json::array({bind("p-a", "u-a"), bind("p-x", "u-x"),
                                    Json{{"vendorUserId", "u-noid"}}, bind("p-a", "u-a2")}));
  struct Case {
    const char* vendor;
    std::optional<const char*> status;  // of the record found
  };
  for (const auto& c : std::vector<Case>{{"u-a", "present"},
                                         {"u-a2", "present"},
                                         {"u-x", std::nullopt},
                                         {"u-noid", std::nullopt},
                                         {"u-none", std::nullopt}}) {
    const Json* found = wl::participant_for_vendor_user(doc, c.vendor);
    // This has to stop the test on a mismatch, because the status is dereferenced below whenever a
    // record is found.
    ASSERT_EQ(found != nullptr, c.status.has_value()) << c.vendor;
    if (found) {
      EXPECT_EQ((*found)["status"], *c.status) << c.vendor;
    }
  }
}

}  // namespace

namespace {

// Every live step of a pump asks for the writers; they are read again only for another document
// (a new room state) or another own id, and a new document's change shows at once.
TEST(LiveWritersCache, ReadsADocumentOnceAndEachNewOneAtOnce) {
  auto first = std::make_shared<const Json>(document(
      Json::array({person("p-a", "present", true, "1")}), Json::array({bind("p-a", "u-a")})));
  wl::WritersCache cache;
  for (int step = 0; step < 5; ++step) EXPECT_EQ(cache.get(first, "u-me").size(), 1u);
  EXPECT_EQ(cache.reads(), 1u);
  // The document is the same but the own id differs, which costs the second read.
  EXPECT_TRUE(cache.get(first, "u-a").empty()) << "our own id is never a writer";
  EXPECT_EQ(cache.reads(), 2u);
  auto withdrawn = std::make_shared<const Json>(document(
      Json::array({person("p-a", "present", false, "2")}), Json::array({bind("p-a", "u-a")})));
  // Keeping u-a as the own id changes only the document, giving read three. The result would be
  // empty anyway, so the u-me call, read four, is the one that shows the right is gone.
  EXPECT_TRUE(cache.get(withdrawn, "u-a").empty());
  EXPECT_TRUE(cache.get(withdrawn, "u-me").empty())
      << "the withdrawn right shows on the first read";
  EXPECT_EQ(cache.reads(), 4u);
  EXPECT_TRUE(cache.get(nullptr, "u-me").empty());
}

}  // namespace
