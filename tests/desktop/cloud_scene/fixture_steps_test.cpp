// The live-room board script's steps on one real board: the refusals by role and right, the
// steps outside the table, and the steps whose effect must show before the service answers.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "core/control/temp_folder.hpp"  // tests/core/control
#include "desktop/check_support/failure.hpp"
#include "desktop/cloud_scene_checks/board_script.hpp"
#include "desktop/cloud_scene_checks/probes.hpp"
#include "desktop/pdf/pdf.hpp"
#include "scene_fixture.hpp"
#include "support/fake_realtime.hpp"
#include "support/pdf_fixture.hpp"

namespace cloud_scene::testing {
namespace {

using model::board::Source;
using testing_support::FakeRealtime;

// A class whose realtime submissions a fake keeps, unanswered.
struct StepFixture : SceneFixture {
  std::shared_ptr<FakeRealtime> fake = std::make_shared<FakeRealtime>();
  control::room::RoomHandle room() { return testing::handle(id_text(900), fake); }
};

// Nothing, or the sentence the step ended the run with.
std::string step(StepFixture& f, std::uint64_t n) {
  // The step runs inside a scene update, and a failure it raises is caught and returned as text.
  // An empty string therefore means the step ran to its end, which is why the tests below compare
  // with "" for success.
  return f.with_scene([&](CloudScene& s, CloudScene::Cx& cx) {
    const auto done =
        check_support::caught([&] { cloud_scene_checks::courseware_fixture_step(s, n, cx); });
    return done ? std::string() : done.error().sentence;
  });
}

// Content ids follow n: item(1) is a file with ids 101, 201, 300 and 401. The third id is 300 for
// every n, so items differ only in the other three.
ClassMaterial item(int n) {
  return ClassMaterial{"课件",
                       Source{Source::File{id(100 + n), id(200 + n), id(300), id(400 + n)}}};
}

// One row: the role and rights the class is joined with, the step to run, and the sentence it must
// end with. An empty failure means the step must pass without complaint. The name becomes part of
// the test's name, so it must be unique and hold only letters, digits and underscores.
struct RefusalCase {
  const char* name;
  bool teacher;
  Json rights;
  std::uint64_t step;
  std::string failure;
};

class StepRefusals : public ::testing::TestWithParam<RefusalCase> {};

// Every row starts from an empty snapshot and runs a single step, so nothing an earlier step would
// have prepared is there. That emptiness is what makes the rows about missing objects fail.
TEST_P(StepRefusals, EndTheRunWithTheirSentence) {
  const RefusalCase& c = GetParam();
  StepFixture f;
  f.apply(f.room(), c.teacher, student(c.rights), snapshot("1", Json::array()));
  f.settle();
  EXPECT_EQ(step(f, c.step), c.failure);
}

// The sentence expected from a step that needs a listed object or a stroke and finds none.
const std::string kUnwrapped(check_support::kNoneUnwrapped);

// Step 12 stands here twice: a teacher is stopped by the role assertion, while a student who may
// write gets past it and fails on the missing stroke. Step 41 refuses a teacher and a student
// without the right with the same sentence. Steps 19, 20 and 22 must do nothing in the given role,
// so their failure is empty. The row named step10000 runs step 10005.
INSTANTIATE_TEST_SUITE_P(
    Cases, StepRefusals,
    ::testing::Values(
        RefusalCase{"step31", true, Json::object(), 31, "internal error: entered unreachable code"},
        RefusalCase{"step42", false, Json::object(), 42,
                    "internal error: entered unreachable code"},
        RefusalCase{"step6_teacher", true, Json::object(), 6, "assertion failed: !self.teacher"},
        RefusalCase{"step12_teacher", true, Json::object(), 12, "assertion failed: !self.teacher"},
        RefusalCase{"step41_teacher", true, Json::object(), 41, "an authorized student"},
        RefusalCase{"step41_no_right", false, Json::object(), 41, "an authorized student"},
        RefusalCase{"step10_no_writing", false, Json::object(), 10,
                    "student permission not delivered"},
        RefusalCase{"step0_no_preparation", true, Json::object(), 0, "published prep missing"},
        RefusalCase{"step61_no_courseware", true, Json::object(), 61, "courseware missing"},
        RefusalCase{"step10000_no_courseware", true, Json::object(), 10005, "courseware missing"},
        RefusalCase{"step2_nothing_listed", true, Json::object(), 2, kUnwrapped},
        RefusalCase{"step51_nothing_listed", true, Json::object(), 51, kUnwrapped},
        RefusalCase{"step12_no_strokes", false, Json{{"canWriteBoard", true}}, 12, kUnwrapped},
        RefusalCase{"step22_nothing_to_do", true, Json::object(), 22, ""},
        RefusalCase{"step19_teacher_does_nothing", true, Json::object(), 19, ""},
        RefusalCase{"step20_student_does_nothing", false, Json::object(), 20, ""},
        RefusalCase{"step7_nothing_listed", true, Json::object(), 7, kUnwrapped},
        RefusalCase{"step13_nothing_listed", true, Json::object(), 13, kUnwrapped},
        RefusalCase{"step16_nothing_listed", true, Json::object(), 16, kUnwrapped}),
    [](const ::testing::TestParamInfo<RefusalCase>& p) { return std::string(p.param.name); });

// The fake leaves each submission unanswered, so whatever the scene lists here comes from its own
// pending work. Step 1 inserts, step 2 drags and step 8 inserts again, and each effect is checked
// on the local side alone.
TEST(BoardSteps, AnInsertAndADragShowAtOnceAndNothingIsConfirmedBeforeTheAnswer) {
  StepFixture f;
  f.script->pictures = true;
  f.apply(f.room(), true, student(), snapshot("1", Json::array()));
  f.settle();
  // The lesson's pinned items are set directly, before step 1 runs, so there is a material to
  // insert.
  f.with_scene([](CloudScene& s, CloudScene::Cx&) { s.lesson.pinned_items = {item(1)}; });
  EXPECT_EQ(step(f, 1), "");
  ASSERT_EQ(cloud_scene_checks::listed_materials(f.s()).size(), 1u);
  // One material is listed while the replica's confirmed objects are still empty: the insert shows
  // without being taken as confirmed.
  EXPECT_TRUE(f.s().replica.objects.empty());
  f.settle();
  const Uuid material = cloud_scene_checks::listed_materials(f.s()).front().id;
  // The frame is copied, because step 2 moves this very object and the old position is needed for
  // the difference below.
  const scene::Rect before = f.b().model.doc.get(material)->frame;
  EXPECT_EQ(step(f, 2), "");
  const scene::Rect after = f.b().model.doc.get(material)->frame;
  // Step 2 drags by 110 across and 35 down on the board; half a unit is allowed for rounding.
  EXPECT_NEAR(after.position.x - before.position.x, 110, 0.5);
  EXPECT_NEAR(after.position.y - before.position.y, 35, 0.5);
  EXPECT_EQ(step(f, 8), "");  // the second insert: two listed
  EXPECT_EQ(cloud_scene_checks::listed_materials(f.s()).size(), 2u);
  EXPECT_EQ(cloud_scene_checks::material_content_counts(f.s()).first, 2u);
}

// Objects 1, 2 and 3 lie at zIndex 4, 9 and 9. Step 51 must take the last of the listed order,
// which settles the tie at 9, and step 52 the remaining one at 9, so that object 1 at 4 is left.
TEST(BoardSteps, TheTopmostListedObjectGoesAndOnEqualZIndexTheLaterOne) {
  StepFixture f;
  f.script->pictures = true;
  f.apply(f.room(), true, student(),
          snapshot("1", Json::array({material(1, placement(10, 10, 100, 80, 4)),
                                     material(2, placement(150, 10, 100, 80, 9)),
                                     material(3, placement(300, 10, 100, 80, 9))})));
  f.settle();
  const auto listed = f.s().replica.listed_objects();
  ASSERT_EQ(listed.size(), 3u);
  const Uuid later = listed.back().id;  // of the two at zIndex 9, the later in drawing order
  EXPECT_EQ(step(f, 51), "");
  // Checked without settling in between: the deletion must already show on the board when the step
  // returns.
  EXPECT_EQ(f.b().model.doc.get(later), nullptr);
  EXPECT_EQ(f.b().model.doc.objects.size(), 2u);
  EXPECT_EQ(step(f, 52), "");
  EXPECT_EQ(f.b().model.doc.objects.size(), 1u);
  ASSERT_NE(f.b().model.doc.get(id(1)), nullptr);
}

// Bring to front acts on the first listed material whatever the board had selected: the shared
// layout raises only a selected object, so a raise of an unselected one would change nothing.
TEST(BoardSteps, BringToFrontSelectsTheLowestMaterialAndListsItOnTop) {
  // The selections cover the three ways the target can be out of line: none, only the other
  // object, and both at once.
  const struct {
    const char* name;
    std::vector<int> selected;
  } cases[] = {{"nothing selected", {}}, {"the top one selected", {2}}, {"both selected", {1, 2}}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    StepFixture f;
    f.script->pictures = true;
    f.apply(f.room(), true, student(),
            snapshot("1", Json::array({material(1, placement(10, 10, 100, 80, 4)),
                                       material(2, placement(150, 10, 100, 80, 9))})));
    f.settle();
    f.with([&](scene::Board& b, scene::Board::Cx&) {
      // The selection is replaced as a whole, so nothing that loading or settling left selected
      // can leak into the case.
      b.model.selection.clear();
      for (const int n : c.selected) b.model.selection.push_back(id(n));
    });
    EXPECT_EQ(step(f, 36), "");
    f.settle();
    const auto listed = f.s().replica.listed_objects();
    ASSERT_EQ(listed.size(), 2u);
    EXPECT_EQ(listed.back().id, id(1));
    // Object 1 rises from 4 to one above the top, 9 + 1 = 10, and object 2 keeps its 9.
    EXPECT_EQ(listed.back().placement.z_index, 10);
    EXPECT_EQ(listed.front().placement.z_index, 9);
    // Whatever was selected before, object 1 alone is selected afterwards, even in the case that
    // began with both.
    EXPECT_EQ(f.b().model.selected(), std::optional<Uuid>(id(1)));
  }
}

// A teacher's class with two shared five-page PDFs side by side, objects 1 and 2.
struct TwoPdfs : StepFixture {
  // Both load results are queued before the snapshot is applied, so they are there when its two
  // materials load. Page ids are ten apart for each PDF, 510 to 514 and 520 to 524, so the two
  // never share one.
  TwoPdfs() {
    for (int n = 1; n <= 2; ++n) {
      std::vector<Uuid> pages;
      for (int i = 0; i < 5; ++i) pages.push_back(id(500 + 10 * n + i));
      script->results.push_back(MaterialLoadResult{
          std::nullopt, loaded::Pdf{scene::PdfDocument{pdf::from_bytes(test_pdf::make(5, 600, 760)),
                                                       "读本", sizes},
                                    std::move(pages)}});
    }
    const Json teacher{{"id", id_text(1000)}, {"version", "3"}, {"role", "teacher"}};
    apply(room(), true, teacher,
          snapshot("1", Json::array({material(1, placement(10, 10, 300, 380)),
                                     material(2, placement(400, 10, 300, 380))})));
    settle();
  }
  // Turns by a relative number of pages, negative for back. It goes through the board's reading
  // view and leaves the page stored in the object's content as it was.
  void turn(int n, std::int64_t by) {
    with([&](scene::Board& b, scene::Board::Cx& cx) {
      b.reading().turn_pdf_page(b, id(n), by, cx);
    });
  }
  // Five sizes of 600 by 760, matching the pages of the generated PDF bytes; both documents and
  // the local PDF below share this one list.
  std::shared_ptr<const std::vector<scene::Vec2>> sizes =
      std::make_shared<const std::vector<scene::Vec2>>(std::vector<scene::Vec2>(5, {600, 760}));
};

TEST(BoardProbes, ThePdfPageStatesAreTheSharedPdfsEachOnItsReadingPageElseItsOwn) {
  TwoPdfs f;
  // Loaded pages are kept under the source ids 101 and 102, not under the object ids 1 and 2.
  ASSERT_TRUE(f.s().pdf_pages.contains(id(101)) && f.s().pdf_pages.contains(id(102)));
  scene::Id local;
  f.with([&](scene::Board& b, scene::Board::Cx& cx) {
    local = b.insert_object(scene::PdfContent{f.sizes, Uuid::new_v4(), 3}, "本机", 100, 120,
                            scene::Vec2{800, 10}, cx);
  });
  // Object 2 goes from page 0 to page 2, and object 1 is never turned.
  f.turn(2, 2);
  const auto states = cloud_scene_checks::pdf_page_states(f.b());
  ASSERT_EQ(states.size(), 2u);  // the board's own PDF is not shared
  EXPECT_FALSE(states.contains(local));
  for (int n : {1, 2}) {
    const auto* pdf = f.b().model.doc.get(id(n))->as<scene::PdfContent>();
    ASSERT_NE(pdf, nullptr);
    EXPECT_EQ(states.at(id(n)).first, pdf->document);
    // The content's own page stays 0 for both, so the 2 expected for object 2 below can only come
    // from its reading view.
    EXPECT_EQ(pdf->page, 0u);
  }
  EXPECT_EQ(states.at(id(1)).second, 0u);
  EXPECT_EQ(states.at(id(2)).second, 2u);  // its reading view's page
}

// Pages count from 0 here. With both PDFs on page 1 the step refuses; with object 1 on page 1 and
// object 2 back on page 0 it deletes object 2; with a single PDF left it fails on the count, 1
// against 2.
TEST(BoardProbes, StepNineWantsOnePdfOnEachOfTheFirstTwoPagesAndDeletesTheOneOnTheFirst) {
  TwoPdfs f;
  f.turn(1, 1);
  f.turn(2, 1);
  EXPECT_EQ(step(f, 9), "PDF instances shared page state");
  f.turn(2, -1);
  // A selection left by an earlier step (bring to front selects) is not what goes.
  f.with([](scene::Board& b, scene::Board::Cx&) { b.model.selection = {id(1)}; });
  EXPECT_EQ(step(f, 9), "");
  EXPECT_EQ(f.b().model.doc.get(id(2)), nullptr);
  EXPECT_NE(f.b().model.doc.get(id(1)), nullptr);
  EXPECT_EQ(step(f, 9), "assertion `left == right` failed (left: 1, right: 2)");
}

// A click selects what a pointer at that point would: the topmost object, a text among them,
// or nothing; whatever tool was in hand, the select tool is, and no gesture is left open.
TEST(BoardProbes, AClickSelectsTheTopmostObjectUnderThePointTextsIncluded) {
  scene::testing::BoardFixture f;
  scene::Id lower, upper, text;
  f.with([&](scene::Board& b, scene::Board::Cx& cx) {
    lower = b.insert_object(scene::ImageContent{Uuid::new_v4()}, "甲", 200, 200,
                            scene::Vec2{100, 100}, cx);
    upper = b.insert_object(scene::ImageContent{Uuid::new_v4()}, "乙", 200, 200,
                            scene::Vec2{200, 200}, cx);
    text = b.insert_object(scene::TextContent{"字", 20, 0, false, {}}, "文字", 60, 30,
                           scene::Vec2{600, 300}, cx);
  });
  // The pictures cover 100 to 300 and 200 to 400 both ways, so 250 lies in both and the upper one
  // wins, while 150 lies only in the lower. The text covers 600 to 660 by 300 to 330, which holds
  // 610, 310. The last point hits nothing and must clear the pick of the row before.
  const struct {
    scene::Vec2 at;
    std::optional<scene::Id> picked;
  } cases[] = {
      {{250, 250}, upper}, {{150, 150}, lower}, {{610, 310}, text}, {{900, 700}, std::nullopt}};
  for (const auto& c : cases) {
    f.with([&](scene::Board& b, scene::Board::Cx& cx) {
      // The pen is put back before each click; otherwise the select tool left by the row before
      // would satisfy the check on its own.
      b.model.set_tool(scene::Tool::Pen);
      cloud_scene_checks::board_click(b, c.at, cx);
    });
    EXPECT_EQ(f.b().model.picked, c.picked) << c.at.x << ", " << c.at.y;
    EXPECT_EQ(f.b().model.tool, scene::Tool::Select);
    EXPECT_TRUE(std::holds_alternative<scene::gesture::Idle>(f.b().model.gesture));
  }
  EXPECT_EQ(f.b().model.doc.get(upper)->frame.position,
            (scene::Vec2{200, 200}));  // a click moves nothing
}

// Step 50 sends the two same-named test pictures from a fresh private folder of the temporary
// folder; with no temporary folder to make it in, the run ends with "test pictures".
TEST(BoardSteps, TheTestPicturesComeFromAPrivateFolderOrEndTheRun) {
  StepFixture f;
  f.apply(f.room(), true, student(), snapshot("1", Json::array()));
  f.settle();
  {
    ScopedEnv nowhere("TMPDIR", std::string("/nonexistent-pelu-folder"));
    EXPECT_EQ(step(f, 50), "test pictures");
  }
  // The failed step must leave no half-made insert behind, or the count of two below would be off.
  EXPECT_TRUE(f.s().pending_inserts.empty());
  TempFolder tmp;
  // TMPDIR now names a fresh, empty folder, so whatever is found in it later was made by the step.
  ScopedEnv tmpdir("TMPDIR", tmp.path().string());
  EXPECT_EQ(step(f, 50), "");
  ASSERT_EQ(f.s().pending_inserts.size(), 2u);
  for (const PendingInsert& p : f.s().pending_inserts) EXPECT_EQ(p.label, "同名.png");
  std::vector<std::filesystem::path> made;
  for (const auto& entry : std::filesystem::directory_iterator(tmp.path()))
    made.push_back(entry.path());
  ASSERT_EQ(made.size(), 1u);
  EXPECT_TRUE(made[0].filename().string().starts_with("pelu-same-name-"));
  // Compared for equality, so a single permission bit for the group or for others fails the test.
  EXPECT_EQ(std::filesystem::status(made[0]).permissions(), std::filesystem::perms::owner_all);
  // Settled while the temporary folder still exists, since the pending inserts came from files
  // inside it.
  f.settle();
}

TEST(BoardSteps, TheCoursewareFolderComesFromTheEnvironmentElseTheSourceTree) {
  StepFixture f;
  f.apply(f.room(), true, student(), snapshot("1", Json::array()));
  f.settle();
  {
    // The variable is removed rather than emptied, so a value set on the machine running the test
    // cannot decide the label.
    ScopedEnv unset("WEXA_COURSEWARE_FIXTURE", std::nullopt);
    EXPECT_EQ(step(f, 60), "");
  }
  ASSERT_EQ(f.s().pending_inserts.size(), 1u);
  EXPECT_EQ(f.s().pending_inserts.back().label, "courseware-test");
  TempFolder folder;
  // The label must be the folder's own last name, and a name outside ASCII shows that it comes
  // through unchanged.
  const auto package = folder.path() / "课件包";
  std::filesystem::create_directory(package);
  {
    ScopedEnv given("WEXA_COURSEWARE_FIXTURE", package.string());
    EXPECT_EQ(step(f, 60), "");
  }
  // Nothing was settled since the first insert, so that one is still pending and the new one is at
  // the back.
  ASSERT_EQ(f.s().pending_inserts.size(), 2u);
  EXPECT_EQ(f.s().pending_inserts.back().label, "课件包");
  f.settle();
}

}  // namespace
}  // namespace cloud_scene::testing
