// The shared board view over a real board: rights across room states, the merges of a snapshot,
// the service clock, and the board materials with a scripted loader.
#include <gtest/gtest.h>

#include "desktop/cloud_scene/courseware_lines.hpp"
#include "scene_fixture.hpp"
#include "support/board_probe.hpp"

namespace cloud_scene::testing {
namespace {

// Materials 1 to count side by side.
Json row(int count) {
  Json list = Json::array();
  // The step of 130 against a width of 100 leaves a gap of 30: materials 1, 2 and 3 start at x 10,
  // 140 and 270. Tests that move one of them count from these positions.
  for (int i = 1; i <= count; ++i)
    list.push_back(material(i, placement(10.0f + 130.0f * static_cast<float>(i - 1), 10, 100, 80)));
  return list;
}

// --- rights

struct RightsCase {
  bool teacher;
  // False hands the scene an empty optional instead of a handle, which must leave both the room
  // and the reading lease empty.
  bool with_handle;
  // Held as Json rather than bool so that a row can also give a missing key or a value of the
  // wrong type, such as the text "true".
  Json edit;   // "canEditMaterials", null: missing
  Json write;  // "canWriteBoard", null: missing
  bool may_edit;
  bool may_write;
  bool may_operate;  // the board's shared courseware and videos
};

// Carries nothing but the parameter. The scene is built inside the test body, so a row never
// inherits rights from the row before it; that matters because a scene does keep its rights when
// the handle goes away.
class Rights : public ::testing::TestWithParam<RightsCase> {};

TEST_P(Rights, FollowTheHandleAndOnlyTheBooleanTrue) {
  const RightsCase& c = GetParam();
  SceneFixture f;
  Json rights = Json::object();
  // A null in the row leaves the key out altogether, so "missing" and "false" are separate cases
  // even though both deny a student.
  if (!c.edit.is_null()) rights["canEditMaterials"] = c.edit;
  if (!c.write.is_null()) rights["canWriteBoard"] = c.write;
  f.apply(c.with_handle ? std::optional(handle()) : std::nullopt, c.teacher, student(rights),
          snapshot("1", Json::array()));
  EXPECT_EQ(f.s().can_edit_materials, c.may_edit);
  EXPECT_EQ(f.s().ink.enabled, c.may_write);
  EXPECT_EQ(f.s().room.has_value(), c.with_handle);
  EXPECT_EQ(f.s().reading.lease.has_value(), c.with_handle);
  // Read from the board's own locks, not from the scene, so this also shows that the rights were
  // handed on to the board.
  EXPECT_EQ(f.b().locks().courseware_operation_allowed, c.may_operate);
}

// A teacher with a handle may edit and operate whatever the flags say, but writes only when
// "canWriteBoard" is true. A student needs the matching flag for each right and both flags to
// operate: true with false edits but does not operate. Without a handle a fresh scene grants
// nothing, even to a teacher with both flags true.
INSTANTIATE_TEST_SUITE_P(
    Table, Rights,
    ::testing::Values(RightsCase{true, true, nullptr, nullptr, true, false, true},
                      RightsCase{true, true, false, true, true, true, true},
                      RightsCase{true, false, true, true, false, false, false},
                      RightsCase{false, true, true, true, true, true, true},
                      RightsCase{false, true, true, false, true, false, false},
                      RightsCase{false, true, false, true, false, true, false},
                      RightsCase{false, true, false, false, false, false, false},
                      RightsCase{false, true, nullptr, nullptr, false, false, false},
                      RightsCase{false, true, "true", "true", false, false, false},
                      RightsCase{false, false, true, true, false, false, false}));

// Walks one scene through granted, unreachable, withdrawn and withdrawn again. The clearing hangs
// on the change from allowed to not allowed, not on the state of being disallowed, so the order of
// the four applies is the test.
TEST(RightsAcrossStates, ABlipKeepsUnsentWorkAndOnlyAWithdrawalClearsItOnce) {
  SceneFixture f;
  const Json granted = student({{"canEditMaterials", true}, {"canWriteBoard", true}});
  const Json withdrawn = student({{"canEditMaterials", false}, {"canWriteBoard", false}});
  const Json one = snapshot("1", Json::array({material(1, placement(10, 10, 100, 80))}));
  f.apply(handle(), false, granted, one);
  // Writes straight into the scene's own state, which makes it work that the room has not seen.
  // The placement at 50, 60 differs from the snapshot's 10, 10, so the two cannot be mistaken for
  // each other.
  auto local_work = [&](CloudScene& s, CloudScene::Cx&) {
    s.replica.set_local_placement(id(1), model::board::Placement{{}, 50, 60, 100, 80, 0});
    s.ink.pending.emplace(id(77), ink::PendingStroke{});
  };
  f.with_scene(local_work);

  // The participant record still grants both rights; only the handle is gone. The rights stay as
  // they were, unlike in a fresh scene without a handle, because dropping them here would throw
  // away the unsent move and stroke.
  f.apply(std::nullopt, false, granted, one);  // the class out of reach for a moment
  EXPECT_TRUE(f.s().can_edit_materials);
  EXPECT_TRUE(f.s().ink.enabled);
  EXPECT_EQ(f.s().replica.local_placements.size(), 1u);
  EXPECT_EQ(f.s().ink.pending.size(), 1u);
  EXPECT_FALSE(f.s().room.has_value());
  EXPECT_FALSE(f.s().reading.lease.has_value());

  // The handle is back and the record now says false, which is a real withdrawal: the local
  // placement and the pending stroke both go.
  f.apply(handle(), false, withdrawn, one);
  EXPECT_FALSE(f.s().can_edit_materials);
  EXPECT_TRUE(f.s().replica.local_placements.empty());
  EXPECT_TRUE(f.s().ink.pending.empty());
  // The generation marks the clearing: it stands at 1 after the one withdrawal and must still be 1
  // after the repeated state below.
  EXPECT_EQ(f.s().ink.generation, 1u);

  f.with_scene(local_work);  // work made while not allowed is not cleared a second time
  f.apply(handle(), false, withdrawn, one);
  EXPECT_EQ(f.s().replica.local_placements.size(), 1u);
  EXPECT_EQ(f.s().ink.pending.size(), 1u);
  EXPECT_EQ(f.s().ink.generation, 1u);
}

// --- merges

Json pdf_view(int material, std::string revision, Json controller = nullptr) {
  // The asset version id is 100 plus the material's number, the same pattern under which the
  // picture tests look up their images: material 1 has id 101.
  Json v{{"instanceId", id_text(material)},
         {"assetVersionId", id_text(100 + material)},
         {"classSessionId", id_text(902)},
         {"revision", std::move(revision)},
         {"controlEpoch", "1"},
         {"sequence", "1"},
         {"anchor",
          {{"pageId", id_text(500)},
           {"point", {{"x", 0.5}, {"y", 0.5}}},
           {"viewport", {{"x", 0.5}, {"y", 0.5}}},
           {"zoom", 1.0}}}};
  // Without a controller the key is left out rather than written as null, which gives the test a
  // view that nobody controls.
  if (!controller.is_null()) v["controller"] = std::move(controller);
  return v;
}

// The participant is fixed at 1000 and only the version varies, because a controller counts as
// present only if the participant list holds the same id under the same version. The expiry lies
// one hour after 1'800'000'000'000 ms, the wall time the clock test starts from.
Json controller(std::string version) {
  return Json{{"participantId", id_text(1000)},
              {"participantVersion", std::move(version)},
              {"connectionId", id_text(900)},
              {"leaseTerm", "1"},
              {"expiresAt", "2027-01-15T09:00:00Z"}};
}

// Two revisions are at work: that of the snapshot decides whether its list is looked at, and that
// of each text decides whether the record replaces the one held.
TEST(Merges, TextsKeepTheNewerRecordAndNeverGoBack) {
  SceneFixture f;
  auto texts = [](std::string revision, Json list) {
    return snapshot(std::move(revision), Json::array(), {{"texts", std::move(list)}});
  };
  auto text = [](int n, std::string revision, std::string body) {
    return Json{{"id", id_text(n)}, {"revision", std::move(revision)}, {"body", std::move(body)}};
  };
  // The second entry, with id "x" and no revision or body, is skipped on its own; it must not cost
  // the valid text beside it.
  f.apply(handle(), true, student(), texts("5", Json::array({text(50, "9", "a"), {{"id", "x"}}})));
  EXPECT_EQ(f.s().texts.shared.size(), 1u);
  // The snapshot is newer (6 after 5) but its text 50 is older (7 against 9). The body stays "a"
  // while the list revision still moves on to 6.
  f.apply(handle(), true, student(), texts("6", Json::array({text(50, "7", "b")})));
  EXPECT_EQ(f.s().texts.shared.at(id(50))["body"], "a");
  EXPECT_EQ(f.s().texts.revision, 6u);
  // Equal counts as new enough on both levels: snapshot 6 again, text 9 again, and the body
  // becomes "c". Only a lower revision is refused.
  f.apply(handle(), true, student(), texts("6", Json::array({text(50, "9", "c")})));
  EXPECT_EQ(f.s().texts.shared.at(id(50))["body"], "c");
  // Snapshot 4 lies below the 6 already applied, so its list is ignored whole. Text 51 is not
  // added although the scene has never seen it.
  f.apply(handle(), true, student(), texts("4", Json::array({text(51, "1", "d")})));
  EXPECT_FALSE(f.s().texts.shared.contains(id(51)));
  EXPECT_EQ(f.s().texts.revision, 6u);
}

TEST(Merges, PdfViewsNewerThanTheSnapshotStayAndOthersGoWithTheirReadings) {
  SceneFixture f;
  const Json participants =
      Json::array({{{"id", id_text(1000)}, {"version", "3"}, {"status", "present"}}});
  // Four views for four different fates: 1 has revision 9, above the snapshot's 5, and a matching
  // controller; 2 has an older revision and a controller under version 4 while the participant has
  // 3; 3 has no controller; 4 is not an object and yields no view.
  Json views = Json::array(
      {material(1, placement(0, 0, 10, 10), "1", {{"pdfView", pdf_view(1, "9", controller("3"))}}),
       material(2, placement(0, 0, 10, 10), "1", {{"pdfView", pdf_view(2, "2", controller("4"))}}),
       material(3, placement(0, 0, 10, 10), "1", {{"pdfView", pdf_view(3, "2")}}),
       material(4, placement(0, 0, 10, 10), "1", {{"pdfView", "not a state"}})});
  f.apply(handle(), true, student(), snapshot("5", views), participants);
  ASSERT_EQ(f.s().reading.views.size(), 3u);
  // Gives each view a live position and a pending reading by hand, so that what the second apply
  // removes can be told apart from what was never there.
  f.with_scene([&](CloudScene& s, CloudScene::Cx&) {
    for (auto& [_, v] : s.reading.views) v.remote = control::pdf_view::ViewUpdate{};
    s.reading.pending = {{id(1), 1}, {id(2), 1}, {id(3), 1}};
  });
  // Only material 1 has a controller present under its version; 2's names another version.
  Json only_first = Json::array({material(1, placement(0, 0, 10, 10))});
  // Only material 3 is listed now, and without a "pdfView". View 3 stays because its material is
  // still there. Views 1 and 2 have lost theirs, so the revision decides: 9 is above 5 and stays,
  // 2 is not and goes.
  f.apply(handle(), true, student(),
          snapshot("5", Json::array({material(3, placement(0, 0, 10, 10))})), participants);
  EXPECT_TRUE(f.s().reading.views.contains(id(1)));  // revision 9 above the snapshot's 5
  EXPECT_FALSE(f.s().reading.views.contains(id(2)));
  EXPECT_TRUE(f.s().reading.views.contains(id(3)));
  EXPECT_TRUE(f.s().reading.views.at(id(1)).remote.has_value());
  EXPECT_FALSE(f.s().reading.views.at(id(3)).remote.has_value());  // no controller at all
  // Pending readings follow their views: those for 1 and 3 remain and the one for 2 goes with its
  // view, without a failure being reported.
  EXPECT_EQ(f.s().reading.pending.size(), 2u);
  EXPECT_FALSE(f.s().reading.pending.contains(id(2)));
  EXPECT_TRUE(f.s().reading.failure.empty());
}

TEST(Merges, ALivePositionGoesWhenItsControllerRejoinedUnderAnotherVersion) {
  SceneFixture f;
  auto present = [](std::string version) {
    return Json::array(
        {{{"id", id_text(1000)}, {"version", std::move(version)}, {"status", "present"}}});
  };
  const Json snap =
      snapshot("1", Json::array({material(1, placement(0, 0, 10, 10), "1",
                                          {{"pdfView", pdf_view(1, "1", controller("3"))}})}));
  f.apply(handle(), true, student(), snap, present("3"));
  // The live position is put in by hand, since the snapshot itself carries only the stored anchor.
  f.with_scene([](CloudScene& s, CloudScene::Cx&) { s.reading.views.at(id(1)).remote.emplace(); });
  // The same state again must leave the live position alone; otherwise the last check would pass
  // for a scene that clears it on each apply.
  f.apply(handle(), true, student(), snap, present("3"));
  EXPECT_TRUE(f.s().reading.views.at(id(1)).remote.has_value());
  // The snapshot still names controller version 3 while participant 1000 is now present as version
  // 4. The ids match but the versions do not, so the live position goes; the view itself stays.
  f.apply(handle(), true, student(), snap, present("4"));
  EXPECT_FALSE(f.s().reading.views.at(id(1)).remote.has_value());
}

TEST(Merges, CoursewareInstancesOnlyForWebMaterialsAndGoneWithThem) {
  SceneFixture f;
  auto kind = [](int n, std::string k, Json courseware = nullptr) {
    Json extra{{"manifest", {{"kind", std::move(k)}}}};
    if (!courseware.is_null()) extra["courseware"] = std::move(courseware);
    return material(n, placement(0, 0, 10, 10), "1", extra);
  };
  // Both web kinds get a control and the pdf gets none, hence two. Material 2 brings no
  // "courseware" of its own and starts from a bare record with revision "0", which a later record
  // can replace.
  f.apply(handle(), true, student(),
          snapshot("1", Json::array({kind(1, "web_package", {{"revision", "4"}, {"state", 1}}),
                                     kind(2, "web_link"), kind(3, "pdf")})));
  ASSERT_EQ(f.s().courseware.controls.size(), 2u);
  EXPECT_EQ(f.s().courseware.controls.at(id(1)).record["state"], 1);
  EXPECT_EQ(f.s().courseware.controls.at(id(2)).record, (Json{{"revision", "0"}}));
  // The snapshot is newer, but the courseware record inside it is older (3 against 4), so state 1
  // is kept. Material 2 is no longer listed and its control is removed.
  f.apply(handle(), true, student(),
          snapshot("2", Json::array({kind(1, "web_package", {{"revision", "3"}, {"state", 2}})})));
  EXPECT_EQ(f.s().courseware.controls.size(), 1u);
  EXPECT_EQ(f.s().courseware.controls.at(id(1)).record["state"], 1);  // an older state is dropped
}

// The parts fed by one room state read its one snapshot: none is left at an older revision
// than its siblings.
TEST(Merges, EveryPartOfAPassReadsTheSameSnapshot) {
  SceneFixture f;
  const Json web{{"manifest", {{"kind", "web_package"}}}};
  // Revisions travel as text but must be compared as numbers: as text "12" sorts before "9", and
  // the last step would be refused as old.
  for (const std::string revision : {"5", "9", "12"}) {
    f.apply(handle(), true, student(),
            snapshot(revision, Json::array({material(1, placement(0, 0, 10, 10), "1", web)}),
                     {{"texts", Json::array()}}));
    const std::uint64_t expected = std::stoull(revision);
    EXPECT_EQ(f.s().texts.revision, expected) << revision;
    EXPECT_EQ(f.s().reading.revision, expected) << revision;
    EXPECT_EQ(f.s().courseware.revision, expected) << revision;
  }
}

TEST(Merges, ListedObjectsEmptyOnlyWhenTheBindingsChange) {
  SceneFixture f;
  // Participant 1001 may publish video but is away, so its binding is left out and only 1000
  // remains.
  const Json participants =
      Json::array({{{"id", id_text(1000)}, {"status", "present"}, {"canPublishVideo", true}},
                   {{"id", id_text(1001)}, {"status", "away"}, {"canPublishVideo", true}}});
  auto plan = [](std::string vendor) {
    return Json{
        {"providerRoomId", "room-1"},
        {"bindings", Json::array({{{"participantId", id_text(1000)}, {"vendorUserId", "u0"}},
                                  {{"participantId", id_text(1000)}, {"vendorUserId", vendor}},
                                  {{"participantId", id_text(1001)}, {"vendorUserId", "u2"}}})}};
  };
  const Json snap = snapshot("1", Json::array({material(1, placement(10, 10, 100, 80))}));
  // Its call picture was placed before, so the listing holds only the material.
  f.with_scene([](CloudScene& s, CloudScene::Cx&) { s.call_pictures.placed.insert(id(1000)); });
  f.apply(handle(), true, student(), snap, participants, plan("u1"));
  ASSERT_EQ(f.s().video_bindings.size(), 1u);
  EXPECT_EQ(f.s().video_bindings.at(id(1000)).second, "u1");  // the later binding
  // The push count shows whether the listing was rebuilt, which its content cannot: it holds the
  // same one material before and after.
  const auto pushes = f.s().pushes.objects;
  f.apply(handle(), true, student(), snap, participants, plan("u1"));
  EXPECT_EQ(f.s().pushes.objects, pushes);
  // Only the vendor id differs, u9 instead of u1. That is enough to empty the listing, and the
  // pass that fills it again pushes once.
  f.apply(handle(), true, student(), snap, participants, plan("u9"));
  EXPECT_EQ(f.s().pushes.objects, pushes + 1);
  EXPECT_EQ(f.s().listed_objects.size(), 1u);
}

TEST(Merges, WithoutMaterialsTheClockRightsAndTextsStillApply) {
  SceneFixture f;
  // A control with no material behind it, which a courseware pass would prune. Its survival is the
  // evidence that the pass was skipped.
  f.with_scene([](CloudScene& s, CloudScene::Cx&) { s.courseware.controls[id(1)]; });
  // Built by hand because a state without the "materials" key is wanted, which is different from
  // an empty list: an empty list removes things, a missing one leaves them.
  Json snap{{"revision", "3"},
            {"texts", Json::array({{{"id", id_text(50)}, {"revision", "1"}}})},
            {"_receiptTimeMs", 1'799'999'999'000.0},
            {"_serverAtReceiptMs", 1'000.0}};
  f.apply(handle(), false, student({{"canWriteBoard", true}}), snap);
  EXPECT_TRUE(f.s().ink.enabled);
  EXPECT_TRUE(f.s().texts.enabled);
  EXPECT_EQ(f.s().texts.shared.size(), 1u);
  EXPECT_TRUE(f.s().clock.anchor.has_value());
  EXPECT_EQ(f.s().courseware.controls.size(), 1u);  // the courseware pass did not run
  EXPECT_FALSE(f.s().marks.scan_done);
}

// Every field the snapshot writes, as text, to compare two scenes.
std::string dump(const CloudScene& s) {
  // The comparison sees only what is written here. A new field filled from the snapshot needs its
  // own line, or the test that applies one state twice cannot notice a change in it.
  Json d;
  d["teacher"] = s.teacher;
  d["edit"] = s.can_edit_materials;
  d["write"] = s.ink.enabled;
  d["generation"] = s.ink.generation;
  d["room"] = s.room ? s.room->connectionId : "";
  // A clock that was never set is written as -1, so that it differs from an anchor at 0.
  d["clock"] = {s.clock.server_at_anchor_ms, s.clock.receipt_time_ms, s.clock.anchor.value_or(-1)};
  for (const auto& [k, v] : s.video_bindings) d["bindings"][k.to_string()] = {v.first, v.second};
  d["lease"] = s.reading.lease.has_value();
  d["failure"] = s.reading.failure;
  for (const auto& [k, v] : s.reading.views) d["views"][k.to_string()] = v.state.revision;
  for (const auto& [k, v] : s.reading.pending) d["readings"][k.to_string()] = v;
  for (const auto& [k, v] : s.texts.shared) d["texts"][k.to_string()] = v;
  d["text_revision"] = s.texts.revision;
  d["texts_enabled"] = s.texts.enabled;
  for (const auto& [k, v] : s.courseware.controls) d["courseware"][k.to_string()] = v.record;
  for (const auto& id : s.call_pictures.placed) d["placed"].push_back(id.to_string());
  d["listed"] = s.listed_objects.size();
  for (const auto& o : s.listed_objects)
    d["frames"].push_back({o.id.to_string(), o.placement.x, o.placement.y, o.placement.width});
  d["applied"] = s.replica.applied_revision;
  d["own"] = s.courseware.own_participant;
  d["participants"] = s.call_pictures.participants;
  d["marks"] = s.marks.scan_done;
  return d.dump();
}

TEST(Merges, TheSameRoomStateTwiceGivesTheSameScene) {
  SceneFixture f;
  const Json participants = Json::array({{{"id", id_text(1000)},
                                          {"version", "3"},
                                          {"status", "present"},
                                          {"canPublishVideo", true}}});
  const Json plan{
      {"providerRoomId", "r"},
      {"bindings", Json::array({{{"participantId", id_text(1000)}, {"vendorUserId", "u"}}})}};
  // Brings something for each merge at once. Of the three removed pictures only the id is usable;
  // 5 and "x" are passed over, so one picture counts as placed. Participant 1000 has a video
  // binding, yet its picture is not listed again, which leaves the two materials.
  const Json snap = snapshot("4",
                             Json::array({material(1, placement(10, 10, 100, 80), "2",
                                                   {{"pdfView", pdf_view(1, "2", controller("3"))},
                                                    {"manifest", {{"kind", "pdf"}}}}),
                                          material(2, placement(200, 10, 100, 80), "3",
                                                   {{"manifest", {{"kind", "web_link"}}}})}),
                             {{"texts", Json::array({{{"id", id_text(50)}, {"revision", "2"}}})},
                              {"_removedPictures", Json::array({id_text(1000), 5, "x"})},
                              {"_receiptTimeMs", 1'799'999'990'000.0},
                              {"_serverAtReceiptMs", 7'000.0},
                              {"_serverUncertaintyMs", 20.0}});
  const Json me = student({{"canEditMaterials", true}, {"canWriteBoard", true}});
  f.apply(handle(), false, me, snap, participants, plan);
  const std::string once = dump(f.s());
  // Exactly the same arguments. The receipt time is no newer than the one held, so the clock must
  // not move either, or the two dumps would differ.
  f.apply(handle(), false, me, snap, participants, plan);
  EXPECT_EQ(dump(f.s()), once);
  EXPECT_EQ(f.s().call_pictures.placed.size(), 1u);
  EXPECT_EQ(f.s().listed_objects.size(), 2u);
}

TEST(Merges, OnlyRecordsThatChangedAreReadAgainAndARefusedOneRefusesTheSnapshot) {
  const Json videos = Json::array({{{"id", id_text(60)},
                                    {"participantId", id_text(1000)},
                                    {"placement", placement(0, 0, 160, 90)},
                                    {"sceneRevision", "1"}}});
  const Json first = snapshot("1", row(3), {{"liveVideos", videos}});
  Json moved = first;
  moved["revision"] = "2";
  // Index 1 is material 2, which goes from x 140 to 500. The other two materials and the video
  // stay as they were and can be reused.
  moved["materials"][1]["placement"]["x"] = 500.0f;
  moved["materials"][1]["sceneRevision"] = "2";
  Json broken = moved;
  broken["materials"][2]["sceneRevision"] = 3;  // a number where a text belongs

  SnapshotReader reader;
  // The full parse is the measure: whatever the reader reuses, its result must equal a fresh
  // reading of the same Json, and it must refuse what that refuses.
  const auto whole = [](const Json& s) { return model::board::Snapshot::from_value(s); };
  EXPECT_EQ(reader.read(first), *whole(first));
  // Three materials and one live video; the reader holds nothing yet, so it reads all four.
  EXPECT_EQ(reader.records_read(), 4u);
  EXPECT_EQ(reader.read(moved), *whole(moved));
  EXPECT_EQ(reader.records_read(), 1u);
  EXPECT_FALSE(whole(broken).has_value());
  EXPECT_FALSE(reader.read(broken).has_value());
  // The same state gave one record read before the refused one and gives four now: the refusal
  // emptied what the reader held, so no half-read mixture can be reused.
  EXPECT_EQ(reader.read(moved), *whole(moved));
  EXPECT_EQ(reader.records_read(), 4u);  // nothing kept from a refused read
  // Records that changed places are found by id; a new one in the middle is the only one read.
  Json shuffled = moved;
  auto& list = shuffled["materials"];
  std::swap(list[0], list[2]);
  // A copy, so the new id does not touch material 2. After the swap and the insert the order is 3,
  // 77, 2, 1, which puts three of the four materials at another index than before.
  Json added = list[1];
  added["id"] = id_text(77);
  list.insert(list.begin() + 1, added);
  EXPECT_EQ(reader.read(shuffled), *whole(shuffled));
  EXPECT_EQ(reader.records_read(), 1u);
  // Back to the earlier order without 77. The three materials and the video are still held, so
  // nothing is read.
  EXPECT_EQ(reader.read(moved), *whole(moved));
  EXPECT_EQ(reader.records_read(), 0u);
  Json no_list = moved;
  no_list.erase("liveVideos");
  EXPECT_FALSE(whole(no_list).has_value());
  EXPECT_FALSE(reader.read(no_list).has_value());

  // A scene that saw the first state and then the move equals one that saw only the move.
  SceneFixture seen, fresh;
  seen.apply(std::nullopt, true, student(), first);
  seen.apply(std::nullopt, true, student(), moved);
  fresh.apply(std::nullopt, true, student(), moved);
  EXPECT_EQ(seen.s().replica.objects, fresh.s().replica.objects);
  EXPECT_EQ(seen.s().listed_objects, fresh.s().listed_objects);
  // Checks the board's own document as well, so the move is known to have passed the replica and
  // the listing and reached what is drawn.
  EXPECT_EQ(seen.b().model.doc.get(id(2))->frame, scene::make_rect(500, 10, 100, 80));
}

// --- the service clock

TEST(ClockReceipt, OnlyANewerReceiptMovesItAndTheDelayCountsUpToTenSeconds) {
  SceneFixture f;
  const double wall = 1'800'000'000'000.0;
  auto receipt = [](double at, double server) {
    return Json{{"_receiptTimeMs", at}, {"_serverAtReceiptMs", server}};
  };
  EXPECT_FALSE(f.s().server_now().has_value());
  // The receipt is 25 s old, but only 10 s of that are added: 5'000'000 + 10'000.
  f.apply(std::nullopt, false, student(), receipt(wall - 25'000, 5'000'000));
  EXPECT_EQ(f.s().clock.server_at_anchor_ms, 5'010'000);
  EXPECT_FALSE(f.s().lease_clock().has_value());  // no uncertainty given
  // The same receipt time with another server time. It is not newer, so it is ignored, and
  // applying a state repeatedly cannot shift the clock.
  f.apply(std::nullopt, false, student(), receipt(wall - 25'000, 9'000'000));
  EXPECT_EQ(f.s().clock.server_at_anchor_ms, 5'010'000);
  f.clock.advance_ms(1'500);
  EXPECT_EQ(f.s().server_now(), 5'011'500.0);
  // A newer receipt wins even though its server time is far lower, 100 against some five million.
  // The receipt time decides, not the size of the server's value.
  f.apply(std::nullopt, false, student(),
          Json{{"_receiptTimeMs", wall - 1'000},
               {"_serverAtReceiptMs", 100.0},
               {"_serverUncertaintyMs", 40}});
  EXPECT_EQ(f.s().clock.server_at_anchor_ms, 100 + 2'500);  // the wall clock moved 1.5 s too
  f.clock.advance_ms(2'000);
  // 2'600 + 2'000 is the estimated server time. The lease clock adds the uncertainty of 40 and 2
  // more, so it runs ahead of the estimate.
  EXPECT_EQ(f.s().lease_clock(), 2'600 + 2'000 + 40 + 2);
}

// --- board materials

TEST(BoardMaterials, NinePicturesLeaveTheNinthOnItsPreviewUntilItIsSelected) {
  SceneFixture f;
  f.script->pictures = true;
  f.apply(handle(), true, student(), snapshot("1", row(9)));
  f.settle();
  ASSERT_EQ(f.loads(), 9u);
  ASSERT_EQ(f.s().images.size(), 9u);
  // Eight pictures are held in full. Material 1 comes last in the load order, behind the higher
  // numbers, so it is the ninth and gets its preview only.
  EXPECT_FALSE(f.s().images.at(id(101)).full);  // drawn from its preview
  EXPECT_TRUE(f.s().images.at(id(102)).full);
  EXPECT_FALSE(f.script->requests.back().near);

  // Selecting puts material 1 at the front of the order. The selection is set directly in the
  // board's model, so the scene has to be synced by hand to see it.
  f.with([](scene::Board& b, scene::Board::Cx&) { b.model.picked = id(1); });
  f.with_scene([](CloudScene& s, CloudScene::Cx& cx) { s.sync_from_document(cx); });
  f.settle();
  // One more load, for material 1 in full. Material 2 falls back to ninth place and gives up its
  // full picture without a request, since its preview is already there.
  ASSERT_EQ(f.loads(), 10u);
  EXPECT_EQ(f.script->requests.back().object, id(1));
  EXPECT_TRUE(f.script->requests.back().near);
  EXPECT_TRUE(f.s().images.at(id(101)).full);
  EXPECT_FALSE(f.s().images.at(id(102)).full);  // now the ninth
  EXPECT_EQ(f.s().images.size(), 9u);
}

TEST(BoardMaterials, AMaterialRemovedWhileItLoadsDropsTheResultWithoutAFailure) {
  SceneFixture f;
  f.apply(handle(), true, student(), snapshot("1", row(1)));
  EXPECT_TRUE(f.s().loading.busy);
  f.apply(handle(), true, student(), snapshot("2", Json::array()));
  f.settle();
  EXPECT_FALSE(f.s().loading.busy);
  // The loader has no pictures here, so the load would end as a failure, as it does in the next
  // test. The empty map shows that the late result was dropped before it was recorded.
  EXPECT_TRUE(f.s().load_failures.empty());
  EXPECT_TRUE(f.s().images.empty());
}

TEST(BoardMaterials, AFailureAndTheRetryStartExactlyOneLoad) {
  SceneFixture f;
  f.apply(handle(), true, student(), snapshot("1", row(1)));
  f.settle();
  ASSERT_EQ(f.loads(), 1u);
  EXPECT_EQ(f.s().load_failures.at(id(101)), "无脚本");
  // A recorded failure blocks further attempts; without that, each refresh would ask for the same
  // material again.
  f.app.advance_clock(std::chrono::milliseconds(450));  // three refreshes
  f.settle();
  EXPECT_EQ(f.loads(), 1u);
  f.script->pictures = true;
  // Clears the failure and starts the load again. The pictures are switched on first, so that this
  // second attempt succeeds.
  f.with_scene([](CloudScene& s, CloudScene::Cx& cx) { s.retry_material_loads(cx); });
  f.settle();
  EXPECT_EQ(f.loads(), 2u);
  EXPECT_TRUE(f.s().load_failures.empty());
  EXPECT_TRUE(f.s().images.contains(id(101)));
}

TEST(BoardMaterials, ANewPictureIsFittedToItsAspectInsideItsBox) {
  SceneFixture f;
  f.script->pictures = true;  // 200 × 100: aspect 2
  f.with_scene([](CloudScene& s, CloudScene::Cx&) {
    // The fit is keyed by the material, while pictures are keyed by the asset version. It waits
    // here until the picture is loaded and its aspect is known.
    s.pending_fits[id(1)] = PendingFit{true, scene::make_rect(0, 0, 420, 315)};
  });
  f.apply(handle(), true, student(), snapshot("1", row(1)));
  f.settle();
  ASSERT_TRUE(f.s().pending_fits.empty());
  const auto& wanted = f.s().replica.local_placements.at(id(1));
  ASSERT_TRUE(wanted.has_value());
  // The full width of 420 at aspect 2 gives a height of 210; the remaining 315 - 210 = 105 is
  // split above and below, which puts y at 52.5.
  EXPECT_EQ(wanted->width, 420);
  EXPECT_EQ(wanted->height, 210);
  EXPECT_EQ(wanted->y, 52.5);
  // The listing shows the local placement at once; the snapshot still says a height of 80.
  EXPECT_EQ(f.s().listed_objects.at(0).placement.height, 210);
}

TEST(BoardMaterials, WithoutARoomTheMapsArePrunedAndTheBoardFedButNothingLoadsOrIsSent) {
  SceneFixture f;
  f.with_scene([](CloudScene& s, CloudScene::Cx& cx) {
    // Id 101 belongs to material 1 and must survive. 199 here and the failure 198 below belong to
    // no material in the two-item snapshot and must be pruned.
    s.images[id(101)] = MaterialPicture{picture(20, 10), nullptr};
    s.images[id(199)] = MaterialPicture{picture(20, 10), nullptr};
    s.load_failures[id(198)] = "x";
    s.replica.apply_snapshot(*model::board::Snapshot::from_value(snapshot("1", row(2))));
    // A local move that the rights would allow to be sent. With no room it must stay unsent, yet
    // still be drawn, as the frame at the end shows.
    s.replica.set_local_placement(id(2), model::board::Placement{{}, 1, 2, 3, 4, 0});
    s.can_edit_materials = true;  // the rights of an earlier handle
    s.sync_from_document(cx);
  });
  f.settle();
  EXPECT_EQ(f.loads(), 0u);
  EXPECT_FALSE(f.s().replica.in_flight.has_value());
  EXPECT_EQ(f.s().images.size(), 1u);
  EXPECT_TRUE(f.s().load_failures.empty());
  EXPECT_EQ(f.b().locks().shared_ids.size(), 2u);
  EXPECT_EQ(f.b().model.doc.get(id(2))->frame, scene::make_rect(1, 2, 3, 4));
}

TEST(BoardMaterials, TheRefreshKeepsRunningAndAnIdlePassHandsNothingOver) {
  SceneFixture f;
  f.script->pictures = true;
  f.app.advance_clock(std::chrono::milliseconds(150));
  EXPECT_EQ(f.s().pushes.objects, 1u);  // the first pass pushes the empty list
  f.apply(handle(), true, student(), snapshot("1", row(3)));
  f.settle();
  const auto objects = f.s().pushes.objects;
  const auto pictures = f.s().pushes.pictures;
  // Ten refreshes at 150 ms. With nothing changed, neither the objects nor the pictures may be
  // pushed again.
  f.app.advance_clock(std::chrono::milliseconds(1500));
  f.settle();
  EXPECT_EQ(f.s().pushes.objects, objects);
  EXPECT_EQ(f.s().pushes.pictures, pictures);
  // The objects stay the same, but the board must still learn of changed rights, so the next
  // refresh pushes once.
  f.with_scene([](CloudScene& s, CloudScene::Cx&) { s.teacher = false; });  // rights alone
  f.app.advance_clock(std::chrono::milliseconds(150));
  EXPECT_EQ(f.s().pushes.objects, objects + 1);
}

TEST(BoardMaterials, TheProgressTickRedrawsWhileWorkRunsAndThenStops) {
  SceneFixture f;
  int redraws = 0;
  auto counting = f.app.observe_raw(f.scene_entity.id(), f.heard.id(), [&](gui::App&) {
    ++redraws;
    return true;
  });
  f.script->pictures = true;
  // Keeps the load running until it is released, so the tick has work to show for as long as the
  // test needs.
  f.script->held = true;
  f.apply(handle(), true, student(), snapshot("1", row(1)));
  ASSERT_TRUE(f.s().loading.current.has_value());
  EXPECT_TRUE(f.s().loading.tick_running);
  // Set back to zero because the apply may have caused redraws of its own; only those of the tick
  // are to be counted.
  redraws = 0;
  f.app.advance_clock(std::chrono::milliseconds(600));
  EXPECT_GE(redraws, 3);  // one per 200 ms turn while the load runs
  f.script->release();
  f.settle();
  // One more turn after the load has ended: the tick stops itself when it next runs and finds no
  // work, not at the moment the load completes.
  f.app.advance_clock(std::chrono::milliseconds(200));
  EXPECT_FALSE(f.s().loading.tick_running);
  redraws = 0;
  f.app.advance_clock(std::chrono::milliseconds(1000));
  EXPECT_EQ(redraws, 0);  // neither the stopped tick nor the idle refresh redraws

  // A placeholder whose job runs keeps it going; a failed one does not.
  f.with_scene([](CloudScene& s, CloudScene::Cx& cx) {
    s.pending_inserts.push_back(PendingInsert::make(id(7), "网页", "正在保存网页…"));
    EXPECT_TRUE(s.progress_tick_step(cx));
    s.pending_inserts.back().failure = "网页保存失败";
    // The step is called by hand here, so the flag is set as it would be during a running tick;
    // that makes its clearing visible.
    s.loading.tick_running = true;
    EXPECT_FALSE(s.progress_tick_step(cx));
    EXPECT_FALSE(s.loading.tick_running);
  });
}

TEST(BoardMaterials, AReleasedSceneDropsItsLoad) {
  SceneFixture f;
  f.apply(handle(), true, student(), snapshot("1", row(1)));
  ASSERT_TRUE(f.s().loading.busy);
  auto weak = f.scene_entity.downgrade();
  // Lets go of the fixture's handle while the load is still out. The weak handle then shows that
  // the pending load does not keep the scene alive.
  f.scene_entity = {};
  f.settle();  // the completion finds no scene
  f.app.advance_clock(std::chrono::milliseconds(300));
  EXPECT_TRUE(weak.is_released());
  EXPECT_EQ(f.loads(), 1u);
}

// A courseware page's host as the board keeps it after the page connected (this program hosts
// no browser engine: the host has no page window).
void host_courseware(SceneFixture& f, const Uuid& object, bool courseware = true) {
  f.with([&](scene::Board& b, scene::Board::Cx&) {
    scene::WebPageHost host;
    // The entry is what makes the host a courseware page. Without it the board has a page for the
    // object, but an ordinary one.
    if (courseware) host.entry = scene::CoursewarePackage{"/nowhere", false};
    host.turn_pages = 9;
    // Starts as loaded, so that a reload, which sets this back to true, can be seen.
    host.loading = false;
    scene::BoardProbe::media(b).page_hosts.insert_or_assign(object, std::move(host));
  });
}

TEST(Courseware, StatusLinesByRoleAndTheEditingStudent) {
  // One flag drives both rights, since a student counts as granted only with the two together.
  auto person = [](int n, const char* role, bool editing) {
    return Json{{"id", id_text(n)},
                {"role", role},
                {"status", "present"},
                {"canWriteBoard", editing},
                {"canEditMaterials", editing}};
  };
  struct Case {
    const char* what;
    bool teacher;
    Json participants;
    std::string control;
  };
  // The line depends on who is looking: the granted student is addressed directly, others are told
  // who was granted. With a single student the name has no number; with two, participant 1001 is
  // the second student and becomes 学生 2.
  const std::vector<Case> cases = {
      {"the teacher, nobody granted", true,
       Json::array({person(1, "teacher", false), person(1000, "student", false)}), ""},
      {"a student, nobody granted", false, Json::array({person(1000, "student", false)}),
       "跟随老师"},
      {"the granted student", false, Json::array({person(1000, "student", true)}),
       "老师已授权你操作"},
      {"the teacher, one student granted", true,
       Json::array({person(1, "teacher", false), person(1000, "student", true)}), "学生已授权操作"},
      {"another of two students granted", false,
       Json::array({person(1000, "student", false), person(1001, "student", true)}),
       "学生 2已授权操作"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    SceneFixture f;
    host_courseware(f, id(1));
    f.with_scene([&](CloudScene& s, CloudScene::Cx&) {
      s.teacher = c.teacher;
      s.courseware.own_participant = id_text(c.teacher ? 1 : 1000);
      s.courseware.participants = c.participants;
      // The courseware's own status is the second line and must come through unchanged beside each
      // control line.
      s.courseware.controls[id(1)].status = "课件：脚本出错";
    });
    const auto lines = courseware_status(f.s(), f.app, id(1));
    ASSERT_TRUE(lines);
    EXPECT_EQ(lines->first, c.control);
    EXPECT_EQ(lines->second, "课件：脚本出错");
  }
  // None without the board's courseware page or the class's record of it.
  SceneFixture f;
  // Three ways to lack a part: neither page nor record, a record with an ordinary page, and a
  // courseware page for object 2 without a record.
  EXPECT_FALSE(courseware_status(f.s(), f.app, id(1)));
  host_courseware(f, id(1), false);
  f.with_scene([&](CloudScene& s, CloudScene::Cx&) { s.courseware.controls[id(1)]; });
  EXPECT_FALSE(courseware_status(f.s(), f.app, id(1)));
  host_courseware(f, id(2));
  EXPECT_FALSE(courseware_status(f.s(), f.app, id(2)));
}

TEST(Courseware, AReloadClearsTheStatusAndReloadsThePageAndReportedPagesReachTheStepper) {
  SceneFixture f;
  host_courseware(f, id(1));
  f.with_scene([&](CloudScene& s, CloudScene::Cx& cx) {
    s.courseware.controls[id(1)].status = "课件状态不一致 · 请重新加载";
    reload_courseware(s, id(1), cx);
    reload_courseware(s, id(2), cx);  // no record and no page: nothing
  });
  EXPECT_EQ(f.s().courseware.controls.at(id(1)).status, "");
  EXPECT_TRUE(f.b().embedded().page_hosts.at(id(1)).loading);

  struct Case {
    Json page;
    std::optional<std::uint64_t> number;
  };
  // Only a whole number from 1 up counts as a page. Zero, negatives, fractions, text and null give
  // no number instead of being rounded or converted.
  for (const Case& c :
       {Case{3, 3}, Case{1, 1}, Case{0, std::nullopt}, Case{-2, std::nullopt},
        Case{2.5, std::nullopt}, Case{"3", std::nullopt}, Case{nullptr, std::nullopt}}) {
    SCOPED_TRACE(c.page.dump());
    EXPECT_EQ(courseware_page_number(Json{{"page", c.page}}), c.number);
  }
  // Sends a commit the way a page reports one and returns the page the board's stepper then shows.
  // The host has 9 pages, so page 4 lies within range.
  const auto commit = [&](Json data) {
    f.with_scene([&](CloudScene& s, CloudScene::Cx& cx) {
      s.follow_courseware_page({id(1), scene::web::Commit{"index.html", std::move(data)}}, cx);
    });
    return f.b().media().courseware_page_info(id(1))->page;
  };
  EXPECT_EQ(commit(Json{{"page", 4}}), 4u);
  EXPECT_EQ(commit(Json{{"n", 2}}), 1u);  // no page: back to the first
}

}  // namespace
}  // namespace cloud_scene::testing
