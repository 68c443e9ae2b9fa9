// Materials put on the shared board: the insert's guard, box, stacking and selection, the two
// job completions, shared playback targets, call pictures and the layout undo notices.
#include <gtest/gtest.h>

#include <fstream>
#include <limits>

#include "core/base/rfc3339.hpp"
#include "core/control/scene_replica/layout_undo.hpp"
#include "core/control/temp_folder.hpp"  // tests/core/control
#include "desktop/cloud_scene/call_pictures.hpp"
#include "desktop/cloud_scene/playback.hpp"
#include "desktop/cloud_scene/share_jobs.hpp"
#include "scene_fixture.hpp"
#include "support/fake_realtime.hpp"

namespace cloud_scene::testing {
namespace {

using control::scene_replica::ListedObject;
using model::board::Placement;
using model::board::Source;
using testing_support::FakeRealtime;

// The ids follow from n, so two calls with the same n give equal sources and a test can compare
// against a fresh item(n). item(4), for example, carries 104, 204, 300 and 404, and 104 is the key
// the local file cases look up.
ClassMaterial item(int n, std::string label = "课件") {
  return ClassMaterial{std::move(label),
                       Source{Source::File{id(100 + n), id(200 + n), id(300), id(400 + n)}}};
}

// A scene that has already taken in a snapshot of revision "1" and settled. The defaults give a
// connected teacher on an empty board, and each test changes only the condition it is about.
struct InsertFixture : SceneFixture {
  explicit InsertFixture(bool teacher = true, bool with_room = true,
                         Json materials = Json::array()) {
    // Both branches apply the same role and snapshot and differ only in the realtime handle, so a
    // case without a room still has a board but no connection to insert through.
    if (with_room)
      apply(cloud_scene::testing::handle(id_text(900), fake), teacher, student(),
            snapshot("1", std::move(materials)));
    else
      apply(std::nullopt, teacher, student(), snapshot("1", std::move(materials)));
    settle();
  }
  // Needs a board with nothing else pending, since the new object is found as the first and sole
  // entry. The size check is an EXPECT and does not stop the test, so an empty map returns a
  // default Uuid here instead of dereferencing begin().
  Uuid insert(ClassMaterial content, std::optional<scene::Vec2> point) {
    with_scene(
        [&](CloudScene& s, CloudScene::Cx& cx) { s.insert_object(std::move(content), point, cx); });
    settle();
    EXPECT_EQ(s().replica.pending_materials.size(), 1u);
    return s().replica.pending_materials.empty() ? Uuid{}
                                                 : s().replica.pending_materials.begin()->first;
  }
  // Initialised before the constructor body runs, which already hands it to the scene. Sharing the
  // ownership lets a test read what was submitted afterwards.
  std::shared_ptr<FakeRealtime> fake = std::make_shared<FakeRealtime>();
};

// --- the insert

struct GuardCase {
  bool teacher;
  bool room;
  std::string notice;
};

class InsertGuard : public ::testing::TestWithParam<GuardCase> {};

// A refusal has to leave no trace: beyond the notice, there is no pending material, no fit waiting
// for its content and nothing submitted to the room.
TEST_P(InsertGuard, RefusesWithTheNoticeAndDropsTheContent) {
  const GuardCase& c = GetParam();
  InsertFixture f(c.teacher, c.room);
  f.with_scene([](CloudScene& s, CloudScene::Cx& cx) {
    s.insert_object(item(1), scene::Vec2{1, 2}, cx);
  });
  f.settle();
  EXPECT_EQ(f.s().status_text, c.notice);
  EXPECT_TRUE(f.s().replica.pending_materials.empty());
  EXPECT_TRUE(f.s().pending_fits.empty());
  EXPECT_TRUE(f.fake->submitted.empty());
}

// The middle case fixes the order of the checks. With neither the role nor the room, the notice
// about the role wins over the one about the connection.
INSTANTIATE_TEST_SUITE_P(
    Cases, InsertGuard,
    ::testing::Values(GuardCase{false, true, "仅老师可以插入课堂对象"},
                      GuardCase{false, false, "仅老师可以插入课堂对象"},  // before any snapshot
                      GuardCase{true, false, "请等待课堂连接恢复后插入"}));

ListedObject at_z(std::int32_t z) {
  ListedObject o;
  o.placement.z_index = z;
  return o;
}

// The result is one above the highest index, wherever that object stands in the list. Zero is for
// the empty list only and is no floor: a lone -5 gives -4. At the largest int32 the index stays
// put, because adding one would overflow, so further objects share the top value.
TEST(Insert, StacksOnTopAndSaturatesAtTheLargestZIndex) {
  constexpr auto kTop = std::numeric_limits<std::int32_t>::max();
  EXPECT_EQ(next_z_index({}), 0);
  EXPECT_EQ(next_z_index({at_z(3), at_z(7)}), 8);
  EXPECT_EQ(next_z_index({at_z(7), at_z(3)}), 8);
  EXPECT_EQ(next_z_index({at_z(-5)}), -4);
  EXPECT_EQ(next_z_index({at_z(kTop)}), kTop);
  EXPECT_EQ(next_z_index({at_z(kTop - 1), at_z(0)}), kTop);
}

// Here content is the area free for the object and box is the expected result, both in the same
// coordinates.
struct BoxCase {
  std::optional<scene::Vec2> point;
  scene::Rect content;
  scene::Rect box;
};

class InsertBox : public ::testing::TestWithParam<BoxCase> {};

// A given point becomes the top left corner of a fixed 420 by 315 box, whatever the content area.
// Without one, the box is the largest 4:3 rectangle that fits the area, centred along the side
// with room to spare.
TEST_P(InsertBox, ThePointsBoxOrTheLargestCentredFourByThree) {
  const BoxCase& c = GetParam();
  const scene::Rect box = insert_box(c.point, c.content);
  EXPECT_FLOAT_EQ(box.position.x, c.box.position.x);
  EXPECT_FLOAT_EQ(box.position.y, c.box.position.y);
  EXPECT_FLOAT_EQ(box.size.x, c.box.size.x);
  EXPECT_FLOAT_EQ(box.size.y, c.box.size.y);
}

// In 1000 by 600 the height limits: 600 * 4 / 3 = 800 wide, leaving (1000 - 800) / 2 = 100 on the
// left. In 1000 by 900 the width limits: 1000 * 3 / 4 = 750 high, leaving 75 above. The last area
// is already 4:3, so it is filled exactly and its origin of 20, 30 must be kept.
INSTANTIATE_TEST_SUITE_P(Cases, InsertBox,
                         ::testing::Values(BoxCase{scene::Vec2{100, 200},
                                                   scene::make_rect(0, 0, 1000, 600),
                                                   scene::make_rect(100, 200, 420, 315)},
                                           BoxCase{std::nullopt, scene::make_rect(0, 0, 1000, 600),
                                                   scene::make_rect(100, 0, 800, 600)},
                                           BoxCase{std::nullopt, scene::make_rect(0, 0, 1000, 900),
                                                   scene::make_rect(0, 75, 1000, 750)},
                                           BoxCase{std::nullopt, scene::make_rect(20, 30, 400, 300),
                                                   scene::make_rect(20, 30, 400, 300)}));

TEST(Insert, AtAPointGoesOnTopIsSelectedAndSent) {
  // The higher of the two objects lies at 7, so the insert must land at 8.
  InsertFixture f(true, true,
                  Json::array({material(1, placement(0, 0, 100, 80, 3)),
                               material(2, placement(200, 0, 100, 80, 7))}));
  const Uuid added = f.insert(item(5, "生词卡"), scene::Vec2{100, 200});
  const auto& proposal = f.s().replica.pending_materials.at(added);
  EXPECT_EQ(proposal.title, "生词卡");
  EXPECT_EQ(proposal.source, item(5).source);
  // The map holds optionals, so a key being present does not yet mean there is a placement. That
  // is why the value is asserted before it is dereferenced.
  const auto& wanted = f.s().replica.local_placements.at(added);
  ASSERT_TRUE(wanted.has_value());
  EXPECT_EQ(*wanted, (Placement{{}, 100, 200, 420, 315, 8}));
  EXPECT_EQ(f.b().model.picked, added);
  ASSERT_TRUE(f.s().pending_fits.contains(added));  // its content has not loaded yet
  EXPECT_TRUE(f.s().pending_fits.at(added).at_point);
  EXPECT_TRUE(f.b().model.doc.get(added) != nullptr);
  // The refresh sent it as the add (its answer, from no service here, is the failure).
  const auto& sent = f.s().replica.failed;
  ASSERT_TRUE(sent.has_value());
  EXPECT_EQ(sent->first.kind, control::scene_replica::JobKind::Insert);
  EXPECT_EQ(sent->first.id, added);
  // The job names the revision it was built on, which is the "1" of the fixture's snapshot.
  EXPECT_EQ(sent->first.expected, "1");
  EXPECT_EQ(sent->first.placement->z_index, 8);
}

// The board is empty, so the stacking starts at 0. The expected box comes from the same insert_box
// that the cases above check with plain numbers, which leaves this test to show that the scene
// feeds it the board's free content area.
TEST(Insert, WithoutAPointFillsTheFreeViewAndFitsNothingToAPoint) {
  InsertFixture f;
  const scene::Rect content = f.b().model.content_rect(28, 32);
  const Uuid added = f.insert(item(1), std::nullopt);
  const auto& wanted = *f.s().replica.local_placements.at(added);
  const scene::Rect box = insert_box(std::nullopt, content);
  EXPECT_EQ(scene::make_rect(wanted.x, wanted.y, wanted.width, wanted.height), box);
  EXPECT_EQ(wanted.z_index, 0);
  EXPECT_FALSE(f.s().pending_fits.at(added).at_point);
}

// --- the completions of the two jobs

TEST(Completions, AFailureMarksItsPlaceholderOnlyAndAMaterialReplacesIt) {
  InsertFixture f;
  f.with_scene([](CloudScene& s, CloudScene::Cx& cx) {
    // The placeholders are put in by hand, so no job runs behind them and the test decides when
    // and how each one completes.
    s.pending_inserts = {PendingInsert::make(id(70), "网页", "正在读取"),
                         PendingInsert::make(id(71), "文件", "正在上传")};
    s.finish_web_page(id(72), std::unexpected(std::string("无法打开网页")), std::nullopt, cx);
  });
  EXPECT_EQ(f.s().pending_inserts.size(), 2u);  // a dismissed placeholder: nothing changes
  EXPECT_FALSE(f.s().pending_inserts[0].failure || f.s().pending_inserts[1].failure);
  f.with_scene([](CloudScene& s, CloudScene::Cx& cx) {
    // A failure keeps its placeholder, now carrying the text, and adds no material to the board.
    s.finish_web_page(id(70), std::unexpected(std::string("无法打开网页")), std::nullopt, cx);
  });
  EXPECT_EQ(f.s().pending_inserts[0].failure, "无法打开网页");
  EXPECT_TRUE(f.s().replica.pending_materials.empty());
  f.with_scene([](CloudScene& s, CloudScene::Cx& cx) {
    // A success takes its own placeholder away and inserts the material in its stead. The failed
    // placeholder 70 stays, so one remains beside the one pending material.
    s.finish_web_page(id(71), item(3), scene::Vec2{5, 6}, cx);
  });
  f.settle();
  ASSERT_EQ(f.s().pending_inserts.size(), 1u);
  EXPECT_EQ(f.s().pending_inserts[0].id, id(70));
  EXPECT_EQ(f.s().replica.pending_materials.size(), 1u);
}

// The last field is the expected outcome: whether the path is remembered under the material's file
// id.
struct LocalFileCase {
  std::string name;
  bool is_folder;
  bool readable_locally;
  bool live;
  bool recorded;
};

class LocalFiles : public ::testing::TestWithParam<LocalFileCase> {};

TEST_P(LocalFiles, OnlyAPlainFileIsRecordedForTheBoardToReadLocally) {
  const LocalFileCase& c = GetParam();
  InsertFixture f;
  ClassMaterial material = item(4);
  // A live source carries a participant and no file id, so there is no key to record a path under.
  if (c.live) material.source = Source{Source::Live{id(1000)}};
  f.with_scene([&](CloudScene& s, CloudScene::Cx& cx) {
    // An older path already sits under the key of item(4). The recording case must overwrite it,
    // and in the other cases the new path must not appear whether or not the old entry is still
    // there.
    s.local_files[id(104)] = "/old/path";
    s.pending_inserts = {PendingInsert::make(id(70), c.name, "")};
    s.finish_local_file(id(70), SharedLocalFile{material, "/home/t/" + c.name, c.readable_locally},
                        c.is_folder, std::nullopt, cx);
  });
  f.settle();
  EXPECT_TRUE(f.s().pending_inserts.empty());
  // Entries of materials not on the board are pruned by the refresh; none is ever the new path.
  const auto found = f.s().local_files.find(id(104));
  EXPECT_EQ(found != f.s().local_files.end() && found->second == "/home/t/" + c.name, c.recorded);
  EXPECT_EQ(f.s().replica.pending_materials.size(), 1u);
}

// The first case meets all the conditions. Each later one breaks just one of them: it is a folder,
// it is not readable locally, or its source is live. The insert itself goes ahead in all four.
INSTANTIATE_TEST_SUITE_P(Cases, LocalFiles,
                         ::testing::Values(LocalFileCase{"a.png", false, true, false, true},
                                           LocalFileCase{"课件", true, true, false, false},
                                           LocalFileCase{"b.pptx", false, false, false, false},
                                           LocalFileCase{"c.png", false, true, true, false}));

// --- web pages and local files

TEST(Placeholders, WebPageTitlesAreTheHostAndPortCutAtSixtyCharacters) {
  // One character more than the limit, so that the cut shows.
  const std::string long_host(61, 'a');
  std::string cjk;
  // This character takes three bytes in UTF-8, so sixty of them are the 180 bytes expected below.
  // A cut that counted bytes would keep only twenty.
  for (int i = 0; i < 61; ++i) cjk += "课";
  struct Case {
    std::string address, title;
  };
  // The title ends at the first slash, question mark or hash after the scheme and keeps the port.
  // An address without a scheme is cut the same way.
  for (const Case& c :
       {Case{"https://example.com:8443/a/b?c=1", "example.com:8443"},
        Case{"https://example.com#top", "example.com"},
        Case{"https://example.com?q", "example.com"},
        Case{"https://" + long_host + "/x", long_host.substr(0, 60)},
        Case{"https://" + cjk, cjk.substr(0, 180)}, Case{"example.com/path", "example.com"}})
    EXPECT_EQ(web_page_title(c.address), c.title) << c.address;
}

TEST(Placeholders, ThePackingLineNamesSkippedFilesOnlyWhenThereAreAny) {
  EXPECT_EQ(packed_text(5, 0), "已打包 5 个文件，正在上传…");
  EXPECT_EQ(packed_text(5, 3), "已打包 5 个文件（跳过 3 个非网页文件），正在上传…");
}

// The address is checked before the connection: the student's http address gets the notice about
// addresses, and only the acceptable https one reaches the notice about the connection. The
// refusal is the return value, with nullopt for accepted, so status_text stays empty.
TEST(Placeholders, AWebPageNeedsAnAcceptedAddressAndTheTeachersConnection) {
  InsertFixture student_view(false, true);
  student_view.with_scene([](CloudScene& s, CloudScene::Cx& cx) {
    EXPECT_EQ(s.insert_web_page("http://example.com/", std::nullopt, cx),
              "网页仅支持不含账号密码的 HTTPS 地址");
    EXPECT_EQ(s.insert_web_page("https://example.com/", std::nullopt, cx),
              "请等待课堂连接恢复后再打开网页");
  });
  EXPECT_TRUE(student_view.s().pending_inserts.empty());
  EXPECT_EQ(student_view.s().status_text, "");

  InsertFixture f;
  f.with_scene([](CloudScene& s, CloudScene::Cx& cx) {
    // An address with a user name and password is refused even over https and for a connected
    // teacher, before any placeholder is made.
    EXPECT_EQ(s.insert_web_page("https://user:pw@example.com/", std::nullopt, cx),
              "网页仅支持不含账号密码的 HTTPS 地址");
    EXPECT_TRUE(s.pending_inserts.empty());
    EXPECT_EQ(s.insert_web_page("https://example.com:8443/lesson?x=1", std::nullopt, cx),
              std::nullopt);
  });
  // The placeholder is there at once, before the job has had a chance to run, and its tick is
  // already going.
  ASSERT_EQ(f.s().pending_inserts.size(), 1u);
  EXPECT_EQ(f.s().pending_inserts[0].label, "example.com:8443");
  EXPECT_EQ(f.s().pending_inserts[0].progress_text(), "正在保存网页…");
  EXPECT_TRUE(f.s().loading.tick_running);
  f.settle();  // no service answers here: the placeholder keeps the job's failure
  ASSERT_EQ(f.s().pending_inserts.size(), 1u);
  EXPECT_TRUE(f.s().pending_inserts[0].failure.has_value());
  EXPECT_TRUE(f.s().replica.pending_materials.empty());
}

TEST(Placeholders, TwoFilesGiveTwoPlaceholdersAndOneTickThatStopsAfterTheLast) {
  InsertFixture student_view(false, true);
  // Unlike insert_web_page, this call returns no notice to its caller. The refusal shows in
  // status_text.
  student_view.with_scene(
      [](CloudScene& s, CloudScene::Cx& cx) { s.send_local_file("/tmp/a.png", std::nullopt, cx); });
  EXPECT_EQ(student_view.s().status_text, "请等待课堂连接恢复后再发送文件");
  EXPECT_TRUE(student_view.s().pending_inserts.empty());

  TempFolder dir;
  const auto picture = dir.path() / "字卡.png";
  // The bytes ff and fe never occur in valid UTF-8, so this name cannot be shown as text and the
  // placeholder must fall back to a general label.
  const auto odd = dir.path() / std::string("\xff\xfe.png");
  // The unnamed stream is destroyed at the end of the statement, which flushes and closes the file
  // before a job can read it.
  std::ofstream(picture) << "x";
  std::ofstream(odd) << "x";
  InsertFixture f;
  int ticks = 0;
  auto counting = f.app.observe_raw(f.scene_entity.id(), f.heard.id(), [&](gui::App&) {
    ++ticks;
    return true;
  });
  f.with_scene([&](CloudScene& s, CloudScene::Cx& cx) {
    s.send_local_file(picture, std::nullopt, cx);
    s.send_local_file(odd, scene::Vec2{10, 10}, cx);
  });
  ASSERT_EQ(f.s().pending_inserts.size(), 2u);
  EXPECT_EQ(f.s().pending_inserts[0].label, "字卡.png");
  EXPECT_EQ(f.s().pending_inserts[1].label, "本机文件");
  EXPECT_EQ(f.s().pending_inserts[1].progress_text(), "正在校验文件…");
  EXPECT_TRUE(f.s().loading.tick_running);
  f.settle();  // both jobs end (no service here) with their failures
  ASSERT_EQ(f.s().pending_inserts.size(), 2u);
  EXPECT_TRUE(f.s().pending_inserts[0].failure && f.s().pending_inserts[1].failure);
  // The failures alone do not stop the tick. It ends on its next turn, once it finds no
  // placeholder still waiting, so the clock has to move before the flag drops.
  EXPECT_TRUE(f.s().loading.tick_running);
  f.app.advance_clock(std::chrono::milliseconds(200));
  EXPECT_FALSE(f.s().loading.tick_running);
  // Reset after the tick has stopped, so that the next second counts only what a tick left running
  // would cause.
  ticks = 0;
  f.app.advance_clock(std::chrono::milliseconds(1000));
  EXPECT_EQ(ticks, 0);
}

// --- shared playback

constexpr double kServerNow = 1'800'000'000'000.0;

// A negative argument gives a time after kServerNow, which the case with its anchor ahead uses.
std::string rfc3339_ms_before(double ms) {
  const auto t = base::rfc3339::Timestamp::from_unix_ms(static_cast<std::int64_t>(kServerNow - ms));
  return base::rfc3339::format(t);
}

// Position and duration are in milliseconds, 10 s into a 60 s video by default, while the playback
// targets are in seconds.
control::scene_replica::SceneReplica with_video(int n, std::string anchor, bool playing,
                                                std::uint64_t position = 10'000,
                                                std::uint64_t duration = 60'000) {
  control::scene_replica::SceneReplica replica;
  model::board::Material m;
  m.id = id(n);
  m.source = item(n).source;
  m.playback = model::board::Playback{{}, playing, position, std::move(anchor), duration};
  replica.objects[m.id] = m;
  return replica;
}

struct PlaybackCase {
  std::string name;
  std::string anchor;
  bool playing;
  bool room;
  double target_s;
  bool play;
};

class SharedPlayback : public ::testing::TestWithParam<PlaybackCase> {};

// The local steady clock is 0 and no player reports a position, so the target follows from the
// shared record and the service's time alone.
TEST_P(SharedPlayback, TheRecordRunsOnTheServiceClockUpToItsEnd) {
  const PlaybackCase& c = GetParam();
  const auto replica = with_video(1, c.anchor, c.playing);
  const auto targets = playback_targets(replica, PlaybackInputs{kServerNow, 0, {}, c.room});
  ASSERT_EQ(targets.size(), 1u);
  EXPECT_DOUBLE_EQ(targets[0].position_s, c.target_s);
  EXPECT_EQ(targets[0].play, c.play);
}

// Five seconds after its anchor a playing record has moved from 10 to 15. After 70 s it would be
// at 80, so it is held at 60 and stops. Without a room the position still runs on but nothing
// plays. A paused record stays at 10. An anchor that cannot be read, or that lies ahead, counts as
// no time passed, and the video plays from 10.
INSTANTIATE_TEST_SUITE_P(
    Cases, SharedPlayback,
    ::testing::Values(PlaybackCase{"FiveSecondsBack", rfc3339_ms_before(5000), true, true, 15,
                                   true},
                      PlaybackCase{"PastItsEnd", rfc3339_ms_before(70'000), true, true, 60, false},
                      PlaybackCase{"NoRoom", rfc3339_ms_before(5000), true, false, 15, false},
                      PlaybackCase{"Paused", rfc3339_ms_before(5000), false, true, 10, false},
                      PlaybackCase{"UnreadableAnchor", "soon", true, true, 10, true},
                      PlaybackCase{"AnchorAhead", rfc3339_ms_before(-5000), true, true, 10, true}),
    [](const ::testing::TestParamInfo<PlaybackCase>& p) { return p.param.name; });

TEST(SharedPlaybackLocal, TheLocalPlayHoldsTheOthersAtTheirPlayers) {
  auto replica = with_video(1, rfc3339_ms_before(5000), true);
  // The second video is paused in the shared record, so its playing below can only come from the
  // local request.
  replica.objects[id(2)] = with_video(2, rfc3339_ms_before(0), false).objects.at(id(2));
  // Requested at 1,000 on the steady clock and read at 4,000, so three seconds have passed since
  // the local change.
  replica.playback_requests[id(2)] = {true, 20'000, 1'000};
  PlaybackInputs in{kServerNow, 4'000, {{id(1), 7.25}}, true};
  auto targets = playback_targets(replica, in);
  ASSERT_EQ(targets.size(), 2u);
  EXPECT_EQ(targets[0], (PlaybackTarget{id(1), 7.25, false}));  // held at its own player
  EXPECT_EQ(targets[1], (PlaybackTarget{id(2), 23, true}));     // 20 s + 3 s since the change
  // With no player to ask, the position falls back to the shared record's 10 s plus the 5 s since
  // its anchor.
  in.player_positions.clear();  // no player yet: the shared position, paused
  EXPECT_EQ(playback_targets(replica, in)[0], (PlaybackTarget{id(1), 15, false}));
}

// A request from someone who may not edit is dropped without being stored. For an editor, a new
// play removes the earlier play of another video, so that two never run at once, but leaves a
// recorded pause alone.
TEST(SharedPlaybackLocal, OnlyAnEditorRecordsAndOneVideoPlaysFromALocalChange) {
  InsertFixture f(false, true);  // a student without material editing
  f.with_scene(
      [](CloudScene& s, CloudScene::Cx& cx) { s.record_local_playback(id(1), 100, true, cx); });
  EXPECT_TRUE(f.s().replica.playback_requests.empty());
  InsertFixture t(
      true, true,
      Json::array({material(1, placement(0, 0, 10, 10)), material(2, placement(0, 0, 10, 10)),
                   material(3, placement(0, 0, 10, 10))}));
  // The order matters: video 1 plays, 3 is paused, then 2 plays. Only the last step may remove the
  // request for 1.
  t.with_scene([](CloudScene& s, CloudScene::Cx& cx) {
    s.record_local_playback(id(1), 100, true, cx);
    s.record_local_playback(id(3), 50, false, cx);
    s.record_local_playback(id(2), 200, true, cx);
  });
  const auto& changes = t.s().replica.playback_requests;
  EXPECT_FALSE(changes.contains(id(1)));
  EXPECT_TRUE(changes.contains(id(3)));
  EXPECT_EQ(changes.at(id(2)).position_ms, 200u);
  EXPECT_EQ(changes.at(id(2)).at, t.clock.steady_ms());
}

// --- call pictures

Json roster() {
  const auto present = [](int n, std::string role) {
    return Json{{"id", id_text(n)},
                {"role", std::move(role)},
                {"status", "present"},
                {"canPublishVideo", true}};
  };
  return Json::array(
      {present(1001, "student"), present(1002, "teacher"), present(1003, "student")});
}

// Binds each participant n to the vendor user "u" followed by n in "room-1". A dropped picture is
// looked up by that pair.
Json plan(std::vector<int> participants) {
  Json bindings = Json::array();
  for (int n : participants)
    bindings.push_back({{"participantId", id_text(n)}, {"vendorUserId", "u" + std::to_string(n)}});
  return Json{{"providerRoomId", "room-1"}, {"bindings", std::move(bindings)}};
}

// The first number is the group: 0 for someone not in the roster, 1 for the teacher, 2 for the
// others. The second is the place in the roster, or 0 when unlisted. A roster that is no array
// lists nobody.
TEST(CallPictures, TheRankPutsTheUnlistedFirstThenTheTeacherThenTheRosterOrder) {
  const Json list = roster();
  EXPECT_EQ(participant_rank(list, id(1005)), (std::pair<int, std::size_t>{0, 0}));
  EXPECT_EQ(participant_rank(list, id(1002)), (std::pair<int, std::size_t>{1, 1}));
  EXPECT_EQ(participant_rank(list, id(1003)), (std::pair<int, std::size_t>{2, 2}));
  EXPECT_EQ(participant_rank(Json::object(), id(1002)), (std::pair<int, std::size_t>{0, 0}));
  const Uuid lettered = *Uuid::parse("00000000-0000-4000-8000-00000000abcd");
  Json upper = list;
  // The same id in capitals does not match, so its owner ranks as unlisted even though the entry
  // says teacher.
  upper[1]["id"] = "00000000-0000-4000-8000-00000000ABCD";  // not its canonical form
  EXPECT_EQ(participant_rank(upper, lettered).first, 0);
  upper[1]["id"] = lettered.to_string();
  EXPECT_EQ(participant_rank(upper, lettered), (std::pair<int, std::size_t>{1, 1}));
}

TEST(CallPictures, EachBoundParticipantOnceAndARemovedOneNotAgain) {
  InsertFixture f;
  // The bindings come as 1003, 1001, 1002, an order that matches neither the roster nor the
  // expected result, so the stacking can only come from the rank.
  f.apply(handle(id_text(900), f.fake), true, student(), snapshot("2", Json::array()), roster(),
          plan({1003, 1001, 1002}));
  f.settle();
  const auto& pending = f.s().replica.pending_materials;
  ASSERT_EQ(pending.size(), 3u);
  std::vector<std::pair<std::int32_t, Uuid>> by_z;
  for (const auto& [object, proposal] : pending) {
    EXPECT_EQ(proposal.title, "通话画面");
    by_z.emplace_back(f.s().replica.local_placements.at(object)->z_index,
                      std::get<Source::Live>(proposal.source.value).participant_id);
  }
  // The pending map is ordered by object id, which says nothing about who was placed first. The z
  // index does.
  std::ranges::sort(by_z);
  EXPECT_EQ(by_z[0], (std::pair<std::int32_t, Uuid>{0, id(1002)}));  // the teacher first
  EXPECT_EQ(by_z[1], (std::pair<std::int32_t, Uuid>{1, id(1001)}));
  EXPECT_EQ(by_z[2], (std::pair<std::int32_t, Uuid>{2, id(1003)}));

  // The pictures gone (the service dropped them): the next snapshot places none again.
  f.with_scene([](CloudScene& s, CloudScene::Cx&) { s.replica.clear(); });
  f.apply(handle(id_text(900), f.fake), true, student(), snapshot("3", Json::array()), roster(),
          plan({1003, 1001, 1002}));
  f.settle();
  EXPECT_TRUE(f.s().replica.pending_materials.empty());
}

// The first slot lies at the top right, under the classroom's tool column unless the board
// says how far the column reaches.
TEST(CallPictures, TheFirstPictureKeepsClearOfTheToolColumn) {
  for (const float reach : {0.0f, 80.0f}) {
    InsertFixture f;
    // The inset has to be set before the bindings arrive, because the slot is worked out when the
    // picture is placed.
    f.app.update(f.board, [&](scene::Board& b, scene::Board::Cx&) { b.right_inset = reach; });
    f.apply(handle(id_text(900), f.fake), true, student(), snapshot("2", Json::array()), roster(),
            plan({1001}));
    f.settle();
    ASSERT_EQ(f.s().replica.pending_materials.size(), 1u) << reach;
    const auto& placed =
        *f.s().replica.local_placements.at(f.s().replica.pending_materials.begin()->first);
    const scene::SceneModel& m = f.app.read(f.board).model;
    // The placement is in board coordinates, while the reach and the margin are measured in the
    // window, so it is converted before comparing.
    const scene::Rect shown =
        m.window_rect(scene::make_rect(placed.x, placed.y, placed.width, placed.height));
    // The same margin, 1.2 % of the viewport's width, is used both at the right and at the top.
    const float margin = 0.012f * m.viewport.x;
    EXPECT_NEAR(shown.right(), m.viewport.x - reach - margin, 0.5) << reach;
    EXPECT_NEAR(shown.position.y, margin, 0.5) << reach;
  }
}

// A picture already listed by the service counts as placed for its participant, though this scene
// did not add it. A student with the same binding adds none, which leaves the placing to the
// teacher's side.
TEST(CallPictures, AListedPictureIsNotPlacedTwiceAndAStudentPlacesNone) {
  const Json live = Json::array({{{"id", id_text(60)},
                                  {"participantId", id_text(1001)},
                                  {"placement", placement(0, 0, 160, 90)},
                                  {"sceneRevision", "1"}}});
  InsertFixture f;
  f.apply(handle(id_text(900), f.fake), true, student(),
          snapshot("2", Json::array(), {{"liveVideos", live}}), roster(), plan({1001}));
  f.settle();
  EXPECT_TRUE(f.s().replica.pending_materials.empty());
  EXPECT_TRUE(f.s().call_pictures.placed.contains(id(1001)));

  InsertFixture s(false, true);
  s.apply(handle(id_text(900), s.fake), false, student(), snapshot("2", Json::array()), roster(),
          plan({1001}));
  s.settle();
  EXPECT_TRUE(s.s().replica.pending_materials.empty());
}

TEST(CallPictures, ADropNeedsABindingAndTheTeachersConnection) {
  InsertFixture f;
  f.apply(handle(id_text(900), f.fake), true, student(), snapshot("2", Json::array()), roster(),
          plan({1001}));
  f.settle();
  // The teacher's scene has already placed 1001 by itself. Clearing that leaves the drop below as
  // the only possible source of a pending material.
  f.with_scene([](CloudScene& s, CloudScene::Cx&) { s.replica.clear(); });
  f.with_scene([](CloudScene& s, CloudScene::Cx& cx) {
    s.place_call_picture("room-1", "u1003", scene::Vec2{300, 300}, cx);
  });
  EXPECT_EQ(f.s().status_text, "此画面已离线，请等待通话恢复");
  EXPECT_TRUE(f.s().replica.pending_materials.empty());
  f.with_scene([](CloudScene& s, CloudScene::Cx& cx) {
    // The memory of earlier placements holds back only the automatic ones. A drop by hand brings
    // the same participant's picture back.
    s.place_call_picture("room-1", "u1001", scene::Vec2{300, 300}, cx);
  });
  ASSERT_EQ(f.s().replica.pending_materials.size(), 1u);
  const Uuid placed = f.s().replica.pending_materials.begin()->first;
  const auto frame = f.b().model.new_window_frame(scene::Vec2{300, 300});
  const auto& wanted = *f.s().replica.local_placements.at(placed);
  EXPECT_EQ(scene::make_rect(wanted.x, wanted.y, wanted.width, wanted.height), frame);
}

// --- layout undo

TEST(LayoutUndo, RefusalsBecomeTheNoticeAndAStepIsSynced) {
  InsertFixture student_view(false, true);
  student_view.with_scene([](CloudScene& s, CloudScene::Cx& cx) { s.undo_redo_layout(false, cx); });
  EXPECT_EQ(student_view.s().status_text, "当前没有课件操作权限");

  InsertFixture f(true, true, Json::array({material(1, placement(50, 60, 100, 80))}));
  f.with_scene([](CloudScene& s, CloudScene::Cx& cx) { s.undo_redo_layout(false, cx); });
  EXPECT_EQ(f.s().status_text, control::scene_replica::kNoLayoutText);
  EXPECT_EQ(f.b().notice, control::scene_replica::kNoLayoutText);

  f.with_scene([](CloudScene& s, CloudScene::Cx& cx) {
    // The step runs from 10, 10 to 50, 60, and the second placement matches the object's place in
    // the snapshot. Undoing it must therefore bring the frame back to 10, 10.
    s.replica.history.record(id(1), Placement{{}, 10, 10, 100, 80, 0},
                             Placement{{}, 50, 60, 100, 80, 0}, "1");
    cx.update(s.board,
              [](scene::Board& b, scene::Board::Cx&) { b.model.gesture = scene::gesture::Ink{}; });
    // Refused while a stroke is being drawn, and the step must not be used up: the same call
    // succeeds once the gesture is idle again.
    s.undo_redo_layout(false, cx);
  });
  EXPECT_EQ(f.s().status_text, "请先结束当前绘制或拖动");
  EXPECT_TRUE(f.s().replica.local_placements.empty());

  f.with_scene([](CloudScene& s, CloudScene::Cx& cx) {
    cx.update(s.board,
              [](scene::Board& b, scene::Board::Cx&) { b.model.gesture = scene::gesture::Idle{}; });
    s.undo_redo_layout(false, cx);
  });
  f.settle();
  EXPECT_EQ(f.s().status_text, "已在本机撤销布局 · 正在同步");
  // The board shows the old frame at once, while the status text still speaks of syncing, and the
  // submission checked next shows that the step was also sent to the room.
  EXPECT_EQ(f.b().model.doc.get(id(1))->frame, scene::make_rect(10, 10, 100, 80));
  ASSERT_FALSE(f.fake->submitted.empty());
}

}  // namespace
}  // namespace cloud_scene::testing
