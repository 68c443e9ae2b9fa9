// Courseware instance rows read from shared states and participant lists, as a table.
#include <gtest/gtest.h>

#include "desktop/cloud_scene/courseware/instance_row.hpp"

namespace {

using base::json::Json;
using cloud_scene::courseware::instance_row;

TEST(CoursewareRows, HashRevisionAndTheOperatingStudent) {
  const base::Uuid id = *base::Uuid::parse("00000000-0000-4000-8000-000000000001");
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
  EXPECT_FALSE(instance_row(id, Json::object(), std::nullopt, operating).shown);
}

}  // namespace
