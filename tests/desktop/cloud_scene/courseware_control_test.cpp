// Courseware control over a real board: who leads, followers restored to the shared state or
// sent to its path, the controller's states saved one at a time, which failed saves go out
// again, and the literacy marks a page records.
#include <gtest/gtest.h>

#include "core/base/rfc3339.hpp"
#include "core/control/temp_folder.hpp"  // tests/core/control
#include "core/courseware/state.hpp"
#include "core/literacy/marks.hpp"
#include "desktop/check_support/failure.hpp"
#include "desktop/cloud_scene/courseware/debug_line.hpp"
#include "desktop/cloud_scene/courseware_lines.hpp"
#include "desktop/cloud_scene_checks/board_script.hpp"
#include "scene_fixture.hpp"
#include "support/fake_realtime.hpp"

namespace cloud_scene::testing {
namespace {

namespace cw = cloud_scene::courseware;
using testing_support::FakeRealtime;
using testing_support::Refusal;

const std::string kTeacher = id_text(1);
const std::string kStudent = id_text(1000);

// `editing` sets both rights at once, so no test here has a student with just one of them. The
// user id is "u-" and the id's text from position 30 on; the literacy test rebuilds it the same
// way.
Json person(const std::string& id, const char* role, bool editing = false,
            const char* status = "present") {
  return Json{{"id", id},         {"userId", "u-" + id.substr(30)}, {"role", role},
              {"status", status}, {"canWriteBoard", editing},       {"canEditMaterials", editing}};
}

// The shared record of a state on `path` with `data`.
Json shared(std::string revision, const std::string& path, const Json& data,
            Json extra = Json::object()) {
  // Hash and state come from the same path and data, so the record agrees with itself. The
  // revision stays text, which lets tests pass ones that are no number.
  Json r{{"revision", std::move(revision)},
         {"hash", cw::page_state_hash(path, data)},
         {"state", cw::page_state(path, data)}};
  for (auto& [k, v] : extra.items()) r[k] = v;
  return r;
}

// Object 1, a courseware package, shown on the board of the teacher (id 1) or the student (1000).
struct CoursewareFixture : SceneFixture {
  // The record is pushed first, so that object 1 is on the board before its page host is put in by
  // hand. No real page runs: the host is marked as loaded, and tests play the page's part through
  // `send`. Null `people` means one teacher and one student without rights.
  CoursewareFixture(bool teacher_view, Json record, Json people = nullptr)
      : teacher_view(teacher_view) {
    participants = people.is_null()
                       ? Json::array({person(kTeacher, "teacher"), person(kStudent, "student")})
                       : std::move(people);
    push(std::move(record));
    with([&](scene::Board& b, scene::Board::Cx&) {
      scene::WebPageHost host;
      host.entry = scene::CoursewarePackage{"/nowhere", false};
      // The mismatch test relies on this being false, as it recognises a reload by the flag
      // turning true.
      host.loading = false;
      scene::BoardProbe::media(b).page_hosts.insert_or_assign(id(1), std::move(host));
    });
    with_scene([&](CloudScene& s, CloudScene::Cx&) {
      s.web_pages[id(101)] =
          scene::SharedWebSource{"index.html", scene::CoursewarePackage{"/nowhere", false}};
    });
  }
  // A new document with object 1's shared record.
  void push(Json record, std::string connection = id_text(900)) {
    // The viewer's own entry is looked up by id, so `participants` has to contain the teacher or
    // the student whose board this is.
    const std::string own = teacher_view ? kTeacher : kStudent;
    Json participant;
    for (const Json& p : participants)
      if (p["id"] == own) participant = p;
    participant["version"] = "3";
    Json m =
        material(1, placement(10, 10, 400, 300), "1",
                 Json{{"manifest", {{"kind", "web_package"}}}, {"courseware", std::move(record)}});
    // The snapshot's revision rises with every push and is separate from the record's revision.
    // Passing another connection id makes the push look like a rejoin.
    apply(cloud_scene::testing::handle(std::move(connection), fake), teacher_view, participant,
          snapshot(std::to_string(++revision), Json::array({m})), participants);
  }
  template <class E>
  void send(E event) {
    // Hands the event directly to the scene, as if object 1's page had just sent it.
    with_scene([&](CloudScene& s, CloudScene::Cx& cx) {
      s.follow_courseware_page({id(1), std::move(event)}, cx);
    });
  }
  // Without a path the page is outside the courseware; without data it has no valid state to
  // offer.
  void connect(std::optional<std::string> path, std::optional<Json> data, bool was_loading = true) {
    send(scene::CoursewareConnect{std::move(path), std::move(data), was_loading});
  }
  void sync() {
    with_scene([](CloudScene& s, CloudScene::Cx& cx) { s.sync_courseware_control(cx); });
  }
  // Throws when the room has not listed object 1 as courseware; tests of that stage look into
  // `controls` themselves.
  const CoursewareControl& c() const { return s().courseware.controls.at(id(1)); }
  // Keeps "no entry" apart from "refused", so a comparison with false also fails when nothing was
  // decided.
  std::optional<bool> grant() const {
    const auto& grants = b().embedded().interaction_grants;
    const auto found = grants.find(id(1));
    return found == grants.end() ? std::nullopt : std::optional(found->second);
  }
  bool teacher_view;
  Json participants;
  int revision = 0;
  std::shared_ptr<FakeRealtime> fake = std::make_shared<FakeRealtime>();
};

const Json kData0{{"count", 0}};
const Json kData1{{"count", 1}};
const Json kData2{{"count", 2}};

// The teacher follows as soon as a present student holds both rights, and leads again when that
// student has left, even though the rights are still set. Other students without rights stay
// followers.
TEST(CoursewareRoles, TheTeacherLeadsUntilAPresentStudentHoldsBothRights) {
  struct Case {
    const char* what;
    bool teacher_view;
    Json people;
    std::string_view role;
  };
  const std::vector<Case> cases = {
      {"the teacher, nobody granted", true,
       Json::array({person(kTeacher, "teacher"), person(kStudent, "student")}), cw::kController},
      {"a student, nobody granted", false,
       Json::array({person(kTeacher, "teacher"), person(kStudent, "student")}), cw::kFollower},
      {"the teacher while the student holds both", true,
       Json::array({person(kTeacher, "teacher"), person(kStudent, "student", true)}),
       cw::kFollower},
      {"the granted student", false,
       Json::array({person(kTeacher, "teacher"), person(kStudent, "student", true)}),
       cw::kController},
      {"a student while another holds both", false,
       Json::array({person(kTeacher, "teacher"), person(kStudent, "student"),
                    person(id_text(1001), "student", true)}),
       cw::kFollower},
      {"the teacher while the granted student is away", true,
       Json::array({person(kTeacher, "teacher"), person(kStudent, "student", true, "left")}),
       cw::kController},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Revision "0" stands for no shared state yet, so connecting settles the role without starting
    // a restore.
    CoursewareFixture f(c.teacher_view, shared("0", "index.html", kData0), c.people);
    f.connect("index.html", kData0);
    EXPECT_EQ(f.c().role_sent, c.role);
    // The board's grant must go with the role: true for the controller, and an entry of false for
    // a follower.
    EXPECT_EQ(f.grant(), c.role == cw::kController);
    // A connecting controller proposes its state here, so the save is allowed to finish before the
    // fixture goes away.
    f.settle();
  }
}

// The self-check's deck steps ("A", "B") turn the teacher's courseware through its window bar,
// which needs a deck of more than one page and the page's grant.
TEST(CoursewareChecks, TheDeckStepsNeedPagesOnTheWindowBarAndTheGrant) {
  // On the teacher's board both conditions must hold: more than one page, and the lead. On a
  // student's board the steps succeed without doing anything, although that page has no grant.
  struct Case {
    const char* what;
    bool teacher_view;
    std::uint64_t pages;
    bool editing_student;
    std::string failure;
  };
  const std::string refused = "the deck offers its pages to the window bar";
  const std::vector<Case> cases{
      {"a deck of twelve", true, 12, false, ""},
      {"no deck", true, 0, false, refused},
      {"one page", true, 1, false, refused},
      {"the student leads", true, 12, true, refused},
      {"on a student's board nothing is turned", false, 12, false, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const Json people =
        Json::array({person(kTeacher, "teacher"), person(kStudent, "student", c.editing_student)});
    CoursewareFixture f(c.teacher_view, shared("0", "index.html", kData0), people);
    f.with([&](scene::Board& b, scene::Board::Cx&) {
      // The page count is set on the host before the connect, as a loaded deck would have reported
      // it.
      scene::BoardProbe::media(b).page_hosts.at(id(1)).turn_pages = c.pages;
    });
    f.connect("index.html", kData0);
    // 65 and 66 are the character codes of "A" and "B".
    for (const std::uint64_t step : {65u, 66u}) {
      const auto done = f.with_scene([&](CloudScene& s, CloudScene::Cx& cx) {
        return check_support::caught(
            [&] { cloud_scene_checks::courseware_fixture_step(s, step, cx); });
      });
      // Success becomes an empty sentence, so one comparison covers both outcomes.
      EXPECT_EQ(done ? std::string() : done.error().sentence, c.failure) << step;
    }
  }
}

// A single student needs no number. With two, the line counts students in the order of the
// participants: the granted one is listed second and becomes "学生 2", the teacher not being
// counted.
TEST(CoursewareRoles, TheTeachersLineNamesTheGrantedStudent) {
  struct Case {
    Json people;
    std::string line;
  };
  const std::vector<Case> cases = {
      {Json::array({person(kTeacher, "teacher"), person(kStudent, "student", true)}),
       "学生已授权操作"},
      {Json::array({person(kTeacher, "teacher"), person(id_text(1001), "student"),
                    person(kStudent, "student", true)}),
       "学生 2已授权操作"},
  };
  for (const Case& c : cases) {
    // The line follows from the record and the participants, so no page has to connect first.
    CoursewareFixture f(true, shared("0", "index.html", kData0), c.people);
    const auto lines = courseware_status(f.s(), f.app, id(1));
    ASSERT_TRUE(lines);
    EXPECT_EQ(lines->first, c.line);
  }
}

TEST(CoursewareFollow, RevisionsThatAreNoNumberHoldNoSharedState) {
  // "0" is a number but means that nothing is shared. The last one, twenty nines, exceeds even an
  // unsigned 64-bit integer (at most 18446744073709551615), and a value that overflows counts as
  // no number.
  for (const char* revision : {"0", "", "+", "-", "12a", "99999999999999999999"}) {
    SCOPED_TRACE(revision);
    // A follower on another path than the record's is neither restored nor sent elsewhere.
    CoursewareFixture student(false, shared(revision, "b.html", kData1));
    student.connect("a.html", kData0);
    EXPECT_TRUE(student.c().connected);
    EXPECT_EQ(student.c().page_path, "a.html");
    EXPECT_FALSE(student.c().restoring_hash);
    EXPECT_FALSE(student.c().pending);
    // A connecting controller proposes its own state, which is saved at once.
    CoursewareFixture teacher(true, shared(revision, "b.html", kData1));
    teacher.connect("a.html", kData0);
    // The page's state counts as applied at once, before the save has gone out.
    EXPECT_EQ(teacher.c().applied_hash, cw::page_state_hash("a.html", kData0));
    EXPECT_EQ(teacher.c().status, "");
    // The save is sent from a task, so nothing can be expected in `submitted` before this.
    teacher.settle();
    ASSERT_EQ(teacher.fake->submitted.size(), 1u);
    const auto& [path, body] = teacher.fake->submitted[0];
    EXPECT_EQ(path, "materials/" + id_text(1) + "/courseware");
    // The revision goes back exactly as the record had it, even when it cannot be read as a
    // number.
    EXPECT_EQ(body["expectedRevision"], revision);
    EXPECT_EQ(body["hash"], cw::page_state_hash("a.html", kData0));
    // The patch holds the difference from the record's state, so it is checked by merging:
    // "b.html" with count 1 must become "a.html" with count 0.
    EXPECT_EQ(::courseware::merge_state(cw::page_state("b.html", kData1), body["patch"]),
              cw::page_state("a.html", kData0));
  }
  // A controller's page without a valid state says so.
  CoursewareFixture f(true, shared("0", "b.html", kData1));
  f.connect("a.html", std::nullopt);
  EXPECT_EQ(f.c().status, cw::kNoValidState);
}

// Restores are numbered from 1, and an answer counts only with the number of the restore that is
// running.
TEST(CoursewareFollow, AFollowerIsRestoredAndAPageElsewhereIsSentToTheSharedPath) {
  CoursewareFixture f(false, shared("5", "b.html", kData1));
  // The path is already the shared one but the data differs, so this connect starts restore 1 and
  // does not move the page.
  f.connect("b.html", kData0);
  const std::string first = cw::page_state_hash("b.html", kData1);
  EXPECT_EQ(f.c().restoring_hash, first);
  EXPECT_EQ(f.c().restore_id, 1u);
  // A refresh during a running restore must not start a second one, or the answer to the first
  // would no longer match.
  f.sync();  // one restore at a time
  EXPECT_EQ(f.s().courseware.restore_counter, 1u);
  // Path and data are right here; the number 7 alone makes it the wrong answer.
  f.send(scene::web::PageState{7, "b.html", kData1});  // another restore's answer: ignored
  EXPECT_EQ(f.c().restoring_hash, first);
  f.send(scene::web::PageState{1, "b.html", kData1});
  EXPECT_EQ(f.c().applied_hash, first);
  EXPECT_FALSE(f.c().restoring_hash);

  // A follower's own commit is undone by the next restore.
  f.send(scene::web::Commit{"b.html", kData2});
  // The follower's commit changed what the page shows, so the shared state is sent again as
  // restore 2.
  EXPECT_EQ(f.c().restore_id, 2u);
  // Nothing is kept for saving: a follower's changes do not reach the document.
  EXPECT_FALSE(f.c().pending);

  // A record on another path sends the page there; it is restored once it connects.
  f.send(scene::web::PageState{2, "b.html", kData1});
  // Restore 2 has been answered by now, so the page is at rest when the new record moves it to
  // "c.html".
  f.push(shared("6", "c.html", kData2));
  // Connection and path are both cleared until the page reports from its new address; no restore
  // is sent to the page that is leaving.
  EXPECT_FALSE(f.c().connected);
  EXPECT_FALSE(f.c().page_path);
  // It arrives with count 0 where the record has 2, so arriving is not enough and a restore
  // follows.
  f.connect("c.html", kData0);
  EXPECT_EQ(f.c().restoring_hash, cw::page_state_hash("c.html", kData2));
}

// The first wrong answer reloads the page, in case it had gone astray; the second one stops the
// restores and shows a line. Without that stop, a page that cannot take the state would be
// reloaded without end.
TEST(CoursewareFollow, TwoMismatchedAnswersReloadOnceThenStopTheRestores) {
  CoursewareFixture f(false, shared("5", "b.html", kData1));
  f.connect("b.html", kData0);
  f.send(scene::web::PageState{1, "b.html", kData0});  // not the shared state
  EXPECT_FALSE(f.c().connected);
  EXPECT_TRUE(f.b().embedded().page_hosts.at(id(1)).loading);  // reloaded
  EXPECT_EQ(f.c().mismatches, 1u);
  // The reloaded page connects again and gets its second chance as restore 2. The count of
  // mismatches has to survive the reload for the next wrong answer to be the second.
  f.connect("b.html", kData0);
  EXPECT_EQ(f.c().restore_id, 2u);
  f.send(scene::web::PageState{2, "b.html", kData0});
  EXPECT_EQ(f.c().status, cw::kStateMismatch);
  f.sync();
  EXPECT_FALSE(f.c().restoring_hash);  // no third restore
  // The counter still stands at 2, so the refresh really sent nothing.
  EXPECT_EQ(f.s().courseware.restore_counter, 2u);
  // A later match clears the count and the line.
  f.push(shared("6", "b.html", kData2));
  // A new shared state is tried again although two mismatches had stopped the old one.
  EXPECT_EQ(f.c().restore_id, 3u);
  f.send(scene::web::PageState{3, "b.html", kData2});
  EXPECT_EQ(f.c().mismatches, 0u);
  EXPECT_EQ(f.c().status, "");
}

// The own insert's page can load before the room lists the courseware: its connect waits for the
// record, and one whose object has left the board is forgotten.
TEST(CoursewareFollow, APageThatConnectsBeforeItsRecordIsTakenUpWhenTheRecordComes) {
  // The record is there from the start in this fixture, so the test first takes it away with a
  // listing that has no courseware part, and pushes it back later.
  CoursewareFixture f(true, shared("5", "b.html", kData1));
  // Applies a snapshot with exactly the given materials, on the same connection as `push`.
  const auto listing = [&](Json materials) {
    f.apply(cloud_scene::testing::handle(id_text(900), f.fake), true,
            Json{{"id", kTeacher}, {"version", "3"}, {"role", "teacher"}},
            snapshot(std::to_string(++f.revision), std::move(materials)), f.participants);
  };
  // The room has not listed it yet: the page is on the board, its control is not.
  listing(Json::array({material(1, placement(10, 10, 400, 300))}));
  // The control went with the record while the object stayed on the board; a connect arriving now
  // finds nothing to belong to.
  ASSERT_FALSE(f.s().courseware.controls.contains(id(1)));
  ASSERT_NE(f.b().model.doc.get(id(1)), nullptr);
  f.connect("b.html", kData1, false);
  f.push(shared("5", "b.html", kData1));
  // No second connect was sent: the push took up the waiting one.
  EXPECT_TRUE(f.c().connected);
  EXPECT_EQ(f.c().page_path, "b.html");
  // The page already shows the shared state, and still a restore is sent; the state counts as
  // applied when the answer confirms it.
  EXPECT_EQ(f.c().restoring_hash, cw::page_state_hash("b.html", kData1));  // then shown
  EXPECT_TRUE(f.s().unclaimed_connects.empty());

  // An early connect of an object that then left the board is dropped at the next listing.
  listing(Json::array({material(1, placement(10, 10, 400, 300))}));
  f.connect("b.html", kData1, false);
  // The listing above removed the control once more, so this connect is waiting again.
  ASSERT_EQ(f.s().unclaimed_connects.size(), 1u);
  // No materials at all, so object 1 leaves the board and its waiting connect goes with it.
  listing(Json::array());
  ASSERT_EQ(f.b().model.doc.get(id(1)), nullptr);
  EXPECT_TRUE(f.s().unclaimed_connects.empty());
}

TEST(CoursewareFollow, ConnectsAndCommitsReportTheirPageNumber) {
  CoursewareFixture f(false, shared("0", "index.html", kData0));
  f.with([](scene::Board& b, scene::Board::Cx&) {
    // Nine pages, so that 3 is within the deck.
    scene::BoardProbe::media(b).page_hosts.at(id(1)).turn_pages = 9;
  });
  f.connect("index.html", Json{{"page", 3}});
  // The number is read from "page" in the data the page connects with.
  EXPECT_EQ(f.b().media().courseware_page_info(id(1))->page, 3u);
  // Pages count from 1, so 0 is no page number. It does not leave the earlier 3 standing but
  // clears it, and the answer falls back to 1.
  f.connect("index.html", Json{{"page", 0}});
  EXPECT_EQ(f.b().media().courseware_page_info(id(1))->page, 1u);  // forgotten: the first
}

TEST(CoursewareFollow, PageErrorsAndCommitsOutsideTheCoursewareShowInTheStatus) {
  CoursewareFixture f(true, shared("5", "b.html", kData1));
  f.connect("b.html", kData1);
  // A commit without a path comes from a page outside the courseware.
  f.send(scene::web::Commit{std::nullopt, kData2});
  EXPECT_EQ(f.c().status, cw::kLeftCourseware);
  // The null inside the data makes this state unacceptable: the controller gets a line about it,
  // and nothing is queued.
  f.send(scene::web::Commit{"b.html", Json{{"deep", Json{{"x", nullptr}}}}});
  EXPECT_NE(f.c().status, "");
  EXPECT_FALSE(f.c().pending);
  f.send(scene::web::Error{"脚本出错"});
  // The page's own text is shown behind the prefix "课件：".
  EXPECT_EQ(f.c().status, "课件：脚本出错");
  f.settle();
}

// The teacher's page on the shared state "b.html" {count 1} at revision 5.
struct ControllerFixture : CoursewareFixture {
  // The connect starts restore 1 and the answer matches it. Tests therefore begin with the shared
  // state applied, no restore running and nothing to save, so the first entry in `submitted` is
  // the test's own.
  ControllerFixture() : CoursewareFixture(true, shared("5", "b.html", kData1)) {
    connect("b.html", kData0);
    send(scene::web::PageState{1, "b.html", kData1});
  }
};

// One save is out at a time. The next state waits until the document shows the last one, either
// through a higher revision or through the saved hash, because a save names the revision it builds
// on.
TEST(CoursewareSave, ACommitWaitsForTheDocumentToShowThePreviousSave) {
  ControllerFixture f;
  f.send(scene::web::Commit{"b.html", kData2});
  f.settle();
  ASSERT_EQ(f.fake->submitted.size(), 1u);
  EXPECT_EQ(f.fake->submitted[0].second["expectedRevision"], "5");
  // Just the changed data is sent; the path is the same and stays out of the patch.
  EXPECT_EQ(f.fake->submitted[0].second["patch"], (Json{{"data", {{"count", 2}}}}));
  // Remembered so that the document can later be recognised as showing this save.
  EXPECT_EQ(f.c().saved_hash, cw::page_state_hash("b.html", kData2));
  const Json kData3{{"count", 3}};
  f.send(scene::web::Commit{"b.html", kData3});
  f.settle();
  EXPECT_EQ(f.fake->submitted.size(), 1u);  // waits: the document does not show the save yet
  EXPECT_TRUE(f.c().pending);
  // A later revision confirms it (another change landed on top): the waiting state goes out.
  f.push(shared("7", "b.html", Json{{"count", 9}}));
  f.settle();
  ASSERT_EQ(f.fake->submitted.size(), 2u);
  // The waiting state builds on the newest record, revision 7, and no longer on the 5 it was made
  // under.
  EXPECT_EQ(f.fake->submitted[1].second["expectedRevision"], "7");
  EXPECT_EQ(f.fake->submitted[1].second["hash"], cw::page_state_hash("b.html", kData3));
  // The document showing the saved hash confirms it too, at the same revision.
  const Json kData4{{"count", 4}};
  f.send(scene::web::Commit{"b.html", kData4});
  f.settle();
  // Still two: the save of count 3 was built on revision 7, and the document still shows count 9
  // at that revision.
  ASSERT_EQ(f.fake->submitted.size(), 2u);
  // The revision stays 7, so this time the hash must be what confirms the save.
  f.push(shared("7", "b.html", kData3));
  f.settle();
  ASSERT_EQ(f.fake->submitted.size(), 3u);
  EXPECT_EQ(f.fake->submitted[2].second["hash"], cw::page_state_hash("b.html", kData4));
  // A state equal to the shared one sends nothing and is dropped.
  f.push(shared("8", "b.html", kData3));
  f.send(scene::web::Commit{"b.html", kData3});
  f.settle();
  // Revision 8 confirms the save of count 4, and the commit then equals the shared count 3, so
  // there is nothing left to send.
  EXPECT_EQ(f.fake->submitted.size(), 3u);
  EXPECT_FALSE(f.c().pending);
  EXPECT_FALSE(f.c().saved_hash);
}

// What matters is who said no. If the save did not get out, or its answer belongs to an earlier
// connection, the state is kept and sent again. If the document refused it on the current
// connection, the state is dropped and the page goes back to the shared one.
TEST(CoursewareSave, TheClientsOwnFailuresSendTheStateAgainAndARefusalRestoresThePage) {
  const std::string two = cw::page_state_hash("b.html", kData2);
  {
    SCOPED_TRACE("a full queue");
    ControllerFixture f;
    f.fake->queue_full = true;
    f.send(scene::web::Commit{"b.html", kData2});
    f.settle();
    // No longer saving and no saved hash: were either left set, the retry would wait for a
    // confirmation that cannot come.
    EXPECT_FALSE(f.c().saving);
    EXPECT_FALSE(f.c().saved_hash);
    EXPECT_EQ(f.c().applied_hash, two);  // the page still shows it
    EXPECT_EQ(f.c().status, "");
    // The state is put back in the queue, ready for the next refresh.
    ASSERT_TRUE(f.c().pending);
    f.fake->queue_full = false;
    f.sync();  // the next refresh
    f.settle();
    ASSERT_EQ(f.fake->submitted.size(), 1u);
    EXPECT_EQ(f.fake->submitted[0].second["hash"], two);
  }
  {
    SCOPED_TRACE("the document refuses");
    ControllerFixture f;
    // The fake answers the next request with this refusal, and its text is what the status shows.
    f.fake->script.push_back(Refusal{"课件版本已变化"});
    f.send(scene::web::Commit{"b.html", kData2});
    f.settle();
    EXPECT_EQ(f.c().status, "课件版本已变化");
    // Not tried again, unlike with a full queue.
    EXPECT_FALSE(f.c().pending);
    EXPECT_EQ(f.c().restoring_hash, cw::page_state_hash("b.html", kData1));  // back to the document
  }
  {
    SCOPED_TRACE("a refusal that answers an earlier connection");
    ControllerFixture f;
    f.fake->queue_full = true;  // nothing goes out: the save is finished by hand below
    f.send(scene::web::Commit{"b.html", kData2});
    f.settle();
    // The fixture joined as connection 900; from here on 950 is the current one.
    f.push(shared("5", "b.html", kData1), id_text(950));  // rejoined
    f.with_scene([&](CloudScene& s, CloudScene::Cx& cx) {
      // These lines put the control by hand into the middle of a save. `pending` is emptied first,
      // so a state found there afterwards can only have come from finishing the save.
      s.courseware.controls.at(id(1)).saving = true;
      s.courseware.controls.at(id(1)).saved_hash = two;
      s.courseware.controls.at(id(1)).pending.reset();
      s.finish_courseware_save(id(1), id_text(900), cw::page_state("b.html", kData2),
                               std::unexpected(std::string("操作被拒绝")), cx);
    });
    // The answer names connection 900 while 950 is current, so it does not count as the document's
    // decision: the state is queued again, no line is shown and the page is left alone.
    EXPECT_EQ(f.c().pending, cw::page_state("b.html", kData2));
    EXPECT_EQ(f.c().status, "");
    EXPECT_FALSE(f.c().restoring_hash);
  }
}

// Fresh means less than 3000 ms between the change and now, in either direction: 2999 passes, 3000
// does not. A change by the viewer, or one whose time is missing or unreadable, is not fresh, and
// without a current time nothing is.
TEST(CoursewareMessages, FreshOnlyForAnothersRecentChange) {
  const std::int64_t at = 1'900'000'000'000;
  const std::string when = base::rfc3339::format_utc(at);
  struct Case {
    const char* what;
    Json record;
    std::optional<double> now;
    bool fresh;
  };
  const std::vector<Case> cases = {
      {"another's change 2999 ms ago", {{"by", kTeacher}, {"at", when}}, at + 2999.0, true},
      {"3000 ms apart", {{"by", kTeacher}, {"at", when}}, at + 3000.0, false},
      {"3000 ms ahead", {{"by", kTeacher}, {"at", when}}, at - 3000.0, false},
      {"the own change", {{"by", kStudent}, {"at", when}}, at + 1.0, false},
      {"no at", {{"by", kTeacher}}, at + 1.0, false},
      {"an at that is no time", {{"by", kTeacher}, {"at", "yesterday"}}, at + 1.0, false},
      {"no clock receipt", {{"by", kTeacher}, {"at", when}}, std::nullopt, false},
  };
  for (const Case& c : cases) EXPECT_EQ(cw::is_fresh(c.record, kStudent, c.now), c.fresh) << c.what;

  // This state has no data and the record no time; both are sent as null and not left out. The
  // revision passes through as text, so "+5" keeps its sign.
  const Json restore =
      cw::restore_message(4, Json{{"revision", "+5"}, {"state", {{"path", "a"}}}}, true);
  EXPECT_EQ(
      restore.dump(),
      R"({"type":"restore","id":4,"data":null,"info":{"fresh":true,"at":null,"revision":"+5"}})");
  EXPECT_EQ(cw::role_message(cw::kFollower, 0).dump(),
            R"({"type":"role","role":"follower","offset":0.0})");
}

// Marks go to a file in the fixture's own temporary folder. Members are built before the
// constructor's body runs, so the folder already exists when its path is given to the scene.
struct LiteracyFixture : CoursewareFixture {
  LiteracyFixture(bool teacher_view, Json people)
      : CoursewareFixture(teacher_view, shared("0", "index.html", kData0), std::move(people)) {
    with_scene([&](CloudScene& s, CloudScene::Cx&) {
      s.marks.file = folder.path() / "literacy-marks.json";
    });
  }
  // Reads the file anew, so it counts what reached the disk and not what the scene holds in
  // memory.
  std::size_t kept() const {
    return literacy::load_marks(literacy::MarksFile(folder.path() / "literacy-marks.json")).size();
  }
  TempFolder folder;
};

const Json kMark{{"hanzi", "山"}, {"t0", 1'700'000'000'000}, {"at", 1'700'000'005'000},
                 {"seq", 1},      {"correct", true},         {"ms", 1200},
                 {"attempt", 1}};

// A mark is kept when it comes from the controller's page, can be read, and there is exactly one
// student it can belong to. A follower's mark is passed over without a notice; the other two
// refusals tell the teacher why.
TEST(CoursewareLiteracy, OnlyTheControllersPageRecordsAMarkForTheOneStudent) {
  struct Case {
    const char* what;
    bool teacher_view;
    Json people;
    Json mark;
    bool active;
    std::string notice;
    std::size_t kept;
  };
  const std::vector<Case> cases = {
      {"the teacher with one student", true,
       Json::array({person(kTeacher, "teacher"), person(kStudent, "student")}), kMark, true, "", 1},
      {"a follower's page", false,
       Json::array({person(kTeacher, "teacher"), person(kStudent, "student")}), kMark, false, "",
       0},
      {"two students present", true,
       Json::array({person(kTeacher, "teacher"), person(kStudent, "student"),
                    person(id_text(1001), "student")}),
       kMark, true, "课堂里有几个学生，记录没有上传：测完在成绩单复制记录，贴到官网", 0},
      {"a mark that does not read", true,
       Json::array({person(kTeacher, "teacher"), person(kStudent, "student")}),
       Json{{"hanzi", "山"}}, true, "这份课件的记录不能上传，请更新课件", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    LiteracyFixture f(c.teacher_view, c.people);
    // No page has connected in this fixture; the leading role follows from the participants alone.
    f.send(scene::web::Record{c.mark});
    f.settle();
    // Becomes true on the controller's page even when the mark itself is turned down with a
    // notice.
    EXPECT_EQ(f.s().marks.literacy_active, c.active);
    EXPECT_EQ(f.s().marks.notice, c.notice);
    EXPECT_EQ(f.kept(), c.kept);
    if (c.kept > 0) {
      EXPECT_EQ(f.s().marks.uploads_started, 1u);
      // The mark is stored under the student's user id ("u-…"), not under the participant id.
      EXPECT_EQ(
          literacy::load_marks(literacy::MarksFile(f.folder.path() / "literacy-marks.json"))[0]
              .student,
          "u-" + kStudent.substr(30));
    }
  }
  // Without a class nothing is taken.
  LiteracyFixture f(true, Json::array({person(kTeacher, "teacher"), person(kStudent, "student")}));
  // No connection is passed, which takes the scene out of the class; the same mark the first case
  // accepted is now passed over.
  f.apply(std::nullopt, true, person(kTeacher, "teacher"), snapshot("9", Json::array()));
  f.send(scene::web::Record{kMark});
  f.settle();
  EXPECT_FALSE(f.s().marks.literacy_active);
}

TEST(CoursewareChecks, RowsByIdWithTheShownHashAndOneSummaryLinePerInstance) {
  // The plain scene is enough: the controls are filled in by hand, without pages or a room.
  SceneFixture f;
  f.with_scene([](CloudScene& s, CloudScene::Cx&) {
    EXPECT_TRUE(s.courseware_revisions().empty());
    EXPECT_EQ(s.courseware_sync_summary(), "");
    s.courseware.participants = Json::parse(
        R"([{"id": "s1", "role": "student", "status": "present", "canWriteBoard": true, "canEditMaterials": true}])");
    // Object 2 is entered before object 1, so rows in the order of ids cannot come from the order
    // of entry.
    s.courseware.controls[id(2)].record = Json{{"revision", "9"}, {"hash", "h9"}};
    s.courseware.controls[id(2)].applied_hash = "h8";
    // An empty record must still give a row: no shown hash, an empty shared hash and revision 0.
    s.courseware.controls[id(1)].record = Json::object();
    const auto rows = s.courseware_revisions();
    ASSERT_EQ(rows.size(), 2u);
    // The last field is the id of the student who holds both rights, the same in each row.
    EXPECT_EQ(rows[0], (cw::InstanceRow{id(1), std::nullopt, "", 0, "s1"}));
    EXPECT_EQ(rows[1], (cw::InstanceRow{id(2), "h8", "h9", 9, "s1"}));
    const std::string summary = s.courseware_sync_summary();
    const std::string one = cw::instance_debug_line(s.courseware.controls[id(1)]);
    const std::string two = cw::instance_debug_line(s.courseware.controls[id(2)]);
    // Unlike the rows, the summary has no fixed order of instances, so both orders are accepted.
    EXPECT_TRUE(summary == one + "; " + two || summary == two + "; " + one) << summary;
  });
}

}  // namespace
}  // namespace cloud_scene::testing
