// The live room's rows read from the class snapshot, as tables of snapshots and rows.
#include <gtest/gtest.h>

#include <chrono>

#include "desktop/workspace/room/participant_rows.hpp"

namespace {

using workspace::room::Json;
using workspace::room::LiveParticipant;

// Checks how class-snapshot JSON turns into the rows and reward lines of the live room. Both tests
// share this participant list and first turn rewards into counts, one per participant in list
// order, which the row and label builders then take along with the viewer's own id. The list mixes
// well-formed entries with a participant who has left, a flag written as a string and a numeric
// id.
const Json kParticipants = Json::parse(R"([
  {"id": "t", "role": "teacher", "status": "present", "canPublishAudio": true,
   "canPublishVideo": true, "canWriteBoard": true, "canEditMaterials": true},
  {"id": "gone", "role": "student", "status": "left", "canWriteBoard": true},
  {"id": "me", "role": "student", "status": "present", "canPublishAudio": true,
   "canPublishVideo": "true", "canWriteBoard": true, "canEditMaterials": false},
  {"id": "s2", "role": "student", "status": "present", "canWriteBoard": true,
   "canEditMaterials": true},
  {"id": 7, "role": "observer", "status": "present"}
])");

TEST(LiveRoomRows, PresentParticipantsWithTheirBindingHandAndStars) {
  const Json bindings = Json::parse(R"([
    {"participantId": "me", "vendorUserId": "v-me"}, {"participantId": "me", "vendorUserId": "x"},
    {"participantId": "t", "vendorUserId": 3}, {"participantId": "s2", "vendorUserId": "v-s2"}])");
  const Json rewards = Json::parse(R"([
    {"participantId": "s2", "count": "3"}, {"participantId": "s2", "count": "9"},
    {"participantId": "me", "count": 5}, {"participantId": "t", "count": "x"}])");
  const Json hands = Json::parse(R"([
    {"participantId": "s2", "raised": false}, {"participantId": "s2", "raised": true},
    {"participantId": "me", "raised": "true"}])");
  // Counts keep the list's order and include "gone", so index 3 is s2 and index 4 the entry whose
  // id is the number 7.
  const auto counts = workspace::room::reward_counts_from_json(kParticipants, rewards);
  ASSERT_EQ(counts.size(), 5u);
  EXPECT_EQ(counts[3].count, 3u);  // the first entry of the id wins
  EXPECT_EQ(counts[2].count, 0u);  // a count written as a number counts 0
  EXPECT_EQ(counts[0].count, 0u);
  EXPECT_EQ(counts[4].participant_id, Json(7));

  const auto rows =
      workspace::room::participants_from_json(kParticipants, bindings, counts, hands, Json("me"));
  // "gone" has no row. A vendor id that is not a string becomes empty, as does the numeric
  // participant id, and "me" keeps its first binding. The string "true" does not grant video. The
  // fourth flag needs both board and materials rights, so "me" fails it. The last flag is the
  // raised hand: s2's later true counts despite the earlier false.
  const std::vector<LiveParticipant> want = {
      {"", "t", "老师", 0, true, true, true, true, false},
      {"v-me", "me", "我", 0, false, true, false, false, false},
      {"v-s2", "s2", "学生", 3, false, false, false, true, true},
      {"", "", "学生", 0, false, false, false, false, false},
  };
  EXPECT_EQ(rows, want);
}

TEST(LiveRoomRows, RewardLinesForStudentsOnly) {
  struct Case {
    const char* rewards;
    std::vector<std::string> want;
  };
  // Lines follow the order gone, me, s2. "+1" reads as 1, "-1" as 0, and a student without an
  // entry gets 0.
  const Case cases[] = {
      {"[]", {"学生获得 0 颗小星星", "你本节课获得 0 颗小星星", "学生获得 0 颗小星星"}},
      {R"([{"participantId": "s2", "count": "3"}, {"participantId": "me", "count": "+1"}])",
       {"学生获得 0 颗小星星", "你本节课获得 1 颗小星星", "学生获得 3 颗小星星"}},
      {R"([{"participantId": "me", "count": "-1"}, {"participantId": "gone", "count": "2"}])",
       {"学生获得 2 颗小星星", "你本节课获得 0 颗小星星", "学生获得 0 颗小星星"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.rewards);
    const auto counts =
        workspace::room::reward_counts_from_json(kParticipants, Json::parse(c.rewards));
    EXPECT_EQ(workspace::room::reward_labels(kParticipants, counts, Json("me")), c.want);
  }
  // Having left does not exclude a student here, so gone, me and s2 make three; the teacher and
  // the observer are out.
  EXPECT_EQ(workspace::room::students(kParticipants).size(), 3u);
  EXPECT_TRUE(workspace::room::students(Json::object()).empty());
}

}  // namespace
