// Courseware instance rows read from shared states and participant lists, and the sync record
// lines of the self-checks' board summary, as tables.
#include <gtest/gtest.h>

#include "desktop/cloud_scene/courseware/debug_line.hpp"
#include "desktop/cloud_scene/courseware/instance_row.hpp"

namespace {

using base::json::Json;
using cloud_scene::courseware::CoursewareControl;
using cloud_scene::courseware::instance_debug_line;
using cloud_scene::courseware::instance_row;

// Feeds JSON literals to instance_row and hand-filled CoursewareControl values to
// instance_debug_line, then compares the results with tables of expected values. Both tests walk a
// local Case array, so a new input is one more entry. The row test checks the returned fields one
// by one, with id and shown passed straight through. The line test compares the whole text, so
// spacing, field order and quoting all count.
TEST(CoursewareRows, HashRevisionAndTheOperatingStudent) {
  const base::Uuid id = *base::Uuid::parse("00000000-0000-4000-8000-000000000001");
  // Only c meets the conditions together: t is a teacher, a has left and b cannot edit materials.
  // Take out one of these near misses and its condition is no longer tested.
  const Json operating = Json::parse(R"([
    {"id": "t", "role": "teacher", "status": "present", "canWriteBoard": true, "canEditMaterials": true},
    {"id": "a", "role": "student", "status": "left", "canWriteBoard": true, "canEditMaterials": true},
    {"id": "b", "role": "student", "status": "present", "canWriteBoard": true, "canEditMaterials": false},
    {"id": "c", "role": "student", "status": "present", "canWriteBoard": true, "canEditMaterials": true}
  ])");
  struct Case {
    const char* shared;
    Json participants;
    const char* hash;
    std::uint64_t revision;
    std::optional<std::string> student;
  };
  // A revision counts only as a string holding an unsigned 64-bit number, with a leading plus
  // allowed: "+7" gives 7, while the number 3, "-1" and 18446744073709551616, one past the
  // maximum, give 0. A hash that is not a string becomes empty, and an array in place of the
  // shared object reads like an empty object.
  const Case cases[] = {
      {R"({"revision": "+7", "hash": "h1", "state": {}})", operating, "h1", 7, "c"},
      {R"({"revision": "12", "hash": 5})", Json::array(), "", 12, std::nullopt},
      {R"({"revision": 3, "hash": "h"})", operating, "h", 0, "c"},
      {R"({"revision": "-1"})", Json::array(), "", 0, std::nullopt},
      {R"({"revision": "18446744073709551616"})", Json::array(), "", 0, std::nullopt},
      {R"({})", Json::array(), "", 0, std::nullopt},
      {R"([])", operating, "", 0, "c"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.shared);
    const auto row = instance_row(id, Json::parse(c.shared), std::string("s"), c.participants);
    EXPECT_EQ(row.id, id);
    EXPECT_EQ(row.shown, "s");
    EXPECT_EQ(row.hash, c.hash);
    EXPECT_EQ(row.revision, c.revision);
    EXPECT_EQ(row.editing_student, c.student);
  }
  // An unset shown stays unset in the row rather than turning into an empty string.
  EXPECT_FALSE(instance_row(id, Json::object(), std::nullopt, operating).shown);
}

TEST(CoursewareDebugLine, EveryFieldInItsFormHashesCutToEightCharacters) {
  CoursewareControl busy;
  busy.connected = true;
  busy.role_sent = "controller";
  busy.page_path = "p/index.html";
  busy.applied_hash = "0123456789abcdef";
  busy.restore_id = 3;
  busy.restoring_hash = "abcdefghij";
  // An empty object is enough for local=true, since the line tells only whether pending is set and
  // not what it holds.
  busy.pending = Json::object();
  busy.saved_hash = "fedcba9876543210";
  busy.saved_revision = 7;
  busy.saving = true;
  busy.mismatches = 255;
  busy.status = "课件：崩溃";
  busy.record = Json::parse(R"({"revision": "+7", "hash": "h1234567890", "state": {"path": "a"}})");

  CoursewareControl short_hashes;
  short_hashes.role_sent = "follower";
  short_hashes.applied_hash = "ab";
  // Set but empty, so the line shows restore=Some((0, "")), where a field never set shows None.
  short_hashes.restoring_hash = "";
  short_hashes.saved_hash = "哈希值一二三四五六";  // cut by characters, not bytes
  short_hashes.record = Json::parse(R"({"revision": 5, "hash": "h1"})");

  CoursewareControl untexted;
  untexted.record = Json::parse(R"({"hash": 9, "state": null})");

  struct Case {
    const CoursewareControl* record;
    const char* line;
  };
  // The record's revision is printed as JSON, so the string "+7" keeps its quotes, the number 5
  // has none and a missing one is null. Its hash is bare text, and the number 9 prints as nothing.
  const Case cases[] = {
      {&busy,
       R"(connected=true role=controller path=Some("p/index.html") shown=Some("01234567") )"
       R"(restore=Some((3, "abcdefgh")) local=true inflight=Some(("fedcba98", 7)) busy=true )"
       R"(mismatches=255 error=课件：崩溃 record(rev="+7" hash=h1234567 state={"path":"a"}))"},
      {&short_hashes,
       R"(connected=false role=follower path=None shown=Some("ab") restore=Some((0, "")) )"
       R"(local=false inflight=Some(("哈希值一二三四五", 0)) busy=false mismatches=0 error= )"
       R"(record(rev=5 hash=h1 state=null))"},
      {&untexted,
       R"(connected=false role= path=None shown=None restore=None local=false inflight=None )"
       R"(busy=false mismatches=0 error= record(rev=null hash= state=null))"},
  };
  for (const Case& c : cases) EXPECT_EQ(instance_debug_line(*c.record), c.line);
}

}  // namespace
