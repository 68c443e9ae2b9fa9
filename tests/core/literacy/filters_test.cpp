/*
 * Checks the filters that pick participants out of parsed JSON. The role and status filters return
 * positions in the list, not entries, and the second narrows the positions given by the first. The
 * third collects ids as texts of their own.
 */
#include "core/literacy/filters.hpp"

#include <gtest/gtest.h>

#include <vector>

namespace literacy {
namespace {

// Reports bad JSON as a test failure and goes on with an empty list.
std::vector<Json> entries(const char* text) {
  const auto parsed = base::json::parse(text);
  EXPECT_TRUE(parsed && parsed->is_array()) << text;
  return parsed ? parsed->get<std::vector<Json>>() : std::vector<Json>{};
}

TEST(ParticipantFilters, RoleThenStatusKeepExactMatchesInOrder) {
  const auto list = entries(R"([
    {"role":"student","status":"present","userId":"a"},
    {"role":"Student","status":"present"},
    {"role":"student ","status":"present"},
    {"status":"present"},
    {"role":null},
    {"role":7},
    "student",
    ["student"],
    {"role":"student","status":"away","userId":"b"},
    {"role":"student","status":"present","userId":"c"},
    {"role":"teacher","status":"present"}
  ])");
  // Another case, a trailing space or an entry that is no object is no match.
  const auto students = roster_entry_role(list);
  EXPECT_EQ(students, (std::vector<std::size_t>{0, 8, 9}));
  // Position 10 is present as well, but only the given positions are looked at.
  const auto present = roster_entry_status(list, students);
  EXPECT_EQ(present, (std::vector<std::size_t>{0, 9}));
  EXPECT_TRUE(roster_entry_role({}).empty());
  EXPECT_TRUE(roster_entry_status(list, {}).empty());
  // A position past the entries (the list changed meanwhile) is not kept.
  const std::size_t stale[] = {0, 42};
  EXPECT_EQ(roster_entry_status(list, stale), (std::vector<std::size_t>{0}));
}

TEST(ParticipantFilters, ParticipantIdsAreCopiesInEntryOrder) {
  auto removed = base::json::parse(
      R"({"x1":{"participantId":"p1"},"x2":{"participantId":7},"x3":{"participantId":null},)"
      R"("x4":{"participantId":""},"x5":"p5","x6":{"participantId":"p6"}})");
  ASSERT_TRUE(removed);
  auto ids = roster_entry_participant(*removed);
  // The texts outlive the document they came from.
  removed.reset();
  // An empty id is kept, while numbers, null and the plain text "p5" are dropped.
  EXPECT_EQ(ids, (std::vector<std::string>{"p1", "", "p6"}));
  EXPECT_TRUE(roster_entry_participant(Json::array({Json::object()})).empty());
  EXPECT_TRUE(roster_entry_participant(Json()).empty());
}

}  // namespace
}  // namespace literacy
