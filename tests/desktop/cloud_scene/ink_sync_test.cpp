// The shared ink without a window: job choice, requests, receipts, the document's ink list, the
// flush's priorities, the completion of a task and the projection, over real records.
#include <gtest/gtest.h>

#include <functional>
#include <random>
#include <set>

#include "core/realtime/queue_event.hpp"

#include "desktop/cloud_scene/ink/projection.hpp"
#include "desktop/cloud_scene/ink/upload.hpp"
#include "ink_records.hpp"

namespace cloud_scene::ink::testing {
namespace {

// Both settings matter: the flag allows writing, and the participant id is what a listed head's
// author is compared with when a lost create is looked for.
InkSync with_me() {
  InkSync ink;
  ink.own_participant = kMe;
  ink.enabled = true;
  return ink;
}

// Compares jobs as dumped text, so one string covers the kind, the objects, the revisions, their
// order and the order of the keys.
std::string kinds(const std::optional<InkJob>& job) {
  if (!job) return "none";
  return base::json::dump(job->summary());
}

// --- page ids

TEST(InkRecords, DerivedPageIdsRoundTripAndRefuseWhatThirtyTwoBitsCannotHold) {
  const auto zero = derived_page_id(0);
  ASSERT_TRUE(zero);
  EXPECT_EQ(zero->to_string(), "70656c75-7061-4765-8000-000000000000");
  // 258 is 0x102, and the index stands in the last digits of the id in hexadecimal, hence the
  // ending 102. The index must fit 32 bits: 0xFFFFFFFF still converts, one more gives no id. An id
  // without the derived prefix gives no index back, so ordinary page ids cannot be taken for
  // derived ones.
  const auto page = derived_page_id(258);
  ASSERT_TRUE(page);
  EXPECT_EQ(page->to_string(), "70656c75-7061-4765-8000-000000000102");
  EXPECT_EQ(derived_page_index(*page), 258u);
  EXPECT_EQ(derived_page_index(*derived_page_id(0xFFFFFFFFull)), 0xFFFFFFFFu);
  EXPECT_FALSE(derived_page_id(0x100000000ull));
  EXPECT_FALSE(derived_page_index(ink_id(1)));
}

// --- choosing the next job

struct NextJobCase {
  // Becomes the suffix of the test's name, so it must be unique in the table and hold only
  // letters, digits and underscores.
  const char* name;
  std::function<void(InkSync&)> setup;
  std::string expected;  // the job's summary
};

class NextJob : public ::testing::TestWithParam<NextJobCase> {};

// Each row fills an empty sync and asks for a job once. Rows expecting "none" cover changes that
// next_job drops while choosing, because there is nothing left for them to do.
TEST_P(NextJob, ChoosesTheWork) {
  InkSync ink = with_me();
  GetParam().setup(ink);
  EXPECT_EQ(kinds(ink.next_job()), GetParam().expected);
}

// The summary of a single create; the batch rows nest it, so it must match the dumped text to the
// character.
std::string create(int n) {
  return R"({"job":"create","object":")" + ink_id_text(n) + "\"}";
}

INSTANTIATE_TEST_SUITE_P(
    Table, NextJob,
    ::testing::Values(
        NextJobCase{"nothing", [](InkSync&) {}, "none"},
        NextJobCase{"one_stroke", [](InkSync& i) { i.pending[ink_id(1)] = stroke(1); }, create(1)},
        NextJobCase{"two_in_id_order",
                    [](InkSync& i) {
                      // Added as 2 and then 1, while the expected batch lists 1 first: the order
                      // follows the ids and not the time of insertion.
                      i.pending[ink_id(2)] = stroke(2);
                      i.pending[ink_id(1)] = stroke(1);
                    },
                    R"({"job":"batch","jobs":[)" + create(1) + "," + create(2) + "]}"},
        NextJobCase{"long_strokes_one_by_one",
                    [](InkSync& i) {
                      // Two of these strokes together hold 30000 points, too much for one batch.
                      // The first therefore goes out as a plain create, not as a batch with one
                      // entry.
                      for (int n = 1; n <= 3; ++n) i.pending[ink_id(n)] = stroke(n, 15000);
                    },
                    create(1)},
        NextJobCase{"a_longer_stroke_alone",
                    [](InkSync& i) {
                      // A stroke too large to share a batch is still sent. The two-point stroke
                      // after it neither joins it nor overtakes it, so a long stroke cannot be
                      // left waiting behind short ones.
                      i.pending[ink_id(1)] = stroke(1, 25000);
                      i.pending[ink_id(2)] = stroke(2, 2);
                    },
                    create(1)},
        NextJobCase{"move_equal_to_confirmed_dropped",
                    [](InkSync& i) {
                      // The confirmed placement already equals the target, so sending the move
                      // would only cost a request and a new revision.
                      i.confirm(ink_id(1), head(1, "4", kMe, at(5)));
                      i.changes[ink_id(1)] = PendingChange::move(at(5));
                    },
                    "none"},
        NextJobCase{"change_of_unknown_dropped",
                    [](InkSync& i) { i.changes[ink_id(1)] = PendingChange::remove(); }, "none"},
        NextJobCase{"change_waits_for_its_create",
                    [](InkSync& i) {
                      // The head is confirmed too, so the move is not dropped as a change of an
                      // unknown stroke. Only the pending create can be what holds it back.
                      i.pending[ink_id(1)] = stroke(1);
                      i.confirm(ink_id(1), head(1, "4"));
                      i.changes[ink_id(1)] = PendingChange::move(at(9));
                    },
                    create(1)},
        NextJobCase{"move_and_remove_with_their_revisions",
                    [](InkSync& i) {
                      // The two heads have different revisions, which shows that each operation
                      // takes the revision of its own stroke: 4 for the move, 7 for the removal.
                      i.confirm(ink_id(1), head(1, "4"));
                      i.confirm(ink_id(2), head(2, "7"));
                      i.changes[ink_id(1)] = PendingChange::move(at(9));
                      i.changes[ink_id(2)] = PendingChange::remove();
                    },
                    R"({"job":"batch","jobs":[{"job":"move","object":")" + ink_id_text(1) +
                        R"(","revision":"4"},{"job":"remove","object":")" + ink_id_text(2) +
                        R"(","revision":"7"}]})"}),
    [](const auto& param_info) { return std::string(param_info.param.name); });

TEST(NextJobLimits, TwoHundredStrokesGoAsBatchesOf128) {
  InkSync ink = with_me();
  for (int n = 1; n <= 200; ++n) ink.pending[ink_id(n)] = stroke(n);
  const auto job = ink.next_job();
  ASSERT_TRUE(job && job->is<BatchJob>());
  const auto& jobs = job->as<BatchJob>()->jobs;
  ASSERT_EQ(jobs.size(), 128u);
  EXPECT_EQ(jobs.front().object_ids().front(), ink_id(1));
  EXPECT_EQ(jobs.back().object_ids().front(), ink_id(128));
  // Erasing the first 128 has the effect of their acceptance. A batch takes at most 128
  // operations, so 200 strokes leave 200 - 128 = 72 for the next one.
  for (int n = 1; n <= 128; ++n) ink.pending.erase(ink_id(n));
  EXPECT_EQ(ink.next_job()->as<BatchJob>()->jobs.size(), 72u);
}

// Pen strokes of 13 points as a hand draws them: a batch's proposal is sent again whole when
// one of its fragments is lost, so every batch fits a few fragments; together the batches carry
// every stroke once.
TEST(NextJobLimits, PenStrokesGoAsBatchesThatFitAFewFragments) {
  InkSync ink = with_me();
  // A fixed seed keeps the coordinates, and so the sizes of the batches, the same from run to run
  // with one standard library.
  std::mt19937 random(55);
  std::uniform_real_distribution<float> jitter(-4, 4);
  for (int n = 1; n <= 200; ++n) {
    PendingStroke s = stroke(n, 13);
    for (Json& p : s.record["points"]) {
      // Spacing of 8 with up to 4 of jitter gives fractional coordinates, whose JSON text is
      // longer than that of the whole numbers made by stroke. Only the record is altered, as that
      // is what a request is built from.
      p["x"] = p["x"].get<float>() * 8 + jitter(random);
      p["y"] = jitter(random);
    }
    ink.pending[ink_id(n)] = std::move(s);
  }
  std::set<Uuid> sent;
  while (const auto job = ink.next_job()) {
    const Request request = job->request();
    realtime::Outbound outbound;
    // The request is wrapped as a proposal event and queued, so the check counts the frames that
    // would really be sent and not an estimate from the number of points.
    ASSERT_TRUE(realtime::queue_event(
        outbound, Json{{"type", "proposal"}, {"path", request.path}, {"body", request.body}}));
    EXPECT_LE(outbound.frames.size(), 3u) << kinds(job);
    for (const Uuid& id : job->object_ids()) {
      // The insertion fails if an earlier batch already carried the stroke. The erase below it is
      // what lets the loop end, since next_job keeps offering whatever is pending.
      EXPECT_TRUE(sent.insert(id).second);
      ink.pending.erase(id);
    }
  }
  EXPECT_EQ(sent.size(), 200u);
}

// A held stroke 1 erased into pieces 2 and 3.
InkSync cut_of_one() {
  // Sets up the state an erasing gesture leaves: the source confirmed at revision 5, its removal
  // among the changes, and two pending pieces whose "cut" field names the source. That field is
  // what lets the three entries be joined into one job.
  InkSync ink = with_me();
  ink.confirm(ink_id(1), head(1, "5"));
  ink.changes[ink_id(1)] = PendingChange::remove();
  for (int n : {2, 3}) {
    PendingStroke piece = stroke(n);
    piece.record["cut"] = Json{{"source", ink_id_text(1)},
                               {"from", 0.0},
                               {"to", 1.0 * n},
                               {"offset", Json{{"x", -1.0}, {"y", 0.0}}}};
    ink.pending[ink_id(n)] = piece;
  }
  return ink;
}

TEST(NextJobCuts, OneHeldStrokeInTwoPiecesIsOneCutWithoutARemoval) {
  InkSync ink = cut_of_one();
  const auto job = ink.next_job();
  ASSERT_TRUE(job && job->is<CutJob>()) << kinds(job);
  const CutJob& cut = *job->as<CutJob>();
  // The cut replaces the removal, so it has to carry the revision the removal would have been
  // checked against, here the 5 of the confirmed head.
  EXPECT_EQ(cut.revision, "5");
  ASSERT_EQ(cut.pieces.size(), 2u);
  // A piece is described as a range of its source, 0.0 to 2.0 for piece 2, with its offset, id,
  // size and placement. No points are sent, which keeps a cut of a long stroke small.
  const Request r = job->request();
  EXPECT_EQ(r.path, "ink/" + ink_id_text(1) + "/cut");
  EXPECT_EQ(
      base::json::dump(r.body["pieces"][0]),
      R"({"from":0.0,"to":2.0,"offset":{"x":-1.0,"y":0.0},"id":")" + ink_id_text(2) +
          R"(","size":{"x":20.0,"y":20.0},"placement":{"x":0.0,"y":10.0,"width":20.0,"height":20.0,"zIndex":0}})");
  EXPECT_EQ(r.body["expectedObjectRevision"], "5");
}

TEST(NextJobCuts, LegacyModeSendsTwoCreatesAndARemoveOneAtATime) {
  InkSync ink = cut_of_one();
  // In this mode the joined cut is not used: the pieces go as ordinary creates and the source is
  // removed last, so the drawing is not gone before its pieces exist.
  ink.legacy = true;
  std::vector<std::string> sent;
  // Three jobs are expected; the fourth turn lets a surplus job show up in the list, and the bound
  // keeps the test from looping if nothing settles.
  for (int turn = 0; turn < 4; ++turn) {
    auto job = ink.next_job();
    if (!job) break;
    sent.push_back(job->summary()["job"].get<std::string>());
    ASSERT_FALSE(job->request().body.contains("cut"));
    // Accepted: the create leaves pending, the removal leaves changes.
    if (auto* c = job->as<CreateJob>()) {
      // The piece leaves pending and gains a head, as an accepted create would. The last byte of
      // the id equals the stroke number only for numbers below 10, which holds for pieces 2 and 3.
      ink.pending.erase(c->id);
      ink.confirm(c->id, head(static_cast<int>(c->id.bytes[15]), "6"));
    } else {
      ink.changes.erase(job->object_ids().front());
    }
  }
  EXPECT_EQ(sent, (std::vector<std::string>{"create", "create", "remove"}));
}

TEST(InkJobRequests, PathsRevisionsAndTheBatchBody) {
  // The id is given in capitals to show that request paths use its lower-case text form, whatever
  // form it was read from.
  const Uuid upper = *Uuid::parse("ABCDEF00-0000-4000-8000-000000000001");
  const InkJob move{MoveJob{"12", upper, at(3, 2)}};
  EXPECT_EQ(move.request().path, "ink/abcdef00-0000-4000-8000-000000000001/placement");
  EXPECT_EQ(
      base::json::dump(move.request().body),
      R"({"expectedObjectRevision":"12","placement":{"x":3.0,"y":10.0,"width":20.0,"height":20.0,"zIndex":2}})");
  // Inside a batch each operation keeps the path and body it would have as a request of its own,
  // so a removal still carries its expected revision.
  const InkJob batch{
      BatchJob{{InkJob{RemoveJob{"3", ink_id(1)}}, InkJob{RestoreJob{"4", ink_id(2), at(1)}}}}};
  const Request r = batch.request();
  EXPECT_EQ(r.path, "ink/batch");
  ASSERT_EQ(r.body["operations"].size(), 2u);
  EXPECT_EQ(r.body["operations"][0]["path"], "ink/" + ink_id_text(1) + "/remove");
  EXPECT_EQ(base::json::dump(r.body["operations"][0]["body"]), R"({"expectedObjectRevision":"3"})");
  EXPECT_EQ(r.body["operations"][1]["path"], "ink/" + ink_id_text(2) + "/restore");
  // The "cut" field is local bookkeeping for joining pieces. A plain create must leave it out and
  // keep the rest, hence a record exactly one field smaller.
  PendingStroke piece = stroke(1);
  piece.record["cut"] = Json::object();
  const InkJob created = InkJob::create_from_pending(piece, ink_id(1));
  EXPECT_FALSE(created.as<CreateJob>()->record.contains("cut"));
  EXPECT_EQ(created.as<CreateJob>()->record.size(), piece.record.size() - 1);
}

// --- receipts

struct ReceiptCase {
  const char* name;
  InkJob job;
  Json receipt;
  // Empty when the receipt is accepted; otherwise the exact error text, which tells a wrong
  // identity from a missing or malformed revision.
  std::optional<std::string> failure;
};

class Receipts : public ::testing::TestWithParam<ReceiptCase> {};

TEST_P(Receipts, AreCheckedAgainstTheirJob) {
  InkSync ink = with_me();
  // Strokes 1 and 2 are pending for the create rows and stroke 3 is confirmed at revision 5 for
  // the cut and removal rows, so all the rows can share one starting state.
  ink.pending[ink_id(1)] = stroke(1);
  ink.pending[ink_id(2)] = stroke(2);
  ink.confirm(ink_id(3), head(3, "5"));
  const auto failed = ink.accept_receipt(GetParam().job, ink.heads_before(GetParam().job),
                                         GetParam().receipt, true);
  EXPECT_EQ(failed, GetParam().failure);
  if (GetParam().failure) {
    // A refused receipt must leave both strokes waiting. If one were taken out here, it would be
    // neither pending nor confirmed and would vanish from the board.
    EXPECT_EQ(ink.pending.size(), 2u);
  }
}

// A create is answered with the complete head, so the same JSON serves as its receipt and as an
// entry of the document's list.
Json head_receipt(int n, std::string revision) {
  return head_json(head(n, std::move(revision)));
}
const InkJob kCreate1{CreateJob{stroke(1).record, ink_id(1)}};
const InkJob kCreate2{CreateJob{stroke(2).record, ink_id(2)}};
const InkJob kCut3{CutJob{"5", ink_id(3), {CutPiece{ink_id(1), Json::object()}}}};

// The overflow row is 2 to the power 64, one more than an unsigned 64-bit revision can hold. A
// leading plus is accepted, while a minus sign or an empty text is not. In the short batch one
// reply answers two jobs, which is refused as a whole, because replies are matched to jobs one to
// one.
INSTANTIATE_TEST_SUITE_P(
    Table, Receipts,
    ::testing::Values(
        ReceiptCase{"create", kCreate1, head_receipt(1, "6"), std::nullopt},
        ReceiptCase{"plus_seven", kCreate1, head_receipt(1, "+7"), std::nullopt},
        ReceiptCase{"overflow", kCreate1, head_receipt(1, "18446744073709551616"),
                    "笔迹回执版本无效"},
        ReceiptCase{"minus", kCreate1, head_receipt(1, "-7"), "笔迹回执版本无效"},
        ReceiptCase{"empty", kCreate1, head_receipt(1, ""), "笔迹回执版本无效"},
        ReceiptCase{"wrong_id", kCreate1, head_receipt(2, "6"), "笔迹回执身份不符"},
        ReceiptCase{"not_a_head", kCreate1, Json{{"id", ink_id_text(1)}}, "笔迹回执无效"},
        ReceiptCase{"batch_one_short", InkJob{BatchJob{{kCreate1, kCreate2}}},
                    Json{{"replies", Json::array({head_receipt(1, "6")})}}, "笔迹回执无效"},
        ReceiptCase{"cut_without_revision", kCut3, Json{{"id", ink_id_text(3)}},
                    "笔迹回执缺少版本"},
        ReceiptCase{"cut_piece_other_id", kCut3,
                    Json{{"id", ink_id_text(3)},
                         {"revision", "8"},
                         {"pieces", Json::array({head_receipt(2, "8")})}},
                    "笔迹回执身份不符"},
        ReceiptCase{"remove_without_scene_revision", InkJob{RemoveJob{"5", ink_id(3)}},
                    Json{{"id", ink_id_text(3)}}, "笔迹回执缺少版本"},
        ReceiptCase{"remove_upper_case_id", InkJob{RemoveJob{"5", ink_id(3)}},
                    Json{{"id", "00000000-0000-4000-8000-00000000000A"}, {"sceneRevision", "9"}},
                    "笔迹回执身份不符"}),
    [](const auto& param_info) { return std::string(param_info.param.name); });

TEST(ReceiptEffects, ARemovalMovesTheHeadToRemovedAndRaisesTheRoomRevision) {
  InkSync ink = with_me();
  ink.confirm(ink_id(3), head(3, "5"));
  ink.changes[ink_id(3)] = PendingChange::remove();
  const InkJob job{RemoveJob{"5", ink_id(3)}};
  // Accepting the receipt and settling are separate steps: the first checks the answer and takes
  // it over, the second clears the local work that the job carried out. The heads are passed as
  // they stood before the job.
  ASSERT_FALSE(ink.accept_receipt(job, ink.heads_before(job),
                                  Json{{"id", ink_id_text(3)}, {"sceneRevision", "42"}}, true));
  ink.settle(job);
  EXPECT_FALSE(ink.confirmed().contains(ink_id(3)));
  // The removed head takes the scene revision of the receipt, 42, in place of its own last
  // revision 5. A removal's receipt carries no head, so this is the only newer revision there is.
  EXPECT_EQ(ink.removed.at(ink_id(3)).revision, "42");
  EXPECT_EQ(ink.room_revision, 42u);
  EXPECT_TRUE(ink.changes.empty());
  ASSERT_EQ(ink.history.undo.size(), 1u);
  // No placement after the step means that the stroke is gone; undoing the step therefore means
  // restoring it.
  EXPECT_FALSE(ink.history.undo.front().front().after);
}

TEST(ReceiptEffects, AStaleMoveRecordsNothingAndForgetsTheStrokesHistory) {
  InkSync ink = with_me();
  ink.confirm(ink_id(3), head(3, "9"));
  ink.history.record_step({HistoryEntry{"8", at(0), at(1), ink_id(3)}});
  ink.history.record_step({HistoryEntry{"2", at(0), at(1), ink_id(4)}});
  // The job was built on revision 7 and its receipt says 8, but the sync already holds 9 from
  // elsewhere. Taking the receipt over would set the head back to an older state.
  const InkJob job{MoveJob{"7", ink_id(3), at(4)}};
  ASSERT_FALSE(
      ink.accept_receipt(job, ink.heads_before(job), head_json(head(3, "8", kMe, at(4))), false));
  EXPECT_EQ(ink.confirmed().at(ink_id(3)).revision, "9");
  // Steps of stroke 3 rest on placements that someone else has since changed, so they go. The step
  // of stroke 4 is untouched.
  ASSERT_EQ(ink.history.undo.size(), 1u);
  EXPECT_EQ(ink.history.undo.front().front().id, ink_id(4));
}

TEST(ReceiptEffects, ACreateSettlesWithItsBoardPointsAndItsFirstMove) {
  InkSync ink = with_me();
  ink.pending[ink_id(1)] = stroke(1, 3, at(2));
  // The move asks for the place the create's record already has, so settling the create fulfils it
  // too. Left in changes, it would count as unsent work.
  ink.changes[ink_id(1)] = PendingChange::move(at(2));
  // Taken before the job is settled, to be compared by pointer afterwards: the confirmed stroke
  // must go on using the points of the board object.
  const auto points = ink.pending[ink_id(1)].object.as<scene::InkContent>()->points;
  auto job = ink.next_job();
  ASSERT_TRUE(job);
  ASSERT_FALSE(ink.accept_receipt(*job, ink.heads_before(*job), head_receipt(1, "3"), true));
  ink.settle(*job);
  EXPECT_TRUE(ink.pending.empty());
  EXPECT_TRUE(ink.changes.empty());
  EXPECT_EQ(ink.contents().at(ink_id(1)), points);  // the same list, not a copy
  EXPECT_EQ(
      ink.status_json(),
      Json::parse(
          R"({"creates":0,"changes":0,"history":null,"failed":null,"legacy":false,"error":""})"));
}

// --- the document's ink list

struct RevisionCase {
  const char* revision;
  bool applied;
};

class DocumentRevision : public ::testing::TestWithParam<RevisionCase> {};

// The second list holds only stroke 2, so an applied list shows stroke 2 without 1 and an ignored
// one shows 1 without 2. A half-applied list would fail one of the two checks.
TEST_P(DocumentRevision, OnlyAValidNotOlderRevisionApplies) {
  InkSync ink = with_me();
  ink.apply_document_ink(scene_json("12", {head(1, "3")}));
  ink.apply_document_ink(scene_json(GetParam().revision, {head(2, "4")}));
  EXPECT_EQ(ink.confirmed().contains(ink_id(2)), GetParam().applied);
  EXPECT_EQ(ink.confirmed().contains(ink_id(1)), !GetParam().applied);
}

// An equal revision is applied again, a lower one is not. The row "12a" would pass if only the
// leading digits were read, so the whole text has to be a number.
INSTANTIATE_TEST_SUITE_P(Table, DocumentRevision,
                         ::testing::Values(RevisionCase{"+12", true}, RevisionCase{"12", true},
                                           RevisionCase{"13", true}, RevisionCase{"11", false},
                                           RevisionCase{"12a", false}, RevisionCase{"-1", false},
                                           RevisionCase{"", false}, RevisionCase{"+", false}));

TEST(DocumentInk, AStrokeRemovedElsewhereDropsItsMoveUnlessAJobStillNamesIt) {
  for (const bool kept : {false, true}) {
    InkSync ink = with_me();
    ink.apply_document_ink(scene_json("3", {head(1, "2"), head(2, "2")}));
    ink.changes[ink_id(1)] = PendingChange::move(at(7));
    // The kept job still names stroke 1, so its move and its removed head must both outlive the
    // list that drops the stroke. Without such a job they have no further use.
    if (kept) ink.retry_job = InkJob{MoveJob{"2", ink_id(1), at(7)}};
    ink.apply_document_ink(scene_json("4", {head(2, "2")}));
    EXPECT_EQ(ink.changes.contains(ink_id(1)), kept);
    EXPECT_EQ(ink.removed.contains(ink_id(1)), kept);  // pruned unless named
  }
}

TEST(DocumentInk, AnUnansweredOwnCreateInTheListIsSettled) {
  InkSync ink = with_me();
  ink.pending[ink_id(1)] = stroke(1, 2, at(1));
  ink.changes[ink_id(1)] = PendingChange::move(at(1));
  ink.pending[ink_id(2)] = stroke(2, 2, at(1));
  ink.changes[ink_id(2)] = PendingChange::move(at(6));  // moved after the commit
  ink.pending[ink_id(3)] = stroke(3);                   // a peer's id: never settled by it
  // Author and placement decide. Stroke 1 is ours and lies where its move wants it, so both
  // entries go. Stroke 2 is ours but listed at x 1 while its move says 6, so only the create
  // settles and the move goes out with the listed revision 5. Stroke 3 has another author and
  // stays pending.
  ink.apply_document_ink(
      scene_json("5", {head(1, "4", kMe, at(1)), head(2, "5", kMe, at(1)), head(3, "5", kPeer)}));
  EXPECT_EQ(ink.pending.size(), 1u);
  EXPECT_TRUE(ink.pending.contains(ink_id(3)));
  EXPECT_TRUE(ink.contents().contains(ink_id(1)));
  EXPECT_FALSE(ink.changes.contains(ink_id(1)));
  EXPECT_TRUE(ink.changes.contains(ink_id(2)));
  EXPECT_EQ(kinds(ink.next_job()), R"({"job":"batch","jobs":[)" + create(3) +
                                       R"(,{"job":"move","object":")" + ink_id_text(2) +
                                       R"(","revision":"5"}]})");
}

// The teacher cut a student's stroke and the answer was lost: the pieces are listed with the
// student as author (a piece keeps its stroke's), and are the teacher's pending pieces all the
// same. Settled; sent again they would be refused as used ids for good.
TEST(DocumentInk, UnansweredPiecesOfAnOthersStrokeInTheListAreSettled) {
  InkSync ink = with_me();
  for (int n : {11, 12}) {
    PendingStroke piece = stroke(n);
    // The source in the "cut" field is compared with the source of the listed head. That match
    // replaces the comparison of authors, which fails for pieces of someone else's stroke.
    piece.record["cut"] = Json{
        {"source", ink_id_text(10)}, {"from", 0}, {"to", 1}, {"offset", Json{{"x", 0}, {"y", 0}}}};
    ink.pending[ink_id(n)] = std::move(piece);
  }
  ink.pending[ink_id(13)] = stroke(13);  // listed under another source: not this cut's
  ink.pending[ink_id(13)].record["cut"] = Json{{"source", ink_id_text(10)}};
  Head a = head(11, "6", kPeer), b = head(12, "6", kPeer), c = head(13, "6", kPeer);
  a.source_id = b.source_id = ink_id(10);
  c.source_id = ink_id(9);
  ink.apply_document_ink(scene_json("6", {a, b, c}));
  EXPECT_EQ(ink.pending.size(), 1u);
  EXPECT_TRUE(ink.pending.contains(ink_id(13)));
  EXPECT_TRUE(ink.contents().contains(ink_id(11)));
  // A batch of the same two creates is recognised as already committed, although the heads name
  // the peer as author, so it need not be sent again.
  EXPECT_TRUE(
      ink.create_landed(InkJob{BatchJob{{InkJob{CreateJob{stroke(11).record, ink_id(11)}},
                                         InkJob{CreateJob{stroke(12).record, ink_id(12)}}}}}));
}

// --- the flush's choice

TEST(FlushChoice, RefreshFirstThenRetryQueuedNewWorkAndReads) {
  InkSync ink = with_me();
  // Work of every level is set up at once and then taken away from the top, so each expectation
  // shows the next level. Stroke 5 is confirmed without points and so leaves a read to do at the
  // end.
  ink.pending[ink_id(1)] = stroke(1);
  ink.confirm(ink_id(5), head(5, "1"));
  ink.queued = InkJob{RemoveJob{"1", ink_id(5)}};
  ink.retry_job = InkJob{MoveJob{"1", ink_id(5), at(3)}};
  ink.refresh = true;
  ink.failure = "x";
  ink.load_failure = "y";
  // The refresh is chosen although a write failure and a read failure both stand: it only reads
  // the document, and that may be what clears them.
  EXPECT_TRUE(ink.choose_job()->is<RefreshJob>());
  ink.refresh = false;
  ink.failure.clear();
  // Once the failure is cleared, the kept job goes before the queued one, and both before new
  // strokes.
  EXPECT_TRUE(ink.choose_job()->is<MoveJob>());
  ink.retry_job.reset();
  EXPECT_TRUE(ink.choose_job()->is<RemoveJob>());
  ink.queued.reset();
  EXPECT_TRUE(ink.choose_job()->is<CreateJob>());
  ink.pending.clear();
  EXPECT_FALSE(ink.choose_job());  // load_failure stops reads
  ink.load_failure.clear();
  EXPECT_TRUE(ink.choose_job()->is<ReadJob>());
}

TEST(FlushChoice, AStandingFailureStopsWritesButNotReads) {
  InkSync ink = with_me();
  // None of the 300 heads has points, and a read takes at most 128 ids, so the reads are 128 + 128
  // + 44. Stroke 500 must not turn up among them, since the failure holds writes back.
  for (int n = 1; n <= 300; ++n) ink.confirm(ink_id(n), head(n, "1"));
  ink.pending[ink_id(500)] = stroke(500);
  ink.failure = "忙";
  std::vector<std::size_t> reads;
  while (auto job = ink.choose_job()) {
    ASSERT_TRUE(job->is<ReadJob>());
    const auto& ids = job->as<ReadJob>()->ids;
    reads.push_back(ids.size());
    EXPECT_TRUE(std::ranges::is_sorted(ids));
    // Even an empty list counts as points that have been read. Storing it takes the stroke off the
    // next read, without which the loop would not end.
    for (const Uuid& id : ids) ink.keep_points(id, scene::make_points({}));
  }
  EXPECT_EQ(reads, (std::vector<std::size_t>{128, 128, 44}));
}

TEST(FlushChoice, TheStatusOfTwoUnsentStrokes) {
  InkSync ink = with_me();
  for (int n : {1, 2}) {
    // Each new stroke has a create and a first move. The status counts them separately, so two
    // strokes give two creates and two changes, though settling a create can finish both.
    ink.pending[ink_id(n)] = stroke(n);
    ink.changes[ink_id(n)] = PendingChange::move(at(0));
  }
  EXPECT_EQ(base::json::dump(ink.status_json()),
            R"({"creates":2,"changes":2,"history":null,"failed":null,"legacy":false,"error":""})");
}

// --- the upload task and the completion

// The document's answers, one per request in order; an error text fails that request.
struct Script {
  // Taken from the front, one for each write request. Reads of a stroke's points do not use them
  // up.
  std::vector<std::expected<Json, std::string>> answers;
  // Null by default, meaning that no re-read of the document came with the task.
  std::expected<Json, std::string> scene = Json(nullptr);
  std::vector<std::string> paths;
  Submitter submitter() {
    // The three functions answer a write, a read of one stroke and a read of the document. They
    // point back at this script, so it has to outlive the submitter and stay where it is while the
    // submitter is in use.
    return Submitter{
        [this](std::string_view path, Json) -> std::expected<Json, std::string> {
          paths.emplace_back(path);
          // A request beyond the scripted ones fails with a text of its own, so a surplus write
          // shows up as a failure in the test and not as silent success.
          if (answers.empty()) return std::unexpected(std::string("no answer"));
          auto a = answers.front();
          answers.erase(answers.begin());
          return a;
        },
        [](const Uuid& id) -> std::expected<Json, std::string> {
          // Whatever stroke is asked for gets the same single point, enough to tell a stroke that
          // has been read from one that has not.
          return Json{{"head", nullptr},
                      {"points", Json::array({Json{{"x", 1}, {"y", 2}}})},
                      {"id", id.to_string()}};
        },
        [this] { return scene; },
    };
  }
};

struct TaskRun {
  std::vector<std::pair<std::string, Json>> events;
  std::set<Uuid> listed;
  Completion done;
};

// One task as the flush starts it and the completion ends it.
TaskRun run(InkSync& ink, Script& script) {
  TaskRun out;
  auto job = ink.choose_job();
  // With nothing to do the result is empty: no events and no flush asked for. The sync is not
  // marked active.
  if (!job) return out;
  // The start is recorded before the upload, with the heads as they then stood. In legacy mode the
  // job is also broken into steps, each sent as a request of its own; otherwise there are no steps
  // and a batch is one request.
  TaskStart start{*job,
                  ink.legacy ? job->history_steps(ink.pending) : std::nullopt,
                  ink.heads_before(*job),
                  ink.generation,
                  "c",
                  "1"};
  ink.active = true;
  const UploadResult result = run_upload(script.submitter(), start.job, start.steps);
  // The completion gets its surroundings as three callbacks. The question whether a stroke is
  // listed is answered from an empty set, so the answer is no; the events are collected in the
  // order they are raised.
  out.done = complete_task(
      ink, result, start,
      {[](const Json&) {}, [&](const Uuid& id) { return out.listed.contains(id); },
       [&](std::string_view e, Json f) { out.events.emplace_back(std::string(e), std::move(f)); }});
  return out;
}

TEST(Completion, AFailedFirstCreateIsKeptWithTheEventsFields) {
  InkSync ink = with_me();
  ink.room_revision = 7;
  ink.pending[ink_id(1)] = stroke(1);
  Script script{{std::unexpected(std::string("队列繁忙"))}};
  const TaskRun r = run(ink, script);
  ASSERT_EQ(r.events.size(), 1u);
  EXPECT_EQ(r.events[0].first, "ink-write-failed");
  // The failed task was the first attempt, so "retry" is false, and it held a create, so
  // "creating" is true. The room revision set above appears so that a log line shows how far the
  // client had come.
  EXPECT_EQ(
      base::json::dump(r.events[0].second),
      R"({"operation":{"job":"create","object":")" + ink_id_text(1) +
          R"("},"error":"队列繁忙","retry":false,"known":false,"removedByRoom":false,"inRoom":false,"creating":true,"history":null,"roomRevision":7})");
  EXPECT_EQ(ink.failure, "队列繁忙");
  // The job itself is kept and not only the stroke, so a later retry sends the same request. Until
  // the failure is cleared choose_job offers nothing.
  EXPECT_TRUE(ink.retry_job && ink.retry_job->is<CreateJob>());
  EXPECT_FALSE(ink.choose_job());  // no write until retried
}

// A stroke drawn before the class is in step with the teacher is refused unsent: it stays
// drawn and goes again at the next flush, with no retry asked of the user.
TEST(Completion, AStrokeRefusedWhileTheClassWaitsForTheTeacherGoesAgainAtTheNextFlush) {
  InkSync ink = with_me();
  ink.pending[ink_id(1)] = stroke(1);
  // The second answer is not a complete head. That is enough, because after the second run only
  // the requests sent are looked at.
  Script script{{std::unexpected(std::string(kWaitingForClass)), Json{{"id", ink_id_text(1)}}}};
  const TaskRun refused = run(ink, script);
  ASSERT_EQ(refused.events.size(), 1u);
  EXPECT_EQ(refused.events[0].first, "ink-write-failed");
  // An empty failure is what sets this refusal apart: a standing one would stop choose_job from
  // offering the create again.
  EXPECT_EQ(ink.failure, "");
  EXPECT_TRUE(ink.pending.contains(ink_id(1)));
  ASSERT_TRUE(ink.choose_job() && ink.choose_job()->is<CreateJob>());
  run(ink, script);
  ASSERT_EQ(script.paths.size(), 2u) << "the stroke was not sent again";
  EXPECT_EQ(script.paths[0], script.paths[1]);
}

TEST(Completion, AFailureAfterWritingWasWithdrawnKeepsNoJob) {
  InkSync ink = with_me();
  ink.pending[ink_id(1)] = stroke(1);
  const auto job = ink.choose_job();
  // The start still belongs to the time before the withdrawal, so the completion meets a sync that
  // has changed since the task began.
  const TaskStart start{*job, std::nullopt, {}, ink.generation, "c", "1"};
  ink.discard_local_work();  // writing withdrawn while the task ran
  UploadResult failed;
  failed.scene = nullptr;
  failed.error = "连接已断开";
  complete_task(ink, failed, start, {});
  // Keeping the job would let a later retry send a stroke that has been discarded. The error
  // itself is still shown.
  EXPECT_FALSE(ink.retry_job);
  EXPECT_EQ(ink.failure, "连接已断开");
}

TEST(Completion, TheLegacySwitchHappensOnceForABatchOnTheExactTexts) {
  InkSync ink = with_me();
  ink.pending[ink_id(1)] = stroke(1);
  ink.pending[ink_id(2)] = stroke(2);
  Script script{{std::unexpected(std::string("无效对象 ID"))}};
  TaskRun r = run(ink, script);
  // This text, as the answer to a batch, switches the mode and counts as handled: no failure is
  // left standing and a flush is asked for at once. The failed write is still reported, which
  // makes the switch the second event.
  EXPECT_TRUE(ink.legacy);
  EXPECT_TRUE(r.done.flush);
  EXPECT_TRUE(ink.failure.empty());
  ASSERT_EQ(r.events.size(), 2u);
  EXPECT_EQ(r.events[1].first, "ink-legacy-teacher");
  // Sent again at once as its steps: the first is answered, the second refused the same way.
  script = Script{{head_receipt(1, "1"), std::unexpected(std::string("无效对象 ID"))}};
  // One run now sends the batch as two requests to the same path. The accepted first step stays
  // accepted although the second fails, so what is kept for a retry is a plain create. The mode is
  // already switched, so the same text no longer has a special meaning.
  r = run(ink, script);
  EXPECT_EQ(script.paths, (std::vector<std::string>{"ink", "ink"}));
  EXPECT_FALSE(ink.pending.contains(ink_id(1)));
  EXPECT_EQ(ink.failure, "无效对象 ID");  // an ordinary failure now
  EXPECT_TRUE(ink.retry_job && ink.retry_job->is<CreateJob>());
}

TEST(Completion, UnknownOperationForASingleCreateIsNoLegacySwitch) {
  InkSync ink = with_me();
  ink.pending[ink_id(1)] = stroke(1);
  // With one stroke pending the job is a plain create and not a batch. For it this text is an
  // ordinary failure, so the mode stays as it is.
  Script script{{std::unexpected(std::string("未知对象操作"))}};
  run(ink, script);
  EXPECT_FALSE(ink.legacy);
  EXPECT_EQ(ink.failure, "未知对象操作");
}

TEST(Completion, StrokesOfAGoneParentAreDroppedSilently) {
  InkSync ink = with_me();
  PendingStroke s = stroke(1);
  // The parent is named only in the record and the re-read lists no ink. There is no place left
  // for the stroke, so it goes together with its move, and no failure is shown for something the
  // user cannot retry.
  s.record["parentId"] = ink_id_text(77);
  ink.pending[ink_id(1)] = s;
  ink.changes[ink_id(1)] = PendingChange::move(at(0));
  Script script{{std::unexpected(std::string("父对象不存在"))}, scene_json("3", {})};
  const TaskRun r = run(ink, script);
  EXPECT_TRUE(ink.failure.empty());
  EXPECT_TRUE(ink.pending.empty());
  EXPECT_TRUE(ink.changes.empty());
  EXPECT_FALSE(ink.retry_job);
}

TEST(Completion, ARefreshWhoseReadFailsKeepsNothing) {
  InkSync ink = with_me();
  ink.refresh = true;
  Script script;
  script.scene = std::unexpected(std::string("连接已断开"));
  const TaskRun r = run(ink, script);
  ASSERT_EQ(r.events.size(), 1u);
  EXPECT_EQ(r.events[0].second["operation"], Json::parse(R"({"job":"refresh"})"));
  // The flag must be cleared on failure as well. A refresh is chosen even while a failure stands,
  // so a flag left set would start the same failing read again and again.
  EXPECT_FALSE(ink.refresh);
  EXPECT_FALSE(ink.retry_job);
  EXPECT_EQ(ink.failure, "连接已断开");
}

TEST(Completion, AFailedReceiptCheckAsksForTheReReadThatSettlesTheCommit) {
  InkSync ink = with_me();
  ink.pending[ink_id(1)] = stroke(1);
  // The answer holds an id but no complete head, so the check refuses it although the write may
  // well have been committed. Only the document can tell, which is why a refresh is asked for.
  Script script{{Json{{"id", ink_id_text(1)}}}, scene_json("4", {head(1, "4")})};
  run(ink, script);
  EXPECT_EQ(ink.failure, "笔迹回执无效");
  EXPECT_TRUE(ink.refresh);
  ink.failure.clear();
  // No answers are scripted: a refresh only reads the document, and a write sent here would fail.
  script = Script{{}, scene_json("4", {head(1, "4")})};
  run(ink, script);  // the refresh
  EXPECT_TRUE(ink.pending.empty());
  EXPECT_TRUE(ink.confirmed().contains(ink_id(1)));
  // The kept create has to go along with the pending stroke, or it would be sent again under an id
  // that is already in use.
  EXPECT_FALSE(ink.choose_job() && ink.choose_job()->is<CreateJob>());
}

TEST(Completion, ARefusedReusedIdOfTheOwnCommittedStrokeSettles) {
  InkSync ink = with_me();
  ink.pending[ink_id(1)] = stroke(1);
  ink.pending[ink_id(2)] = stroke(2);
  ink.enabled = true;
  // The first create's answer was lost; its resend is refused, the document holds it as ours.
  // (The kept job is dropped when the list is applied, before the refusal is looked at.)
  ink.retry_job = InkJob{CreateJob{stroke(1).record, ink_id(1)}};
  // The refusal comes with a list that holds stroke 1 under our own name. That shows the earlier
  // send was committed, so the refusal counts as success for stroke 1 and stroke 2 can follow.
  Script script{{std::unexpected(std::string(kIdTaken))}, scene_json("4", {head(1, "4")})};
  const TaskRun r = run(ink, script);
  EXPECT_TRUE(ink.failure.empty());
  EXPECT_FALSE(ink.retry_job);
  EXPECT_TRUE(r.done.flush);
  EXPECT_EQ(kinds(ink.choose_job()), create(2));  // later strokes still go out
}

// A kept batch whose create was committed (its answer lost) beside a removal: the create is
// settled by the re-read, and the removal goes in a job of its own rebuilt from the new heads,
// instead of the batch being refused as a used id at every retry. Whether the re-read comes with
// the refusal or in a refresh before it.
TEST(Completion, AKeptBatchWithALandedCreateIsRebuiltFromWhatStillWaits) {
  for (const bool refused : {true, false}) {
    InkSync ink = with_me();
    ink.enabled = true;
    ink.apply_document_ink(scene_json("3", {head(5, "3", kPeer)}));
    ink.pending[ink_id(1)] = stroke(1);
    ink.changes[ink_id(5)] = PendingChange::remove();
    ink.retry_job = InkJob{BatchJob{
        {InkJob{CreateJob{stroke(1).record, ink_id(1)}}, InkJob{RemoveJob{"3", ink_id(5)}}}}};
    // The heads belong to the kept batch and show what its removal was built on: stroke 5 at
    // revision 3.
    ink.retry_heads = {{ink_id(5), head(5, "3", kPeer)}};
    ink.failure = std::string(kIdTaken);
    // The list moves stroke 5 on to revision 4, so the removal in the kept batch, which expects 3,
    // could not be sent as it is even without the create. The rebuilt job has to say 4.
    const Json reread = scene_json("6", {head(1, "6"), head(5, "4", kPeer)});
    if (refused) {
      // In this variant the batch must really be sent, and a standing failure would keep
      // choose_job from offering it. The other variant leaves the failure in place, to show that
      // applying the list clears it.
      ink.failure.clear();
      Script script{{std::unexpected(std::string(kIdTaken))}, reread};
      EXPECT_TRUE(run(ink, script).done.flush);
    } else {
      ink.apply_document_ink(reread);
    }
    EXPECT_TRUE(ink.failure.empty()) << refused;
    EXPECT_FALSE(ink.retry_job) << refused;
    EXPECT_TRUE(ink.pending.empty()) << refused;
    EXPECT_EQ(kinds(ink.choose_job()),
              R"({"job":"remove","object":")" + ink_id_text(5) + R"(","revision":"4"})")
        << refused;
  }
}

// A batch refused as a used id that the re-read holds nowhere: one of its strokes was committed
// (its answer lost) and removed by another participant. Kept, the batch is refused for ever:
// its creates go alone, the taken one is dropped and the others go out.
TEST(Completion, ABatchRefusedForACommittedAndRemovedStrokeSendsItsCreatesAloneAndDropsThatOne) {
  InkSync ink = with_me();
  ink.enabled = true;
  for (int n : {1, 2, 3}) {
    ink.pending[ink_id(n)] = stroke(n);
    ink.changes[ink_id(n)] = PendingChange::move(at(0));
  }
  // The re-read is empty, so it shows none of the three strokes as committed and gives no hint
  // which id was refused.
  Script script{{std::unexpected(std::string(kIdTaken))}, scene_json("9", {})};
  TaskRun r = run(ink, script);
  ink.pending[ink_id(4)] = stroke(4);  // drawn meanwhile: goes after them
  EXPECT_TRUE(ink.failure.empty());
  EXPECT_FALSE(ink.retry_job);
  EXPECT_TRUE(r.done.flush);
  // The refusal of a batch does not say which id is taken. Its strokes are set apart so that each
  // goes in a request of its own, where a refusal can mean only one stroke. Stroke 4 came later
  // and is not among them.
  EXPECT_EQ(ink.alone, (std::set<Uuid>{ink_id(1), ink_id(2), ink_id(3)}));
  // The first alone goes through; the second is the taken one; then the third; then the rest.
  script = Script{{head_receipt(1, "10")}, scene_json("10", {head(1, "10")})};
  EXPECT_EQ(kinds(ink.choose_job()), create(1));
  run(ink, script);
  EXPECT_TRUE(ink.confirmed().contains(ink_id(1)));
  EXPECT_EQ(kinds(ink.choose_job()), create(2));
  // Stroke 2 now goes alone, so the refusal is about its id, and the list does not hold it. The
  // create can never succeed, so the stroke and its first move are dropped and no failure is left.
  script = Script{{std::unexpected(std::string(kIdTaken))}, scene_json("10", {head(1, "10")})};
  r = run(ink, script);
  EXPECT_TRUE(ink.failure.empty());
  EXPECT_TRUE(r.done.flush);
  EXPECT_FALSE(ink.pending.contains(ink_id(2)));
  EXPECT_FALSE(ink.changes.contains(ink_id(2)));
  EXPECT_EQ(kinds(ink.choose_job()), create(3));
  script = Script{{head_receipt(3, "11")}, scene_json("11", {head(1, "10"), head(3, "11")})};
  run(ink, script);
  // Stroke 4 waited until the strokes set apart had gone out, which keeps the order of drawing.
  EXPECT_EQ(kinds(ink.choose_job()), create(4));
  EXPECT_TRUE(ink.alone.empty());
}

// A kept create refused as a used id whose stroke is no longer pending (taken off the board while
// the job was kept) and that the re-read does not hold: nothing wants it, it is not kept.
TEST(Completion, AKeptCreateOfAStrokeNoLongerPendingRefusedAsAUsedIdIsDropped) {
  for (const bool batch : {false, true}) {
    InkSync ink = with_me();
    // Stroke 2 is waiting too, to show that dropping the kept job frees the way for other work.
    ink.pending[ink_id(2)] = stroke(2);
    const InkJob first{CreateJob{stroke(1).record, ink_id(1)}};
    // Strokes 1 and 3 are in the kept job but not in pending. The batch form checks that it is
    // dropped whole when none of its creates is wanted any more.
    ink.retry_job =
        batch ? InkJob{BatchJob{{first, InkJob{CreateJob{stroke(3).record, ink_id(3)}}}}} : first;
    Script script{{std::unexpected(std::string(kIdTaken))}, scene_json("9", {})};
    const TaskRun r = run(ink, script);
    EXPECT_TRUE(ink.failure.empty()) << batch;
    EXPECT_FALSE(ink.retry_job) << batch;
    EXPECT_TRUE(r.done.flush) << batch;
    EXPECT_EQ(kinds(ink.choose_job()), create(2)) << batch;
  }
}

// A single create refused as a used id that another participant holds is no stroke of ours to
// drop: it stays kept with the failure.
TEST(Completion, ACreateRefusedForAnIdAnotherParticipantHoldsIsKept) {
  InkSync ink = with_me();
  ink.enabled = true;
  ink.pending[ink_id(1)] = stroke(1);
  // The list holds the id under the peer's name, so the stroke is neither settled as ours nor
  // treated as committed and removed. The user keeps the drawing and sees the failure.
  Script script{{std::unexpected(std::string(kIdTaken))}, scene_json("4", {head(1, "4", kPeer)})};
  run(ink, script);
  EXPECT_EQ(ink.failure, kIdTaken);
  EXPECT_TRUE(ink.retry_job);
}

TEST(Completion, AJobRefusedForANewerChangeIsNotKeptAndTheRetryRebuildsIt) {
  InkSync ink = with_me();
  ink.apply_document_ink(scene_json("3", {head(1, "2", kPeer), head(2, "2", kPeer)}));
  ink.changes[ink_id(1)] = PendingChange::move(at(5));
  ink.changes[ink_id(2)] = PendingChange::move(at(6));
  // The teacher moved 1 and removed 2 first.
  Script script{{std::unexpected(std::string(kChangedFirst))},
                scene_json("5", {head(1, "4", kPeer, at(9))})};
  run(ink, script);
  EXPECT_EQ(ink.failure, kChangedFirst);
  // The job names revision 2, which would be refused again at each retry. The wish stays in
  // changes, and next_job builds a new move from it with the listed revision 4, although the peer
  // has moved the stroke to x 9 meanwhile.
  EXPECT_FALSE(ink.retry_job);
  ink.failure.clear();  // "retry-ink"
  const auto job = ink.choose_job();
  EXPECT_EQ(kinds(job), R"({"job":"move","object":")" + ink_id_text(1) + R"(","revision":"4"})");
  // Stroke 2 is no longer in the list, so its move has nothing to apply to and goes without
  // another request.
  EXPECT_FALSE(ink.changes.contains(ink_id(2)));
}

// A change refused because another participant removed the stroke first, while this client's
// document is still behind (its re-read holds the stroke as before): rebuilt from that re-read,
// the change would be refused at every retry. A single job's change is dropped (a cut's pieces
// with it); a batch's refusal names no stroke, so the next batches are halved until it is found.
TEST(Completion, AChangeOfAStrokeRemovedElsewhereIsNotRefusedAgainWhileTheDocumentIsBehind) {
  const Json behind = scene_json("3", {head(1, "2"), head(2, "2")});
  const std::string removed(kRemovedFirst);
  for (const auto& [name, change] : {std::pair{"move", PendingChange::move(at(5))},
                                     std::pair{"removal", PendingChange::remove()}}) {
    InkSync ink = with_me();
    ink.apply_document_ink(behind);
    ink.changes[ink_id(1)] = change;
    // A single change names its stroke, so the refusal can be tied to stroke 1 and outweighs the
    // list, which still holds it. Here the change is dropped and not rebuilt.
    Script script{{std::unexpected(removed)}, behind};
    run(ink, script);
    EXPECT_EQ(ink.failure, removed) << name;
    EXPECT_FALSE(ink.changes.contains(ink_id(1))) << name;
    ink.failure.clear();  // "retry-ink"
    EXPECT_EQ(kinds(ink.next_job()), "none") << name;
  }
  {
    InkSync ink = cut_of_one();
    ink.apply_document_ink(scene_json("6", {head(1, "5")}));
    Script script{{std::unexpected(removed)}, scene_json("6", {head(1, "5")})};
    run(ink, script);
    // The pieces are ranges of a source that no longer exists, so they could not be sent either.
    // They leave pending together with the source's removal.
    EXPECT_TRUE(ink.pending.empty()) << "the pieces of a stroke that is gone";
    ink.failure.clear();
    EXPECT_EQ(kinds(ink.next_job()), "none");
  }
  InkSync ink = with_me();
  ink.apply_document_ink(behind);
  ink.pending[ink_id(3)] = stroke(3);
  ink.changes[ink_id(1)] = PendingChange::move(at(5));
  ink.changes[ink_id(2)] = PendingChange::remove();
  const std::string move1 = R"({"job":"move","object":")" + ink_id_text(1) + R"(","revision":"2"})";
  const std::string remove2 =
      R"({"job":"remove","object":")" + ink_id_text(2) + R"(","revision":"2"})";
  // One press of retry: the failure is cleared, then a single task runs with one answer and one
  // re-read.
  const auto retry = [&](std::expected<Json, std::string> answer, Json scene) {
    ink.failure.clear();
    Script script{{std::move(answer)}, std::move(scene)};
    run(ink, script);
  };
  retry(std::unexpected(removed), behind);  // the batch of three
  // The batch held three operations, and half of three rounded down is 1. The limit therefore lets
  // one operation through at a time, starting with the create.
  EXPECT_EQ(ink.batch_limit, 1u);
  ink.failure.clear();
  EXPECT_EQ(kinds(ink.choose_job()), create(3));
  // The accepted create doubles the limit from 1 to 2, so the two remaining changes go together
  // next.
  retry(head_receipt(3, "4"), scene_json("4", {head(1, "2"), head(2, "2"), head(3, "4")}));
  ink.failure.clear();
  EXPECT_EQ(kinds(ink.choose_job()), R"({"job":"batch","jobs":[)" + move1 + "," + remove2 + "]}");
  // Refused again as a pair, the limit falls from 2 back to 1. The next job is the move of stroke
  // 1 alone, whose refusal then identifies the stroke.
  retry(std::unexpected(removed), scene_json("4", {head(1, "2"), head(2, "2"), head(3, "4")}));
  ink.failure.clear();
  EXPECT_EQ(kinds(ink.choose_job()), move1);
  retry(std::unexpected(removed), scene_json("4", {head(1, "2"), head(2, "2"), head(3, "4")}));
  EXPECT_FALSE(ink.changes.contains(ink_id(1))) << "1 was the removed one";
  ink.failure.clear();
  EXPECT_EQ(kinds(ink.choose_job()), remove2);
  // The removal of stroke 2 was held up only by its company in the batch. Sent alone it passes,
  // and that success raises the limit from 1 to 2.
  retry(Json{{"id", ink_id_text(2)}, {"sceneRevision", "5"}},
        scene_json("5", {head(1, "2"), head(3, "4")}));
  EXPECT_TRUE(ink.failure.empty());
  EXPECT_TRUE(ink.changes.empty());
  EXPECT_EQ(ink.batch_limit, 2u) << "doubled back by each write that passes";
}

TEST(Completion, AQueuedUndoRefusedForANewerChangeIsDropped) {
  InkSync ink = with_me();
  ink.apply_document_ink(scene_json("3", {head(1, "2")}));
  // An undo in progress has three parts: the step held in pending, the queued job and the change
  // shown on the board.
  ink.history.pending = InkHistory::Pending{false, {}};
  ink.queued = InkJob{MoveJob{"2", ink_id(1), at(4)}};
  ink.changes[ink_id(1)] = PendingChange::move(at(4));
  Script script{{std::unexpected(std::string(kChangedFirst))}, scene_json("5", {head(1, "5")})};
  run(ink, script);
  // All three parts have to go together. An undo returns to an earlier place, which makes no sense
  // once someone else has changed the stroke, so unlike an ordinary move it is not rebuilt with
  // the new revision 5.
  EXPECT_FALSE(ink.queued);
  EXPECT_FALSE(ink.history.pending);
  EXPECT_TRUE(ink.changes.empty());
  EXPECT_EQ(ink.failure, kChangedFirst);
}

TEST(Completion, AReadStoresPointsAndABadContentStopsReads) {
  InkSync ink = with_me();
  ink.apply_document_ink(scene_json("3", {head(1, "2", kPeer)}));
  // Left without answers, since a read goes through the submitter's own function for points.
  Script script;
  run(ink, script);
  ASSERT_TRUE(ink.contents().contains(ink_id(1)));
  EXPECT_EQ(ink.contents().at(ink_id(1))->size(), 1u);
  UploadResult bad;
  bad.scene = nullptr;
  // The points are a text where a list is needed. The read itself succeeded, so the fault is found
  // only when the completion reads the content, and it stops further reads.
  bad.contents.push_back({ink_id(1), Json{{"points", "x"}}, {}});
  ink.active = true;
  complete_task(ink, bad, TaskStart{InkJob{ReadJob{{ink_id(1)}}}, {}, {}, 0, "c", "1"}, {});
  EXPECT_EQ(ink.load_failure, "笔迹数据无效");
}

// A stroke removed elsewhere between the list and the read of its points: the read fails, and
// reads stop only until the document's list drops it, not for the rest of the class. A failed
// read of a stroke the list still holds keeps stopping them.
TEST(Completion, AReadOfAStrokeRemovedMeanwhileStopsReadsUntilTheListDropsIt) {
  InkSync ink = with_me();
  ink.apply_document_ink(scene_json("3", {head(1, "2", kPeer), head(2, "3", kPeer)}));
  UploadResult read;
  read.scene = nullptr;
  read.contents.push_back({ink_id(1), std::nullopt, "笔迹已删除"});
  // The other stroke's read succeeded in the same task. Its points are kept, so one failed stroke
  // does not cost the rest of the read.
  read.contents.push_back(
      {ink_id(2), Json{{"points", Json::array({Json{{"x", 1}, {"y", 2}}})}}, {}});
  ink.active = true;
  complete_task(ink, read, TaskStart{*ink.choose_job(), {}, {}, 0, "c", "1"}, {});
  EXPECT_EQ(ink.load_failure, "笔迹已删除");
  EXPECT_TRUE(ink.contents().contains(ink_id(2)));
  // Stroke 1 is still listed, so the read failure stands, and the newly arrived stroke 3 is not
  // read either.
  ink.apply_document_ink(
      scene_json("4", {head(1, "2", kPeer), head(2, "3", kPeer), head(3, "4", kPeer)}));
  EXPECT_EQ(ink.load_failure, "笔迹已删除");
  EXPECT_FALSE(ink.choose_job());
  // With stroke 1 gone from the list its failure has no cause left and is cleared. Stroke 2
  // already has its points, so the next read asks for stroke 3 alone.
  ink.apply_document_ink(scene_json("5", {head(2, "3", kPeer), head(3, "4", kPeer)}));
  EXPECT_TRUE(ink.load_failure.empty());
  const auto next = ink.choose_job();
  ASSERT_TRUE(next && next->is<ReadJob>());
  EXPECT_EQ(next->as<ReadJob>()->ids, std::vector<Uuid>{ink_id(3)});
}

// --- the count of confirmed strokes whose points are held

struct ReadCountCase {
  const char* name;
  std::function<void(InkSync&)> writes;
  std::size_t read;  // confirmed strokes with points afterwards
};

class ReadCount : public ::testing::TestWithParam<ReadCountCase> {};

// Starts from strokes 1 and 2 confirmed, 1 with its points, and the points of stroke 3 kept
// for the history.
TEST_P(ReadCount, EveryWriteKeepsTheCountEqualToAWalk) {
  InkSync ink = with_me();
  ink.apply_document_ink(scene_json("5", {head(1, "4"), head(2, "5")}));
  ink.keep_points(ink_id(1), scene::make_points({{0, 0}}));
  ink.keep_points(ink_id(3), scene::make_points({{0, 0}}));
  ink.history.record_step({HistoryEntry{"3", at(0), std::nullopt, ink_id(3)}});
  ASSERT_EQ(ink.confirmed_read(), 1u);
  GetParam().writes(ink);
  // The count is compared with a walk and with the row's number. The walk catches a count that
  // drifted; the number catches a write that put the strokes themselves into the wrong state.
  EXPECT_EQ(ink.confirmed_read(), confirmed_read_by_walk(ink));
  EXPECT_EQ(ink.confirmed_read(), GetParam().read);
  // All points are read exactly when the count equals the number of heads. At the start it is 1 of
  // 2, so false; points for stroke 2 make it 2 of 2.
  EXPECT_EQ(ink.all_points_read(), GetParam().read == ink.confirmed().size());
}

const auto kReadCountCases = ::testing::Values(
    ReadCountCase{"points_of_a_confirmed_stroke",
                  [](InkSync& i) {
                    i.keep_points(ink_id(2), scene::make_points({{1, 1}}));
                  },
                  2},
    ReadCountCase{"points_again",
                  [](InkSync& i) {
                    // Points that replace points must not be counted twice: stroke 1 was already
                    // read, so the count stays 1.
                    i.keep_points(ink_id(1), scene::make_points({{1, 1}}));
                  },
                  1},
    ReadCountCase{"points_of_an_unknown_stroke",
                  [](InkSync& i) { i.keep_points(ink_id(7), scene::make_points({})); }, 1},
    ReadCountCase{"a_head_whose_points_are_held",
                  [](InkSync& i) { i.confirm(ink_id(3), head(3, "6")); }, 2},
    ReadCountCase{"a_head_again", [](InkSync& i) { i.confirm(ink_id(1), head(1, "6")); }, 1},
    ReadCountCase{"a_read_stroke_taken_out", [](InkSync& i) { i.unconfirm(ink_id(1)); }, 0},
    ReadCountCase{"an_unknown_stroke_taken_out", [](InkSync& i) { i.unconfirm(ink_id(7)); }, 1},
    ReadCountCase{"points_forgotten", [](InkSync& i) { i.forget_points(ink_id(1)); }, 0},
    ReadCountCase{"points_of_an_unconfirmed_stroke_forgotten",
                  [](InkSync& i) { i.forget_points(ink_id(3)); }, 1},
    ReadCountCase{"the_whole_list_replaced",
                  [](InkSync& i) {
                    // Of the new heads 2, 3 and 4 only stroke 3 has points held, so the count is
                    // 1. It equals the starting value, but for another stroke: the count has to be
                    // made anew and not carried over.
                    Heads heads;
                    heads.emplace(ink_id(2), head(2, "5"));
                    heads.emplace(ink_id(3), head(3, "6"));
                    heads.emplace(ink_id(4), head(4, "6"));
                    i.confirm_all(std::move(heads));
                  },
                  1},
    ReadCountCase{"a_document_that_drops_the_read_stroke",
                  [](InkSync& i) { i.apply_document_ink(scene_json("6", {head(2, "5")})); }, 0},
    ReadCountCase{"a_move_receipt",
                  [](InkSync& i) {
                    const InkJob job{MoveJob{"4", ink_id(1), at(4)}};
                    (void)i.accept_receipt(job, i.heads_before(job),
                                           head_json(head(1, "6", kMe, at(4))), true);
                  },
                  1},
    ReadCountCase{"a_removal_receipt",
                  [](InkSync& i) {
                    const InkJob job{RemoveJob{"4", ink_id(1)}};
                    (void)i.accept_receipt(job, i.heads_before(job),
                                           Json{{"id", ink_id_text(1)}, {"sceneRevision", "6"}},
                                           true);
                    // Pruning may let go of the removed stroke's points. The removal has already
                    // lowered the count to 0, so it must not be lowered a second time.
                    i.prune();
                  },
                  0},
    ReadCountCase{"a_create_receipt_then_its_settling",
                  [](InkSync& i) {
                    // The points come from the board object when the create settles, so stroke 5
                    // counts as read without a read: 1 for stroke 1 and 1 for stroke 5.
                    i.pending[ink_id(5)] = stroke(5, 3, at(2));
                    auto job = i.next_job();
                    (void)i.accept_receipt(*job, i.heads_before(*job), head_receipt(5, "6"), true);
                    i.settle(*job);
                  },
                  2},
    ReadCountCase{"an_own_create_found_in_the_document",
                  [](InkSync& i) {
                    i.pending[ink_id(5)] = stroke(5, 2, at(1));
                    i.apply_document_ink(
                        scene_json("6", {head(1, "4"), head(2, "5"), head(5, "6", kMe, at(1))}));
                  },
                  2},
    ReadCountCase{"points_read_by_a_task",
                  [](InkSync& i) {
                    // The only work waiting is the read of stroke 2, so one run brings the count
                    // from 1 to 2.
                    Script script;
                    run(i, script);
                  },
                  2},
    ReadCountCase{"local_work_discarded", [](InkSync& i) { i.discard_local_work(); }, 1});

INSTANTIATE_TEST_SUITE_P(Writes, ReadCount, kReadCountCases,
                         [](const auto& param_info) { return std::string(param_info.param.name); });

// --- the own-stroke history as receipts feed it

TEST(InkHistorySteps, BoundedNewEditsEmptyRedoAndForgettingDropsEveryStepNamingTheStroke) {
  InkHistory h;
  // One step more than the history holds: 129 are recorded, 128 remain, and the front is now the
  // step of stroke 2.
  for (int n = 1; n <= 129; ++n) h.record_step({HistoryEntry{"1", at(0), at(1), ink_id(n)}});
  ASSERT_EQ(h.undo.size(), kMaxHistorySteps);
  EXPECT_EQ(h.undo.front().front().id, ink_id(2));  // the oldest went
  // The false marks an undo under way, so committing it puts the step on the redo side.
  h.pending = InkHistory::Pending{false, {}};
  h.commit_pending({HistoryEntry{"2", at(1), at(0), ink_id(129)}});
  EXPECT_EQ(h.redo.size(), 1u);
  EXPECT_FALSE(h.pending);
  h.record_step({HistoryEntry{"3", at(0), at(2), ink_id(7)}});
  EXPECT_TRUE(h.redo.empty());
  // A step can name several strokes. Forgetting stroke 7 takes the whole step, stroke 8 included,
  // since half a step could not be undone as it was made.
  h.record_step(
      {HistoryEntry{"4", at(0), at(2), ink_id(7)}, HistoryEntry{"4", at(0), at(2), ink_id(8)}});
  h.forget_object(ink_id(7));
  EXPECT_TRUE(std::ranges::none_of(h.undo, [](const HistoryStep& step) {
    return std::ranges::any_of(step, [](const HistoryEntry& e) { return e.id == ink_id(7); });
  }));
  // The two later recordings push out the steps of strokes 2 and 3, so the history is full again
  // and still holds the first step of 7. Forgetting 7 removes three steps and leaves 125.
  EXPECT_EQ(h.undo.size(), kMaxHistorySteps - 3);  // the first step of 7, its later one, the pair
}

TEST(InkHistorySteps, AnAcceptedQueuedJobCompletesItsStepInsteadOfANewOne) {
  InkSync ink = with_me();
  ink.confirm(ink_id(1), head(1, "3"));
  // No placement before and one after: the step drew the stroke, so undoing it is a removal.
  ink.history.record_step({HistoryEntry{"3", std::nullopt, at(0), ink_id(1)}});
  // The step is taken out of undo while its job is under way and is held in pending meanwhile. It
  // reaches redo only once the receipt is accepted.
  ink.history.pending = InkHistory::Pending{false, ink.history.undo.back()};
  ink.history.undo.pop_back();
  ink.queued = InkJob{RemoveJob{"3", ink_id(1)}};
  const InkJob job = *ink.choose_job();
  ASSERT_FALSE(ink.accept_receipt(job, ink.heads_before(job),
                                  Json{{"id", ink_id_text(1)}, {"sceneRevision", "4"}}, true));
  EXPECT_FALSE(ink.queued);
  EXPECT_TRUE(ink.history.undo.empty());
  ASSERT_EQ(ink.history.redo.size(), 1u);
  // The step now carries revision 4 from the receipt. With the old 3, a later redo would be
  // refused as outdated.
  EXPECT_EQ(ink.history.redo.front().front().revision, "4");
}

// --- the projection

struct Board {
  scene::ObjectList objects;
  // The page ids of a parent in page order. A parent missing here gives no list at all, which is
  // different from a list without the page.
  std::map<Uuid, std::vector<Uuid>> pages;
  Projection project(InkSync& ink) {
    return ink::project(ink,
                        {objects, [this](const Uuid& parent) -> std::optional<std::vector<Uuid>> {
                           const auto found = pages.find(parent);
                           if (found == pages.end()) return std::nullopt;
                           return found->second;
                         }});
  }
};

std::vector<Uuid> ids(const Projection& p) {
  std::vector<Uuid> out;
  for (const auto& o : p.objects) out.push_back(o.id);
  return out;
}

TEST(Projection, PendingWinsRemovalsHideAndOrderIsZThenId) {
  InkSync ink = with_me();
  for (int n : {1, 2, 3, 4}) {
    // Stroke 1 has z 5 and the others z 1, so it comes last although its id is the lowest. Strokes
    // with equal z follow their ids.
    ink.confirm(ink_id(n), head(n, "1", kPeer, at(0, n == 1 ? 5 : 1)));
    ink.keep_points(ink_id(n), scene::make_points({{0, 0}}));
  }
  // Stroke 2 is both confirmed and pending. The local copy wins, which its title shows, and the
  // move puts it at x 30 on top of that.
  ink.pending[ink_id(2)] = stroke(2);
  ink.changes[ink_id(2)] = PendingChange::move(at(30, 1));
  ink.changes[ink_id(3)] = PendingChange::remove();
  Board board;
  const Projection p = board.project(ink);
  EXPECT_EQ(ids(p), (std::vector<Uuid>{ink_id(2), ink_id(4), ink_id(1)}));
  EXPECT_EQ(p.objects[0].title, "笔迹");  // the local board copy
  EXPECT_EQ(p.objects[0].frame.position.x, 30);
  EXPECT_EQ(p.objects[1].title, "共享笔迹");
  EXPECT_EQ(p.objects[1].as<scene::InkContent>()->points, ink.contents().at(ink_id(4)));
  // A stroke hidden by its removal still counts as shared ink. Being owned but not among the
  // objects is what tells it apart from a drawing of the board itself.
  EXPECT_TRUE(p.owned.contains(ink_id(3)));
  EXPECT_EQ(ink.projected, ids(p));
}

TEST(Projection, ParentsPagesAndUnreadStrokes) {
  InkSync ink = with_me();
  const Uuid parent = ink_id(50);
  const Uuid other_parent = ink_id(51);
  // Each stroke gets its points at once, so when one is absent from the result the reason is its
  // parent or its page and not missing points.
  const auto attached = [&](int n, Uuid on, std::optional<Uuid> page) {
    Head h = head(n, "1", kPeer);
    h.parent_id = on;
    h.page_id = page;
    ink.confirm(h.id, h);
    ink.keep_points(h.id, scene::make_points({{0, 0}}));
  };
  attached(1, parent, derived_page_id(258));
  attached(2, parent, ink_id(60));          // neither listed nor derived
  attached(3, other_parent, std::nullopt);  // parent not on the board
  attached(4, ink_id(52), ink_id(61));      // in its parent's page list, second
  Board board;
  // Only parents 50 and 52 are placed on the board. Parent 51 is left out, so stroke 3 has nothing
  // to be attached to.
  for (const Uuid& on : {parent, ink_id(52)}) {
    scene::SceneObject material;
    material.id = on;
    material.content = scene::ImageContent{};
    board.objects.push_back(material);
  }
  // Page 61 is the second entry, so stroke 4 lands on page index 1. Parent 50 has no list: page
  // 258 of stroke 1 is worked out from its derived id, while id 60 of stroke 2 resolves to nothing
  // there and the stroke is left out.
  board.pages[ink_id(52)] = {ink_id(60), ink_id(61)};
  // A stroke without points keeps its board object.
  ink.confirm(ink_id(5), head(5, "1", kPeer));
  // The board object has the local title, so finding that title in the result proves that the
  // existing object was kept and not built anew from the head.
  board.objects.push_back(stroke(5).object);
  const Projection p = board.project(ink);
  EXPECT_EQ(ids(p), (std::vector<Uuid>{ink_id(1), ink_id(4), ink_id(5)}));
  EXPECT_EQ(p.objects[0].attachment->page, 258u);
  EXPECT_EQ(p.objects[1].attachment->page, 1u);
  EXPECT_EQ(p.objects[2].title, "笔迹");
}

TEST(Projection, EditGrantsFollowWritingAndAuthorship) {
  InkSync ink = with_me();
  ink.confirm(ink_id(1), head(1, "1", kMe));
  ink.confirm(ink_id(2), head(2, "1", kPeer));
  ink.pending[ink_id(3)] = stroke(3);
  // Removed but still on the board (a kept job touches them): the own one stays editable.
  ink.removed[ink_id(4)] = head(4, "1", kMe);
  ink.removed[ink_id(5)] = head(5, "1", kPeer);
  ink.projected = {ink_id(1), ink_id(2), ink_id(4), ink_id(5)};
  // Without the wider grant the author decides: stroke 1 is our own, stroke 3 is still pending and
  // stroke 4 is our own removed one. With it, the peer's strokes 2 and 5 are added, which makes
  // five.
  EXPECT_EQ(editable_ink_ids(ink, false), (scene::IdSet{ink_id(1), ink_id(3), ink_id(4)}));
  EXPECT_EQ(editable_ink_ids(ink, true).size(), 5u);
  // Switching writing off overrides the wider grant as well as authorship, so not even an own
  // stroke can be edited.
  ink.enabled = false;
  EXPECT_TRUE(editable_ink_ids(ink, true).empty());
}

}  // namespace
}  // namespace cloud_scene::ink::testing
