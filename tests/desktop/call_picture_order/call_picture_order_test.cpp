// The call pictures' order read from the participant list, as a table of lists.
#include <gtest/gtest.h>

#include "desktop/cloud_scene/participant_rank.hpp"

namespace {

using base::json::Json;
using base::Uuid;
using cloud_scene::ParticipantRank;

// Writes n in decimal, left-padded with zeros to the twelve digits of the last group, so id(10)
// ends in 10 and not in a hexadecimal 0a. The parse result is dereferenced unchecked, so n must
// not be negative.
Uuid id(int n) {
  return *Uuid::parse("00000000-0000-4000-8000-" + std::string(12 - std::to_string(n).size(), '0') +
                      std::to_string(n));
}

TEST(CallPictureOrder, RankIsTheFirstListingOfTheCanonicalId) {
  // Positions count every entry, including repeats and ones whose id is unusable: id(4) is
  // expected at 5 because the second listing of id(1), the upper-case id and the numeric id all
  // take a place before it. Its role is an array, which does not count as teacher.
  const Json list = Json::parse(R"([
    {"id": "00000000-0000-4000-8000-000000000001", "role": "student"},
    {"id": "00000000-0000-4000-8000-000000000002", "role": "teacher"},
    {"id": "00000000-0000-4000-8000-000000000001", "role": "teacher"},
    {"id": "00000000-0000-4000-8000-00000000000A", "role": "teacher"},
    {"id": 3, "role": "teacher"},
    {"id": "00000000-0000-4000-8000-000000000004", "role": ["teacher"]}
  ])");
  struct Case {
    Uuid id;
    std::optional<std::pair<std::size_t, bool>> want;
  };
  const Case cases[] = {
      {id(1), std::pair{0u, false}},  // the first of two listings
      {id(2), std::pair{1u, true}},
      {*Uuid::parse("00000000-0000-4000-8000-00000000000a"), std::nullopt},  // upper case differs
      {id(3), std::nullopt},
      {id(4), std::pair{5u, false}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.id.to_string());
    const auto rank = cloud_scene::participant_rank(list, c.id);
    ASSERT_EQ(rank.has_value(), c.want.has_value());
    if (rank) {
      EXPECT_EQ(rank->position, c.want->first);
      EXPECT_EQ(rank->teacher, c.want->second);
    }
  }
  // A list that is not an array ranks nobody, rather than failing.
  EXPECT_FALSE(cloud_scene::participant_rank(Json::object(), id(1)));
}

TEST(CallPictureOrder, UnlistedFirstThenTheTeacherThenListOrder) {
  const Json list = Json::parse(R"([
    {"id": "00000000-0000-4000-8000-000000000003", "role": "student"},
    {"id": "00000000-0000-4000-8000-000000000001", "role": "student"},
    {"id": "00000000-0000-4000-8000-000000000002", "role": "teacher"}
  ])");
  struct Case {
    std::vector<Uuid> ids;
    std::vector<Uuid> want;
  };
  // In the first case the teacher, id(2), leads although listed last; id(3) at position 0 then
  // precedes id(1) at position 1.
  const Case cases[] = {
      {{id(1), id(2), id(3)}, {id(2), id(3), id(1)}},
      {{id(1), id(9), id(2), id(8)}, {id(9), id(8), id(2), id(1)}},  // unlisted keep their order
      {{}, {}},
  };
  for (const Case& c : cases) {
    // The sort works in place and the cases are const, hence the copy.
    auto ids = c.ids;
    cloud_scene::sort_by_rank(ids, list);
    EXPECT_EQ(ids, c.want);
  }
  // Ties must compare false, as a strict ordering requires: two unlisted ids, or a rank against
  // itself.
  EXPECT_FALSE(cloud_scene::ranks_before(std::nullopt, std::nullopt));
  EXPECT_TRUE(cloud_scene::ranks_before(std::nullopt, ParticipantRank{0, true}));
  EXPECT_FALSE(cloud_scene::ranks_before(ParticipantRank{0, true}, ParticipantRank{0, true}));
}

}  // namespace
