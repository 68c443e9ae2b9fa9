// The scene replica with its layout history: snapshots, the object list, the one operation in
// flight, answers, and undo and redo through a small stand-in of the service's placement rule.
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <string>

#include "core/control/scene_replica/layout_undo.hpp"
#include "core/control/scene_replica/replica.hpp"

namespace {

using namespace control::scene_replica;

// Ids differ only in their first byte, so ordering by id bytes follows n, which the list order
// test relies on. The 1 in the last byte keeps even id(0) from being all zero.
base::Uuid id(std::uint8_t n) {
  base::Uuid u;
  u.bytes[0] = n;
  u.bytes[15] = 1;
  return u;
}

// Only x and z vary, so a test can name a placement by one number and compare at(40) directly with
// what the replica or the service holds.
Placement at(float x, std::int32_t z = 0) {
  return Placement{{}, x, 10, 100, 50, z};
}

// The revision given here is the object's own, separate from the revision of the snapshot that
// carries it. The live flag only picks the kind of source; the caller still has to put the result
// in the snapshot's live list.
Material material(std::uint8_t n, const Placement& p, std::string revision, bool live = false) {
  Material m;
  m.id = id(n);
  m.placement = p;
  m.scene_revision = std::move(revision);
  if (live)
    m.source.value = Source::Live{id(200)};
  else
    m.source.value = Source::File{id(201), id(202), id(203), id(204)};
  return m;
}

// Nothing ties the scene revision to those of the materials, so a test can build a scene at 4 that
// holds an object last changed at 3.
Snapshot snapshot(std::string revision, std::vector<Material> materials,
                  std::vector<Material> live = {}) {
  Snapshot s;
  s.revision = std::move(revision);
  s.materials = std::move(materials);
  s.live_videos = std::move(live);
  return s;
}

// The service's placement rule: the expected revision must be the object's, and every committed
// change takes the next scene revision.
struct FakeService {
  // The service's own copies, separate from the replica's. Tests write to them directly to play
  // another participant, and the replica learns of that only through a snapshot or a refusal.
  std::map<base::Uuid, Material> objects;
  // The first commit takes 11, so objects seeded at revision "10" are older than every change made
  // here. The counter does not follow revisions that a test writes into an object by hand.
  std::uint64_t revision = 10;

  // Returns the refusal text, or nothing once the change is stored and committed to the replica.
  // The job must name a known object and carry a placement, because both are used unchecked and
  // the job's kind is not looked at.
  std::optional<std::string> apply(const Job& job, SceneReplica& replica) {
    auto& m = objects.at(job.id);
    // A refusal leaves both the object and the counter as they were; the caller has to pass the
    // text on to the replica.
    if (m.scene_revision != job.expected) return "对象已更新，请重试";
    m.placement = *job.placement;
    // Incremented before use: an object at "10" becomes "11", and commit gets the same 11 as the
    // scene revision.
    m.scene_revision = std::to_string(++revision);
    replica.commit(m, revision);
    return std::nullopt;
  }
  // Runs every operation the replica hands out.
  void drain(SceneReplica& replica) {
    // A refusal also ends this loop, because next_operation hands out nothing while a failure is
    // held. Without that rule the same refused job would come round forever.
    while (auto job = replica.next_operation())
      if (auto refusal = apply(*job, replica)) replica.fail(*refusal);
  }
};

TEST(SceneReplica, SnapshotRevisions) {
  SceneReplica r;
  r.apply_snapshot(snapshot("+7", {material(1, at(0), "7")}));
  EXPECT_EQ(r.applied_revision, 7u);
  // The long number is 2^64, one more than a 64-bit revision can hold. Each of these snapshots is
  // empty, so accepting one would remove object 1; the size check shows that the whole snapshot is
  // refused, not just its revision.
  for (const char* bad : {"", "+", "-", "-3", "18446744073709551616", "7a", " 8", "++8"}) {
    SCOPED_TRACE(bad);
    r.apply_snapshot(snapshot(bad, {}));
    EXPECT_EQ(r.applied_revision, 7u);
    EXPECT_EQ(r.objects.size(), 1u);
  }
  r.apply_snapshot(snapshot("6", {}));
  EXPECT_EQ(r.objects.size(), 1u);
  r.apply_snapshot(snapshot("7", {material(2, at(0), "7")}));  // equal: applied again
  EXPECT_EQ(r.objects.size(), 1u);
  EXPECT_TRUE(r.objects.contains(id(2)));
  EXPECT_TRUE(r.removed_ids.contains(id(1)));

  // Object 2 moved here, then removed by someone else before the answer came: the late answer
  // is not stored.
  r.set_local_placement(id(2), at(5));
  // Asking for the operation is what puts the move in flight, so the commit further down is taken
  // as its answer.
  ASSERT_TRUE(r.next_operation());
  r.apply_snapshot(snapshot("9", {}));
  EXPECT_TRUE(r.removed_ids.contains(id(2)));
  // The answer carries revision 8 while 9 is already applied. Storing it would bring a removed
  // object back, and recording it would offer an undo for something that no longer exists.
  r.commit(material(2, at(5), "8"), 8);
  EXPECT_FALSE(r.objects.contains(id(2)));
  EXPECT_EQ(r.applied_revision, 9u);
  EXPECT_TRUE(r.history.undo.empty());
}

// The list is ordered by z and then by id bytes, after local placements and materials not yet
// submitted are laid over the snapshot.
TEST(SceneReplica, ListOrderAndTitles) {
  SceneReplica r;
  Material labelled = material(3, at(0, 1), "1");
  labelled.label = "生词卡";
  r.apply_snapshot(
      snapshot("1", {material(0x90, at(0, 2), "1"), labelled, material(0x20, at(0, 2), "1")},
               {material(0x10, at(0, 5), "1", true)}));
  r.add_material(id(0x05), Proposal{material(5, at(0), "0").source, "新图片"}, at(0, 2));
  // The snapshot gives this object z 1, which would put it first. The local z of 9 wins and moves
  // it to the end, behind the live video at 5.
  r.set_local_placement(id(3), at(0, 9));
  r.set_local_placement(id(0x77), at(0));  // names nothing: ignored
  const auto list = r.listed_objects();
  ASSERT_EQ(list.size(), 5u);
  EXPECT_EQ(list[0].id, id(0x05));  // zIndex 2, id bytes 0x05 < 0x20 < 0x90
  EXPECT_EQ(list[0].title, "新图片");
  EXPECT_EQ(list[1].id, id(0x20));
  // A file without a label gets this general title, and an unlabelled live video gets its own one
  // below.
  EXPECT_EQ(list[1].title, "课堂素材");
  EXPECT_EQ(list[2].id, id(0x90));
  EXPECT_EQ(list[3].title, "通话画面");
  EXPECT_TRUE(list[3].live);
  EXPECT_EQ(list[3].source_id, id(200));
  EXPECT_EQ(list[4].id, id(3));
  EXPECT_EQ(list[4].title, "生词卡");
  EXPECT_EQ(list[4].placement.z_index, 9);
  EXPECT_FALSE(r.local_placements.contains(id(0x77)));

  r.set_local_placement(id(0x20), std::nullopt);  // removed here: gone from the list at once
  EXPECT_EQ(r.listed_objects().size(), 4u);
}

TEST(SceneReplica, OneOperationAtATime) {
  SceneReplica r;
  r.apply_snapshot(snapshot("4", {material(1, at(0), "3"), material(2, at(0), "4")}));
  // Moving back to the service's placement sends nothing and clears the local placement.
  r.set_local_placement(id(1), at(0));
  // next_operation does more than read: it finds that the local placement equals the service's and
  // drops it, so the next check holds only after this call.
  EXPECT_FALSE(r.next_operation());
  EXPECT_TRUE(r.local_placements.empty());

  r.set_local_placement(id(1), at(20));
  auto job = r.next_operation();
  ASSERT_TRUE(job);
  EXPECT_EQ(job->kind, JobKind::Move);
  // The expected revision is that of the object, 3, not that of the scene, 4. Sending the scene's
  // would make every move fail once some other object had changed.
  EXPECT_EQ(job->expected, "3");
  EXPECT_EQ(r.before_placement, at(0));
  r.set_local_placement(id(2), at(30));
  r.request_minimized(id(2), true);
  EXPECT_FALSE(r.next_operation());  // in flight
  r.fail("对象已更新，请重试");
  EXPECT_FALSE(r.next_operation());  // failed
  EXPECT_EQ(r.failed->second, "对象已更新，请重试");
  // This only lifts the failure; nothing is sent until next_operation is called. The next job is
  // not the failed move either, since the minimise request for object 2 goes first.
  r.retry_failed();
  job = r.next_operation();
  ASSERT_TRUE(job);
  EXPECT_EQ(job->kind, JobKind::Minimize);  // requests come before placements
  // An answer without a material means the object is gone, so its minimise request and its waiting
  // placement at(30) both go with it.
  r.commit(std::nullopt, 5);                // as if deleted meanwhile
  EXPECT_TRUE(r.removed_ids.contains(id(2)));
  EXPECT_TRUE(r.minimize_requests.empty());
  job = r.next_operation();
  ASSERT_TRUE(job);
  EXPECT_EQ(job->id, id(1));  // the placement of the deleted one is dropped unsent

  // A minimise request for an object already in that state goes away without an operation.
  SceneReplica m;
  Material minimized = material(1, at(0), "3");
  // With this field set the object counts as minimised already, so a request for true has nothing
  // to change.
  minimized.minimized = "2";
  m.apply_snapshot(snapshot("4", {minimized}));
  m.request_minimized(id(1), true);
  EXPECT_FALSE(m.next_operation());
  EXPECT_TRUE(m.minimize_requests.empty());
}

TEST(SceneReplica, PendingMaterials) {
  SceneReplica r;
  const Source file = material(1, at(0), "0").source;
  // A new material lives in two places until the service answers: its proposal among the pending
  // ones and its placement among the local ones. The commit has to clear both, or it would be sent
  // again.
  r.add_material(id(1), Proposal{file, "课件"}, at(0, 3));
  auto job = r.next_operation();
  ASSERT_TRUE(job);
  EXPECT_EQ(job->kind, JobKind::Insert);
  EXPECT_EQ(job->expected, "0");  // no snapshot applied yet
  EXPECT_EQ(job->placement, at(0, 3));
  EXPECT_EQ(job->title, "课件");
  r.commit(material(1, at(0, 3), "1"), 1);
  EXPECT_TRUE(r.pending_materials.empty());
  EXPECT_TRUE(r.local_placements.empty());
  EXPECT_EQ(r.applied_revision, 1u);

  // Removed before it was submitted: dropped without any operation.
  r.add_material(id(2), Proposal{file, "图片"}, at(0));
  r.set_local_placement(id(2), std::nullopt);
  // The clean-up happens inside this call. The service never had the object, so there is nothing
  // to delete there and the proposal and its placement are simply dropped.
  EXPECT_FALSE(r.next_operation());
  EXPECT_TRUE(r.pending_materials.empty());
  EXPECT_TRUE(r.material_placements.empty());
}

TEST(SceneReplica, StaleAnswerDropsHistoryAndDiscardShowsTheService) {
  SceneReplica r;
  r.apply_snapshot(snapshot("5", {material(1, at(0), "5")}));
  r.set_local_placement(id(1), at(10));
  ASSERT_TRUE(r.next_operation());
  r.commit(material(1, at(10), "6"), 6);
  ASSERT_EQ(r.history.undo.size(), 1u);
  // Someone else's later change is already known when the answer to ours arrives.
  r.set_local_placement(id(1), at(20));
  ASSERT_TRUE(r.next_operation());
  r.apply_snapshot(snapshot("9", {material(1, at(99), "9")}));
  // Revision 7 is older than the 9 already applied. The undo entry from the first move goes as
  // well, since undoing it would write over the other participant's change.
  r.commit(material(1, at(20), "7"), 7);
  EXPECT_TRUE(r.history.undo.empty());
  EXPECT_EQ(r.objects.at(id(1)).placement, at(99));  // the newer copy stays

  r.set_local_placement(id(1), at(30));
  ASSERT_TRUE(r.next_operation());
  r.fail("对象已更新，请重试");
  // A failure keeps the user's placement on show, so that it can be retried; only discarding it
  // goes back to the service's at(99).
  EXPECT_EQ(r.listed_objects()[0].placement, at(30));
  r.discard_failed();
  EXPECT_FALSE(r.failed);
  EXPECT_TRUE(r.local_placements.empty());
  EXPECT_EQ(r.listed_objects()[0].placement, at(99));
}

TEST(SceneHistory, Recording) {
  SceneHistory h;
  // The history holds 128 entries. The 129 records carry revisions "0" to "128", so the oldest one
  // falls out and "1" is at the front.
  for (int i = 0; i < 129; ++i)
    h.record(id(1), at(static_cast<float>(i)), at(static_cast<float>(i + 1)), std::to_string(i));
  ASSERT_EQ(h.undo.size(), 128u);
  EXPECT_EQ(h.undo.front().revision, "1");
  EXPECT_EQ(h.undo.back().revision, "128");

  // Filled by hand, because record itself only ever empties the redo list, and only when the
  // placement really changed.
  h.redo.push_back(h.undo.back());
  h.record(id(1), at(5), at(5), "200");  // moved nothing: redo survives
  EXPECT_EQ(h.redo.size(), 1u);
  h.record(id(1), at(5), at(6), "201");
  EXPECT_TRUE(h.redo.empty());

  SceneHistory empty;
  const auto nothing = history_undo_redo(empty, Direction::undo, at(0), "1");
  ASSERT_FALSE(nothing);
  EXPECT_EQ(nothing.error(), "没有可撤销或重做的共享操作");
  empty.complete(id(1), at(0), "1");  // nothing prepared: nothing happens
  EXPECT_TRUE(empty.undo.empty() && empty.redo.empty());
}

TEST(LayoutUndoRedo, UndoThenRedoThroughTheService) {
  SceneReplica r;
  FakeService service;
  // Service and replica must start from the same objects and revisions, otherwise the first move
  // would already be refused as outdated.
  service.objects.emplace(id(1), material(1, at(0), "10"));
  service.objects.emplace(id(2), material(2, at(0), "10"));
  r.apply_snapshot(snapshot("10", {service.objects.at(id(1)), service.objects.at(id(2))}));

  const auto empty = layout_undo_redo(r, Direction::undo);
  ASSERT_FALSE(empty);
  EXPECT_EQ(empty.error(), "没有可撤销或重做的共享布局");  // before the history's own text

  r.set_local_placement(id(1), at(40));
  // The local placement has not been sent yet. An undo now would compete with it for the same
  // object, so it is refused until the answer is in.
  EXPECT_EQ(layout_undo_redo(r, Direction::undo).error(), "请等当前改动保存完成后再撤销或重做");
  service.drain(r);
  r.set_local_placement(id(2), at(50));
  service.drain(r);
  ASSERT_EQ(r.history.undo.size(), 2u);

  ASSERT_TRUE(layout_undo_redo(r, Direction::undo));
  // Index 1 is object 2: both objects have z 0, so the ids decide the order.
  EXPECT_EQ(r.listed_objects()[1].placement, at(0));  // shown at the target at once
  // The replay is itself an unsaved change until the service answers, so a second undo has to wait
  // like any other.
  EXPECT_EQ(layout_undo_redo(r, Direction::undo).error(), "请等当前改动保存完成后再撤销或重做");
  service.drain(r);
  EXPECT_EQ(service.objects.at(id(2)).placement, at(0));
  EXPECT_EQ(r.history.redo.size(), 1u);
  EXPECT_EQ(r.history.undo.size(), 1u);  // the replay records nothing new
  EXPECT_TRUE(r.local_placements.empty());

  ASSERT_TRUE(layout_undo_redo(r, Direction::redo));
  service.drain(r);
  EXPECT_EQ(service.objects.at(id(2)).placement, at(50));
  EXPECT_EQ(r.history.undo.size(), 2u);
  EXPECT_TRUE(r.history.redo.empty());
  EXPECT_FALSE(r.failed);

  // Another participant moves object 2: its entries go, the next undo reaches object 1.
  service.objects.at(id(2)).placement = at(70);
  // The two moves, the undo and the redo have brought the counter to 14, so 90 is newer than
  // anything the replica has applied.
  service.objects.at(id(2)).scene_revision = "90";
  r.apply_snapshot(snapshot("90", {service.objects.at(id(1)), service.objects.at(id(2))}));
  // The refused call still has an effect: it removes the entries of object 2, which takes the list
  // from two to one. That is why the same call succeeds for object 1 next.
  EXPECT_EQ(layout_undo_redo(r, Direction::undo).error(), "该对象已有后续修改，未覆盖新状态");
  ASSERT_EQ(r.history.undo.size(), 1u);
  ASSERT_TRUE(layout_undo_redo(r, Direction::undo));
  // Object 1 still has revision 11 on both sides, so its replay passes the service's check
  // although the scene is at 90.
  service.drain(r);
  EXPECT_EQ(service.objects.at(id(1)).placement, at(0));
}

TEST(LayoutUndoRedo, RefusedReplayAndDeletedObject) {
  SceneReplica r;
  FakeService service;
  service.objects.emplace(id(1), material(1, at(0), "10"));
  r.apply_snapshot(snapshot("10", {service.objects.at(id(1))}));
  r.set_local_placement(id(1), at(40));
  service.drain(r);

  ASSERT_TRUE(layout_undo_redo(r, Direction::undo));
  // The replay was prepared against revision 11, so the service refuses it and drain stops with
  // the failure held.
  service.objects.at(id(1)).scene_revision = "77";  // the service has moved on
  service.drain(r);
  ASSERT_TRUE(r.failed);
  r.retry_failed();  // the same placement again
  auto again = r.next_operation();
  ASSERT_TRUE(again);
  EXPECT_EQ(again->placement, at(0));
  r.fail("对象已更新，请重试");
  // Giving up the replay has to end both the layout edit and the history's own step in progress.
  // If either stayed set, later undos would be blocked.
  r.discard_failed();
  EXPECT_FALSE(r.layout_edit);
  EXPECT_FALSE(r.history.in_progress);
  EXPECT_EQ(r.history.undo.size(), 1u);  // kept for another try

  // The service answers the replay with the object deleted: the replay is not sent again.
  SceneReplica gone = r;
  // This replica is a copy, so the deletion played here leaves the history of the first one
  // untouched for the checks at the end.
  ASSERT_TRUE(layout_undo_redo(gone, Direction::undo));
  ASSERT_TRUE(gone.next_operation());
  gone.commit(std::nullopt, 12);
  EXPECT_FALSE(gone.layout_edit);
  EXPECT_FALSE(gone.next_operation());
  EXPECT_TRUE(gone.history.undo.empty());

  // Revision 11 is the one the replica already has from the first move. An equal snapshot is still
  // applied, so the object disappears here.
  r.apply_snapshot(snapshot("11", {}));
  EXPECT_EQ(layout_undo_redo(r, Direction::undo).error(), "该课件已被删除，未恢复旧对象");
  EXPECT_TRUE(r.history.undo.empty());
}

// The board's refresh lists the replica again only when its listing count moved: every write
// that changes the list must move it, and the reads an idle refresh makes must not.
struct CountCase {
  // Becomes part of the test's name, so it must be unique and made of letters and digits without
  // spaces.
  std::string name;
  std::function<void(SceneReplica&)> change;
  bool list_changes;  // the case changes what listed_objects() gives
};

// Builds the same content on each call, which also lets one case assign an equal replica over the
// first.
SceneReplica counted_class() {
  SceneReplica r;
  r.apply_snapshot(snapshot("4", {material(1, at(0), "3"), material(2, at(0), "4")},
                            {material(3, at(0, 1), "4", true)}));
  return r;
}

class ListingCount : public ::testing::TestWithParam<CountCase> {};

TEST_P(ListingCount, MovesOnEveryWriteToTheList) {
  SceneReplica r = counted_class();
  const auto before = r.listing_changes();
  const auto list = r.listed_objects();
  GetParam().change(r);
  // Only a difference is required, not an amount. The count may move while the list stays equal,
  // but a changed list with an unmoved count would leave the board out of date.
  EXPECT_NE(r.listing_changes(), before);
  EXPECT_EQ(r.listed_objects() != list, GetParam().list_changes);
}

// At namespace scope the case lambdas can use it without capturing anything.
const Source kFile = material(9, at(0), "0").source;

INSTANTIATE_TEST_SUITE_P(
    WritePaths, ListingCount,
    ::testing::Values(
        CountCase{"SnapshotMovesOne",
                  [](SceneReplica& r) {
                    // A snapshot replaces everything, so the two unchanged objects are repeated;
                    // leaving them out would remove them.
                    r.apply_snapshot(snapshot("5",
                                              {material(1, at(7), "5"), material(2, at(0), "4")},
                                              {material(3, at(0, 1), "4", true)}));
                  },
                  true},
        CountCase{"SnapshotSameAgain",
                  [](SceneReplica& r) {
                    r.apply_snapshot(snapshot("4",
                                              {material(1, at(0), "3"), material(2, at(0), "4")},
                                              {material(3, at(0, 1), "4", true)}));
                  },
                  false},
        CountCase{"LocalMove", [](SceneReplica& r) { r.set_local_placement(id(1), at(40)); }, true},
        CountCase{"LocalRemove",
                  [](SceneReplica& r) { r.set_local_placement(id(2), std::nullopt); }, true},
        CountCase{"AddMaterial",
                  [](SceneReplica& r) {
                    r.add_material(id(8), Proposal{kFile, "图片"}, at(5));
                  },
                  true},
        CountCase{"MoveCommitted",
                  [](SceneReplica& r) {
                    r.set_local_placement(id(1), at(40));
                    // Taken after the local move, because that move alone would satisfy the outer
                    // check. The commit has to move the count by itself.
                    const auto count = r.listing_changes();
                    ASSERT_TRUE(r.next_operation());
                    r.commit(material(1, at(40), "5"), 5);
                    EXPECT_NE(r.listing_changes(), count);
                  },
                  true},
        CountCase{"DeletedMeanwhile",
                  [](SceneReplica& r) {
                    r.set_local_placement(id(2), at(40));
                    ASSERT_TRUE(r.next_operation());
                    r.commit(std::nullopt, 5);
                  },
                  true},
        CountCase{"FailureDiscarded",
                  [](SceneReplica& r) {
                    r.set_local_placement(id(1), at(40));
                    ASSERT_TRUE(r.next_operation());
                    r.fail("对象已更新，请重试");
                    const auto count = r.listing_changes();
                    r.discard_failed();
                    EXPECT_NE(r.listing_changes(), count);
                  },
                  false},
        CountCase{"Cleared",
                  [](SceneReplica& r) {
                    r.set_local_placement(id(1), at(40));
                    const auto count = r.listing_changes();
                    // Drops the local move but keeps the objects, so the list ends as it began.
                    r.clear();
                    EXPECT_NE(r.listing_changes(), count);
                  },
                  false},
        CountCase{"UnsentRemovalDropped",
                  [](SceneReplica& r) {
                    r.add_material(id(8), Proposal{kFile, "图片"}, at(5));
                    r.set_local_placement(id(8), std::nullopt);
                    const auto count = r.listing_changes();
                    // No operation comes out, yet the call drops the pending material. The list
                    // looked the same before it, so only the inner count shows the write.
                    EXPECT_FALSE(r.next_operation());
                    EXPECT_NE(r.listing_changes(), count);
                  },
                  false},
        CountCase{"LayoutUndo",
                  [](SceneReplica& r) {
                    r.set_local_placement(id(1), at(40));
                    ASSERT_TRUE(r.next_operation());
                    r.commit(material(1, at(40), "5"), 5);
                    const auto count = r.listing_changes();
                    ASSERT_TRUE(layout_undo_redo(r, Direction::undo));  // back where it was
                    EXPECT_NE(r.listing_changes(), count);
                  },
                  false},
        CountCase{"ObjectWrittenInPlace",
                  [](SceneReplica& r) { r.objects.at(id(1)).label = "生词卡"; }, true},
        CountCase{"ObjectSetByKey",
                  [](SceneReplica& r) { r.objects[id(1)] = material(1, at(3), "3"); }, true},
        CountCase{"LocalSetByKey", [](SceneReplica& r) { r.local_placements[id(2)] = at(9); },
                  true},
        CountCase{"ReplicaAssignedOver", [](SceneReplica& r) { r = SceneReplica{}; }, true},
        CountCase{"EqualReplicaAssignedOver", [](SceneReplica& r) { r = counted_class(); }, false}),
    [](const ::testing::TestParamInfo<CountCase>& p) { return p.param.name; });

// What an idle refresh does to the replica leaves the count where it was.
TEST(ListingCount, ReadsAndIdleTurnsLeaveItAlone) {
  SceneReplica r = counted_class();
  r.set_local_placement(id(1), at(40));
  ASSERT_TRUE(r.next_operation());  // in flight from here on
  const auto before = r.listing_changes();
  // The lookups by at() go through a const reference, since at() on the writable replica can be
  // used to change an object, as one case above does.
  const SceneReplica& read = r;
  EXPECT_EQ(read.listed_objects().size(), 3u);
  EXPECT_TRUE(read.objects.contains(id(2)));
  EXPECT_EQ(read.objects.at(id(2)).scene_revision, "4");
  // An operation is already in flight, so this asks and gets nothing, as an idle refresh would.
  EXPECT_FALSE(r.next_operation());
  EXPECT_EQ(r.page_of(id(1)), std::nullopt);
  EXPECT_TRUE(r.minimized_order().empty());
  EXPECT_NE(r.objects.find(id(1)), r.objects.end());
  EXPECT_EQ(r.listing_changes(), before);
}

}  // namespace
