// Joining a class session, its media grant, the lesson stage and the board's material requests,
// against the local classroom service; the realtime client is the scripted fake.
#include <gtest/gtest.h>

#include "core/control/control_client.hpp"
#include "core/control/dev_login.hpp"
#include "core/control/media/credentials.hpp"
#include "core/control/room/room_client.hpp"
#include "core/control/scene/materials.hpp"
#include "core/control/scene/objects.hpp"
#include "local_service.hpp"
#include "support/fake_realtime.hpp"

using control::ControlClient;
using control::Json;
using testing_support::LocalService;

namespace {

// Goes into the active-session path and the session-opening body, so the expected strings below
// are built from it.
const std::string kLesson = "7c2d9e4f-1a3b-4c5d-8e6f-9a0b1c2d3e4f";
// kTeacherMedia is this id with its hyphens removed, so the two have to be changed together.
const std::string kTeacher = "0d5e7a4c-1f2b-4a3c-8d9e-6b7a5c4d3e21";
// The teacher's media user id, as the service names it in the realtime identity and the grant.
const std::string kTeacherMedia = "0d5e7a4c1f2b4a3c8d9e6b7a5c4d3e21";

// Joins a room through the real HTTP client and the local service, while the realtime side is the
// shared fake. The service object is shared between tests, so SetUp has to undo whatever switches
// and requests an earlier test left in it.
class ClassroomOps : public ::testing::Test {
 protected:
  void SetUp() override {
    service.reset();
    // Without arguments this puts the default switches back, which reset() alone does not do.
    service.set_classroom();
    client.emplace(*ControlClient::create(service.address(), {.agent = {}, .clock = &clock}));
    ASSERT_TRUE(control::dev_login(*client, "teacher"));
    // Drops the login's own requests, so a test's counts start from zero.
    service.reset();
  }
  std::string base() const { return "/v1/tenants/" + service.tenant() + "/"; }
  std::string active_path() const { return base() + "lessons/" + kLesson + "/active-session"; }
  // Adds one for each request to the path whose method matches. Paths are logged with a leading
  // slash, which base() supplies.
  std::size_t count(const std::string& method, const std::string& path) {
    std::size_t n = 0;
    for (const auto& r : service.requests_to(path)) n += r["method"] == method;
    return n;
  }

  // Records what the room builds its realtime client from.
  control::room::RealtimeOpener opener() {
    // The lambda holds this fixture by pointer, so it must not be called after the test ends.
    // Every call leaves an entry in opened, which is how tests tell that a join got as far as the
    // realtime client.
    return [this](const ControlClient&, const std::string& tenant, const std::string& session_path,
                  const Json& answer, const Json& checkpoint, const std::string& device)
               -> std::expected<std::unique_ptr<control::room::RealtimeLink>, std::string> {
      opened.push_back({tenant, session_path, answer, checkpoint, device});
      // The session id is the last path segment: "v1/tenants/T/sessions/S" gives "S".
      fake->state = testing_support::joined_state(session_path.substr(session_path.rfind('/') + 1));
      fake->state.participant["id"] = kTeacher;
      // Each link wraps the same fake, so a test can still read its state and submissions after
      // the room that owned the link is gone. A later join overwrites the state of the earlier
      // one.
      return std::make_unique<testing_support::FakeLink>(fake);
    };
  }
  // may_open decides whether a lesson without a session gets one by a POST or the join fails. solo
  // asks for a class of one instead of two.
  std::expected<control::room::RoomClient, std::string> join(bool may_open, bool solo = false) {
    return control::room::RoomClient::join(
        opener(), *client, {service.tenant(), kLesson, may_open, "device-1", solo, false});
  }

  // Holds copies, because the opener's arguments are references that may not outlive the call.
  struct Opened {
    std::string tenant, session_path;
    Json answer, checkpoint;
    std::string device;
  };
  LocalService& service = LocalService::get();
  // Starts at 2027-01-15T08:00:00Z. Declared before client, which keeps a pointer to it, so that
  // it is destroyed after the client.
  base::ManualClock clock{1'800'000'000'000, 0};
  // Empty until SetUp, since creating it can fail and needs the service's address.
  std::optional<ControlClient> client;
  std::shared_ptr<testing_support::FakeRealtime> fake =
      std::make_shared<testing_support::FakeRealtime>();
  std::vector<Opened> opened;
};

// Without permission to open, the join fails with "the teacher has not opened the class yet" and
// must leave no session behind on the service.
TEST_F(ClassroomOps, NoSessionAndMayNotOpen) {
  EXPECT_EQ(join(false).error(), "老师尚未开启课堂，请稍后再进入");
  EXPECT_EQ(count("POST", base() + "sessions"), 0u);
  EXPECT_TRUE(opened.empty());
}

// Runs the whole join twice, for a class of two and a class of one, and checks what the service
// and the opener each received.
TEST_F(ClassroomOps, OpensWithThePolicyAndJoins) {
  for (const bool solo : {false, true}) {
    // The switches, the service's record and the opener's record are all cleared for each pass.
    // The second pass must open a session of its own: had it found the first one, it would send no
    // POST and the count below would be 0.
    service.set_classroom();
    service.reset();
    opened.clear();
    auto room = join(true, solo);
    ASSERT_TRUE(room) << room.error();
    const auto posts = service.requests_to(base() + "sessions");
    ASSERT_EQ(posts.size(), 1u);
    // Compared as text, so key order and types count too: maxParticipants is a number,
    // consentPolicyVersion a string.
    EXPECT_EQ(posts[0]["body"].get<std::string>(),
              R"({"lessonId":")" + kLesson + R"(","policy":{"maxParticipants":)" +
                  (solo ? "1" : "2") +
                  R"(,"provider":"trtc","allowStudentBoard":false,"allowStudentScreen":false,)"
                  R"("recordingDefault":false,"aiDefault":false,"consentPolicyVersion":"1"}})");
    ASSERT_EQ(opened.size(), 1u);
    const std::string id = opened[0].answer["snapshot"]["session"]["id"];
    // The opener gets the path without a leading slash, hence substr(1), while the service logs it
    // with one.
    EXPECT_EQ(opened[0].session_path, base().substr(1) + "sessions/" + id);
    EXPECT_TRUE(opened[0].answer.contains("identity"));
    EXPECT_EQ(opened[0].device, "device-1");  // what a closed connection rejoins with
    const auto joins = service.requests_to(base() + "sessions/" + id + "/realtime/join");
    ASSERT_EQ(joins.size(), 1u);
    EXPECT_EQ(joins[0]["body"].get<std::string>(), R"({"deviceId":"device-1","takeOver":false})");
    EXPECT_EQ(room->handle()->session_id, id);
  }
}

// A free board is a lesson made on the spot and then joined solo. start_free_board returns the
// room together with the lesson that the maker supplied.
TEST_F(ClassroomOps, FreeBoardJoinsItsLessonAlone) {
  int made = 0;
  const control::room::FreeBoardMaker maker =
      [&](const ControlClient&,
          std::string_view) -> std::expected<model::study::Lesson, std::string> {
    // Counts the maker's calls, so that the end of the test can show whether a refused tenant got
    // this far.
    ++made;
    model::study::Lesson lesson;
    lesson.id = kLesson;
    lesson.title = "自由白板";
    return lesson;
  };
  auto board = control::room::RoomClient::start_free_board(opener(), maker, *client,
                                                           service.tenant(), "device-1");
  ASSERT_TRUE(board) << board.error();
  EXPECT_EQ(board->second.title, "自由白板");
  const auto posts = service.requests_to(base() + "sessions");
  ASSERT_EQ(posts.size(), 1u);
  // The trailing comma belongs to the check: without it 10 or 12 would match as well.
  EXPECT_NE(posts[0]["body"].get<std::string>().find(R"("maxParticipants":1,)"), std::string::npos);
  EXPECT_EQ(
      control::room::RoomClient::start_free_board(opener(), maker, *client, "studio", "device-1")
          .error(),
      "机构编号无效");
  // Still 1 after the second call: "studio" is refused as a tenant id before the maker runs, so no
  // lesson is created for a board that cannot open.
  EXPECT_EQ(made, 1);
}

// Someone else opens the session between this client's look and its POST. The join looks again
// after the conflict and enters the session it then finds, which makes two GETs but a single POST.
TEST_F(ClassroomOps, ConflictThenTheOtherSession) {
  service.set_classroom({{"raceOpen", true}});
  auto room = join(true);
  ASSERT_TRUE(room) << room.error();
  EXPECT_EQ(count("GET", active_path()), 2u);
  EXPECT_EQ(count("POST", base() + "sessions"), 1u);
  ASSERT_EQ(opened.size(), 1u);
}

// When the realtime join is refused and the lesson's session is still the same one, the refusal is
// returned as it is, with no second attempt.
TEST_F(ClassroomOps, RefusedJoinSameSessionIsFinal) {
  service.set_classroom({{"refuseJoin", "once"}});
  EXPECT_EQ(join(true).error(), "课堂连接已被占用");
  EXPECT_TRUE(opened.empty());
  std::size_t joins = 0;
  // The session id is not known here because the opener was not reached, so the joins are found by
  // the end of their path.
  for (const auto& r : service.requests())
    joins += r["path"].get<std::string>().ends_with("/realtime/join");
  EXPECT_EQ(joins, 1u);
}

// Here the refused session has been replaced by another by the time of the refusal, so the join is
// tried once more, against the new one.
TEST_F(ClassroomOps, RefusedJoinOtherSessionGetsOneMoreTry) {
  service.set_classroom({{"refuseJoin", "reopen"}});
  auto room = join(true);
  ASSERT_TRUE(room) << room.error();
  std::vector<std::string> joined;
  for (const auto& r : service.requests())
    if (r["path"].get<std::string>().ends_with("/realtime/join")) joined.push_back(r["path"]);
  ASSERT_EQ(joined.size(), 2u);
  // Different paths mean different session ids; a plain repeat of the first join would give equal
  // ones.
  EXPECT_NE(joined[0], joined[1]);
  EXPECT_EQ(opened.size(), 1u);
}

// A checkpoint stored for the session is handed to the opener. With the key switched off, the
// opener gets JSON null and the join still succeeds.
TEST_F(ClassroomOps, CheckpointWithAndWithoutTheKey) {
  // The room is a temporary and is gone after this line; the session id is then read from the
  // fake, which the fixture keeps alive.
  ASSERT_TRUE(join(true));
  const std::string id = fake->state.session()["id"];
  service.store_checkpoint(id, Json{{"revision", "5"}});
  ASSERT_TRUE(join(false));  // the lesson's session now exists
  ASSERT_EQ(opened.size(), 2u);
  EXPECT_EQ(opened[1].checkpoint, (Json{{"revision", "5"}}));
  service.set_classroom({{"checkpointKey", false}});
  ASSERT_TRUE(join(true));
  EXPECT_TRUE(opened.back().checkpoint.is_null());
  // The switch outlives the service's reset: left off, later joins in this run get no checkpoint.
  service.set_classroom();
}

// Three joins fail at different points: the tenant check, the opener itself, and the service's
// answer about the active session.
TEST_F(ClassroomOps, FailuresLeaveNothing) {
  auto bad = control::room::RoomClient::join(opener(), *client,
                                             {"not-a-tenant", kLesson, true, "d", false, false});
  EXPECT_EQ(bad.error(), "机构编号无效");
  // This opener does not write to opened, so the final check speaks for the first and the third
  // join. Its error text has to come through unchanged.
  auto refused = control::room::RoomClient::join(
      [](auto&&...) -> std::expected<std::unique_ptr<control::room::RealtimeLink>, std::string> {
        return std::unexpected(std::string("同步连接失败"));
      },
      *client, {service.tenant(), kLesson, true, "d", false, false});
  EXPECT_EQ(refused.error(), "同步连接失败");
  // Set last, because the join above asks for the same path and would otherwise fail here instead
  // of in its opener.
  service.set_fault({{"path", base() + "lessons/" + kLesson + "/active-session"}, {"status", 503}});
  EXPECT_FALSE(join(true));
  EXPECT_TRUE(opened.empty());
}

// A joined room's handle with the media plan the service grants for.
class MediaGrant : public ClassroomOps {
 protected:
  // The room is local and is destroyed when SetUp returns, so the handle is copied out and the
  // tests work with the copy. The reset then removes the join's requests from the record.
  void SetUp() override {
    ClassroomOps::SetUp();
    auto room = join(true);
    ASSERT_TRUE(room) << room.error();
    handle.emplace(*room->handle());
    service.reset();
  }
  // The participant id is taken as Json rather than a string, so that a test can put a number in
  // its place.
  Json plan(Json participant_id = kTeacher) const {
    return Json{
        {"provider", "trtc"},
        {"mediaEpoch", "2"},
        {"providerRoomId", "room_e1f2a3b4"},
        {"bindings",
         Json::array({{{"participantId", participant_id}, {"vendorUserId", kTeacherMedia}}})}};
  }
  // Each call replaces the previous switches as a whole, so nothing carries over from one case to
  // the next.
  std::expected<control::media::CheckedGrant, std::string> grant(const Json& switches) {
    service.set_classroom(switches);
    return control::media::credentials(*handle, plan(), kTeacher);
  }
  std::optional<control::room::RoomHandle> handle;
};

// A binding whose participant id is the number 7, and a plan with no bindings, both end in "not
// ready, please retry". The check is local: without a binding for the participant no credentials
// request goes out.
TEST_F(MediaGrant, BindingUnderANumberSendsNothing) {
  service.reset();
  EXPECT_EQ(control::media::credentials(*handle, plan(7), kTeacher).error(),
            "音视频连接尚未准备好，请重试");
  EXPECT_EQ(control::media::credentials(*handle, Json::object(), kTeacher).error(),
            "音视频连接尚未准备好，请重试");
  EXPECT_TRUE(service.requests().empty());
}

// The epoch and provider in the request come from the plan, the connection id and lease term from
// the handle. All four travel as strings.
TEST_F(MediaGrant, BodyAndGrant) {
  auto checked = grant(Json::object());
  ASSERT_TRUE(checked) << checked.error();
  EXPECT_EQ(checked->checked.app_id, 1400000001u);
  EXPECT_EQ(checked->grant.class_session_id, handle->session_id);
  const auto posts =
      service.requests_to(base() + "sessions/" + handle->session_id + "/credentials");
  ASSERT_EQ(posts.size(), 1u);
  EXPECT_EQ(posts[0]["body"].get<std::string>(),
            R"({"mediaEpoch":"2","provider":"trtc","connectionId":")" + handle->connectionId +
                R"(","leaseTerm":")" + handle->leaseTerm + R"("})");
}

// Each case changes one field of an otherwise valid grant and says whether the client still takes
// it.
TEST_F(MediaGrant, Values) {
  struct Case {
    Json grant;
    bool accepted;
  };
  // The provider must match the plan's in letter case. An app id may carry a plus sign but must be
  // above zero and fit 32 bits: 4294967296 is one more than the largest such value. A token may
  // have 8192 characters but not 8193, and the media user must be the one in the plan's binding.
  const Case cases[] = {
      {{{"provider", "TRTC"}}, false},
      {{{"appId", "+42"}}, true},
      {{{"appId", "0"}}, false},
      {{{"appId", "-5"}}, false},
      {{{"appId", "4294967296"}}, false},
      {{{"appId", ""}}, false},
      {{{"token", std::string(8192, 't')}}, true},
      {{{"token", std::string(8193, 't')}}, false},
      {{{"privateMapKey", ""}}, false},
      {{{"vendorUserId", "u_other"}}, false},
  };
  for (const auto& c : cases) {
    auto checked = grant({{"grant", c.grant}});
    EXPECT_EQ(checked.has_value(), c.accepted) << c.grant.dump();
    if (!c.accepted) {
      EXPECT_EQ(checked.error(), "媒体凭证与当前课堂不一致") << c.grant.dump();
    }
  }
  auto upper = handle->session_id;
  // The cast matters: std::toupper is undefined for a negative char.
  for (char& ch : upper) ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
  // The same session id in capitals is refused, so the ids are compared exactly and not as parsed
  // UUIDs.
  EXPECT_FALSE(grant({{"grant", {{"classSessionId", upper}}}}));
  // An expiry that cannot be read as a time has its own message, apart from the mismatch above.
  EXPECT_EQ(grant({{"grant", {{"expiresAt", "soon"}}}}).error(), "媒体凭证期限无效");
}

// A grant is accepted with 15 to 310 seconds left and used for at most 300. The pairs sit on both
// sides of each limit, and nullopt marks a refusal.
TEST_F(MediaGrant, LifetimeOnTheServiceClock) {
  // The manual clock is far from the service's: the window is measured on the Date header and
  // valid-until on the local clock.
  const std::pair<int, std::optional<std::int64_t>> cases[] = {
      {14, std::nullopt}, {15, 15}, {310, 300}, {311, std::nullopt}};
  for (const auto& [lifetime, use] : cases) {
    auto checked = grant({{"expiresIn", lifetime}});
    if (!use) {
      EXPECT_EQ(checked.error(), "媒体凭证已过期或期限异常") << lifetime;
      continue;
    }
    ASSERT_TRUE(checked) << lifetime << ": " << checked.error();
    // For a lifetime of 310 this is the local time plus 300,000 ms, for 15 it is plus 15,000.
    EXPECT_EQ(checked->valid_until_ms, clock.unix_ms() + *use * 1000) << lifetime;
  }
}

// With the Date header missing or unreadable, the remaining time is measured on the local clock
// instead, under the same limits.
TEST_F(MediaGrant, LifetimeOnTheLocalClockWithoutAServiceDate) {
  // The service states a fixed expiry; only the manual clock moves.
  const std::int64_t expiry_ms = 1'800'000'200'000;
  // The same moment as expiry_ms, 200 seconds after the manual clock's starting time; change one
  // and the other has to follow.
  const Json expiring = {{"expiresAt", "2027-01-15T08:03:20Z"}};
  for (const char* date : {"none", "bad"}) {
    // 199.5 s before the expiry: the window is counted in whole seconds.
    clock.set_unix_ms(expiry_ms - 199'500);
    auto checked = grant({{"grant", expiring}, {"date", date}});
    ASSERT_TRUE(checked) << date << ": " << checked.error();
    // 199.5 seconds are rounded down to 199, so the grant is dropped slightly early rather than
    // used past its expiry.
    EXPECT_EQ(checked->valid_until_ms, clock.unix_ms() + 199'000) << date;
    clock.set_unix_ms(expiry_ms - 305'500);  // used for at most five minutes
    checked = grant({{"grant", expiring}, {"date", date}});
    ASSERT_TRUE(checked) << date << ": " << checked.error();
    // 305.5 seconds count as 305, which is inside the accepted 310 but is cut to 300.
    EXPECT_EQ(checked->valid_until_ms, clock.unix_ms() + 300'000) << date;
    clock.set_unix_ms(expiry_ms + 480'000);  // the local clock eight minutes past the expiry
    EXPECT_EQ(grant({{"grant", expiring}, {"date", date}}).error(), "媒体凭证已过期或期限异常")
        << date;
  }
}

TEST_F(MediaGrant, StageRequests) {
  auto stage = control::scene::fetch_stage(*handle);
  ASSERT_TRUE(stage) << stage.error();
  // A class nobody has moved opens on its first stage.
  EXPECT_EQ(stage->stage, model::preparation::LessonStage::warmup);
  auto set = control::scene::set_stage(*handle, model::preparation::LessonStage::wrapup);
  ASSERT_TRUE(set) << set.error();
  EXPECT_EQ(set->stage, model::preparation::LessonStage::wrapup);
  const auto posts = service.requests_to(base() + "sessions/" + handle->session_id + "/stage");
  // requests_to does not filter by method: entry 0 is the fetch and entry 1 the change.
  ASSERT_EQ(posts.size(), 2u);
  EXPECT_EQ(posts[1]["body"].get<std::string>(), R"({"stage":"wrapup"})");
}

// The materials calls, recording what they were asked.
class RecordingFiles : public control::scene::MaterialFiles {
 public:
  // Keeps what it was asked for and returns three bytes, a size the test can recognise later.
  std::expected<std::vector<std::uint8_t>, std::string> image_read_grant(
      const ControlClient&, std::string_view, const Json& manifest, const Json& source,
      control::scene::Progress&) override {
    grants.push_back({manifest, source});
    return std::vector<std::uint8_t>{1, 2, 3};
  }
  std::expected<control::scene::Rendition, std::string> original_rendition(const Json&) override {
    return std::unexpected(std::string("素材清单缺少原文件"));
  }
  std::expected<void, std::string> check_rendition(const Json&,
                                                   std::span<const std::uint8_t>) override {
    return {};
  }
  // Reports nothing cached, so content cannot be taken from an earlier download.
  std::optional<std::filesystem::path> cached_folder(std::string_view, std::string_view) override {
    return std::nullopt;
  }
  // The manifest comes first in each pair, the source second.
  std::vector<std::pair<Json, Json>> grants;
};

// The three ids differ, so a body that mixes up snapshot, item and instance fails its comparison.
const base::Uuid kSnapshot = *base::Uuid::parse("11111111-2222-4333-8444-555555555555");
const base::Uuid kItem = *base::Uuid::parse("66666666-7777-4888-8999-aaaaaaaaaaaa");
const base::Uuid kInstance = *base::Uuid::parse("bbbbbbbb-cccc-4ddd-8eee-ffffffffffff");

// A live source is submitted straight to the realtime side. A file from the preparation first
// needs its manifest from the service, and that answer then becomes part of the submission.
TEST_F(MediaGrant, AddingMaterials) {
  const std::string material_path =
      base() + "sessions/" + handle->session_id + "/realtime/material";
  model::board::Source live{model::board::Source::Live{*base::Uuid::parse(kTeacher)}};
  ASSERT_TRUE(control::scene::add_from_preparation(*handle, live, kInstance, nullptr, "17"));
  EXPECT_TRUE(service.requests().empty());
  EXPECT_EQ(fake->submitted.back().first, "live-videos");
  // The missing placement is sent as an explicit null, and the scene revision stays a string.
  EXPECT_EQ(base::json::dump(fake->submitted.back().second),
            R"({"instanceId":"bbbbbbbb-cccc-4ddd-8eee-ffffffffffff","placement":null,)"
            R"("expectedSceneRevision":"17","participantId":")" +
                kTeacher + R"("})");

  model::board::Source file{model::board::Source::File{kSnapshot, kSnapshot, kSnapshot, kItem}};
  // The service now leaves the item out of its answer; the submission must still carry the key,
  // with null.
  service.set_classroom({{"item", false}});
  ASSERT_TRUE(control::scene::add_from_preparation(*handle, file, kInstance, nullptr, "3"));
  const auto& [path, body] = fake->submitted.back();
  EXPECT_EQ(path, "materials/from-preparation");
  std::vector<std::string> keys;
  // Json keeps insertion order, so this list pins the order of the keys as well as their names.
  for (const auto& [key, value] : body.items()) keys.push_back(key);
  EXPECT_EQ(keys, (std::vector<std::string>{"instanceId", "placement", "expectedSceneRevision",
                                            "preparationSnapshotId", "itemId", "source", "manifest",
                                            "item"}));
  EXPECT_TRUE(body["item"].is_null());
  EXPECT_EQ(body["manifest"]["manifestId"], "m-" + kItem.to_string());
  EXPECT_EQ(body["source"], file.serialize());
  const auto posts = service.requests_to(material_path);
  ASSERT_EQ(posts.size(), 1u);
  EXPECT_EQ(posts[0]["body"].get<std::string>(), R"({"preparationSnapshotId":")" +
                                                     kSnapshot.to_string() + R"(","itemId":")" +
                                                     kItem.to_string() + R"("})");
}

// Content is read when the manifest the service names now is the one recorded with the material on
// the board.
TEST_F(MediaGrant, MaterialContent) {
  RecordingFiles files;
  control::scene::Progress progress;
  const std::string item = kItem.to_string();
  fake->resources["materials/a"] = Json{{"sourcePreparationSnapshotId", kSnapshot.to_string()},
                                        {"sourceItemId", item},
                                        {"manifestId", "m-" + item}};
  // The board's record says "m-" plus the item id, the service now says "m-newer". The mismatch
  // has to stop the read before any file is requested.
  service.set_classroom({{"manifestId", "m-newer"}});
  EXPECT_EQ(control::scene::material_content(*handle, files, "a", progress).error(),
            "素材版本不一致");
  EXPECT_TRUE(files.grants.empty());

  // A web link has no file behind it: the call succeeds with empty bytes and asks for nothing.
  service.set_classroom({{"kind", "web_link"}});
  auto link = control::scene::material_content(*handle, files, "a", progress);
  ASSERT_TRUE(link) << link.error();
  EXPECT_TRUE(link->bytes.empty());
  EXPECT_TRUE(files.grants.empty());

  service.set_classroom();
  auto bytes = control::scene::material_bytes(*handle, files, "a", progress);
  ASSERT_TRUE(bytes) << bytes.error();
  EXPECT_EQ(bytes->size(), 3u);
  ASSERT_EQ(files.grants.size(), 1u);
  // The source tells the file layer how to ask for the material again: the request path, without
  // its leading slash, and the snapshot and item ids.
  EXPECT_EQ(base::json::dump(files.grants[0].second),
            R"({"kind":"realtime","path":")" + base().substr(1) + "sessions/" + handle->session_id +
                R"(/realtime/material","source":{"preparationSnapshotId":")" +
                kSnapshot.to_string() + R"(","itemId":")" + item + R"("}})");
}

}  // namespace
