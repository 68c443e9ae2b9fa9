// Who may change the courseware state, and which page paths a state may name.
#include <gtest/gtest.h>

#include "core/base/json.hpp"
#include "core/control/courseware/operator.hpp"
#include "core/control/package/entry_path.hpp"

namespace {

// A path passes only if every segment is a plain name: an empty segment, a dot segment or one of
// the characters tried here refuses the whole path. Spaces and subfolders pass. The length limit
// is inclusive, so 512 characters pass and 513 do not.
TEST(CoursewareEntryPath, AllowedPaths) {
  struct Case {
    std::string path;
    bool allowed;
  };
  // The last case gives its length of 3 explicitly. Without it the literal would end at the zero
  // byte, and the test would check "a" instead.
  for (const Case& c : std::vector<Case>{{"index.html", true},
                                         {"unit 1/a.html", true},
                                         {std::string(512, 'a'), true},
                                         {std::string(513, 'a'), false},
                                         {"", false},
                                         {"/a", false},
                                         {"a//b", false},
                                         {"a/", false},
                                         {"./a", false},
                                         {"a/../b", false},
                                         {"a/.", false},
                                         {"a\\b", false},
                                         {"a:b", false},
                                         {"a?b", false},
                                         {"a#b", false},
                                         {std::string("a\0b", 3), false}}) {
    EXPECT_EQ(control::package::valid_entry_path(c.path), c.allowed) << c.path;
  }
}

// The answer depends on the order of the array, because the first student who meets every
// condition is chosen.
TEST(CoursewareOperator, TheFirstPresentStudentWithBothRights) {
  const auto operator_of = [](const char* text) {
    return control::courseware::editing_student(base::json::parse(text).value());
  };
  // "t" fails on the role, "a" on the status and "b" on canEditMaterials. "c" and "d" both
  // qualify, and "c" comes first.
  EXPECT_EQ(operator_of(R"([
      {"id": "t", "role": "teacher", "status": "present", "canWriteBoard": true, "canEditMaterials": true},
      {"id": "a", "role": "student", "status": "absent", "canWriteBoard": true, "canEditMaterials": true},
      {"id": "b", "role": "student", "status": "present", "canWriteBoard": true, "canEditMaterials": false},
      {"id": "c", "role": "student", "status": "present", "canWriteBoard": true, "canEditMaterials": true},
      {"id": "d", "role": "student", "status": "present", "canWriteBoard": true, "canEditMaterials": true}])"),
            std::optional<std::string>("c"));
  // The entry with the numeric id meets every other condition, and the search ends there without
  // an operator instead of going on to "e".
  EXPECT_FALSE(operator_of(R"([{"id": 5, "role": "student", "status": "present",
      "canWriteBoard": true, "canEditMaterials": true},
      {"id": "e", "role": "student", "status": "present", "canWriteBoard": true,
       "canEditMaterials": true}])"));
  EXPECT_FALSE(operator_of(R"({"id": "x"})"));
  // The rights must be JSON booleans, so the text "true" grants nothing.
  EXPECT_FALSE(operator_of(R"([{"id": "x", "role": "student", "status": "present",
      "canWriteBoard": "true", "canEditMaterials": true}])"));
}

}  // namespace
