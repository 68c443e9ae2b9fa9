// The live room's rows read from the class snapshot, as tables of snapshots and rows.
#include <gtest/gtest.h>

#include <chrono>

#include "desktop/workspace/room/live_writers.hpp"
#include "desktop/workspace/room/participant_rows.hpp"

namespace {

using workspace::room::Json;
using workspace::room::LiveParticipant;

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
  const auto counts = workspace::room::reward_counts_from_json(kParticipants, rewards);
  ASSERT_EQ(counts.size(), 5u);
  EXPECT_EQ(counts[3].count, 3u);  // the first entry of the id wins
  EXPECT_EQ(counts[2].count, 0u);  // a count written as a number counts 0
  EXPECT_EQ(counts[0].count, 0u);
  EXPECT_EQ(counts[4].participant_id, Json(7));

  const auto rows = workspace::room::participants_from_json(kParticipants, bindings, counts, hands,
                                                            Json("me"));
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
  EXPECT_EQ(workspace::room::students(kParticipants).size(), 3u);
  EXPECT_TRUE(workspace::room::students(Json::object()).empty());
}

TEST(LiveRoomRows, LiveWritersArePresentBoardWritersWithADecimalVersion) {
  struct Case {
    const char* participant;
    const char* binding;
    std::optional<std::uint64_t> version;  // of "v"
  };
  const Case cases[] = {
      {R"({"id": "p", "status": "present", "canWriteBoard": true, "version": "+7"})",
       R"({"participantId": "p", "vendorUserId": "v"})", 7},
      {R"({"id": "p", "status": "present", "canWriteBoard": true,
           "version": "18446744073709551615"})",
       R"({"participantId": "p", "vendorUserId": "v"})", 18446744073709551615ull},
      {R"({"id": "p", "status": "present", "canWriteBoard": true,
           "version": "18446744073709551616"})",
       R"({"participantId": "p", "vendorUserId": "v"})", std::nullopt},
      {R"({"id": "p", "status": "present", "canWriteBoard": true, "version": "7a"})",
       R"({"participantId": "p", "vendorUserId": "v"})", std::nullopt},
      {R"({"id": "p", "status": "present", "canWriteBoard": true, "version": 7})",
       R"({"participantId": "p", "vendorUserId": "v"})", std::nullopt},
      {R"({"id": "p", "status": "left", "canWriteBoard": true, "version": "7"})",
       R"({"participantId": "p", "vendorUserId": "v"})", std::nullopt},
      {R"({"id": "p", "status": "present", "version": "7"})",
       R"({"participantId": "p", "vendorUserId": "v"})", std::nullopt},
      {R"({"id": "p", "status": "present", "canWriteBoard": true, "version": "7"})",
       R"({"participantId": "q", "vendorUserId": "v"})", std::nullopt},
      {R"({"id": 1, "status": "present", "canWriteBoard": true, "version": "7"})",
       R"({"participantId": 1.0, "vendorUserId": "v"})", std::nullopt},
      {R"({"id": 1, "status": "present", "canWriteBoard": true, "version": "7"})",
       R"({"participantId": 1, "vendorUserId": "v"})", 7},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.participant) + " " + c.binding);
    Json snapshot;
    snapshot["participants"] = Json::array({Json::parse(c.participant)});
    snapshot["mediaPlan"]["bindings"] = Json::array({Json::parse(c.binding)});
    const auto writers = workspace::room::live_writers(snapshot);
    if (c.version) {
      EXPECT_EQ(writers, (std::map<std::string, std::uint64_t>{{"v", *c.version}}));
    } else {
      EXPECT_TRUE(writers.empty());
    }
  }
  // A later pair for the same vendor user id replaces the earlier one.
  const Json snapshot = Json::parse(R"({"participants": [
      {"id": "a", "status": "present", "canWriteBoard": true, "version": "1"},
      {"id": "b", "status": "present", "canWriteBoard": true, "version": "2"}],
    "mediaPlan": {"bindings": [{"participantId": "a", "vendorUserId": "v"},
                               {"participantId": "b", "vendorUserId": "v"}]}})");
  EXPECT_EQ(workspace::room::live_writers(snapshot), (std::map<std::string, std::uint64_t>{{"v", 2}}));
  EXPECT_TRUE(workspace::room::live_writers(Json("x")).empty());
}

TEST(LiveRoomRows, GrantRenewalHalvesTheLastTwoMinutesAndNeverLiesBehind) {
  using namespace std::chrono_literals;
  const workspace::room::SystemTime now{std::chrono::seconds(1'700'000'000)};
  struct Case {
    std::chrono::seconds left;
    std::chrono::milliseconds delay;
  };
  const Case cases[] = {{30s, 15s}, {600s, 60s}, {120s, 60s}, {119s, 59500ms}, {0s, 0s},
                        {-5s, 0s}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.left.count());
    EXPECT_EQ(workspace::room::grant_refresh_at(now + c.left, now), now + c.delay);
  }
}

}  // namespace
