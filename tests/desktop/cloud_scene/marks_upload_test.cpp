// The literacy marks upload of the shared board view: nothing without a class, one upload at a
// time with a start meanwhile served at once, refused marks reported, a retry 20 s later while
// marks wait.
#include <gtest/gtest.h>

#include "core/control/temp_folder.hpp"  // tests/core/control
#include "core/literacy/marks.hpp"
#include "core/literacy/marks_file.hpp"
#include "scene_fixture.hpp"

namespace cloud_scene::testing {
namespace {

model::service::Pending entry(std::uint32_t seq, std::string tenant) {
  model::service::Pending p;
  p.tenant = std::move(tenant);
  p.student = "u9";
  p.started_at = 1'700'000'000'000;
  p.mark = model::service::Mark{{}, seq, "山", true, 1200, 1, false, p.started_at + seq};
  return p;
}

struct MarksFixture : SceneFixture {
  MarksFixture() {
    with_scene([&](CloudScene& s, CloudScene::Cx&) {
      s.marks.file = folder.path() / "literacy-marks.json";
    });
  }
  TempFolder folder;
};

TEST(MarksUpload, WithoutAClassNothingStartsNotEvenTheFlag) {
  MarksFixture f;
  f.with_scene([](CloudScene& s, CloudScene::Cx& cx) { s.start_marks_upload(cx); });
  EXPECT_FALSE(f.s().marks.in_flight);
  EXPECT_FALSE(f.s().marks.again);
}

TEST(MarksUpload, RefusedMarksAreReportedAndWaitingOnesAsked) {
  MarksFixture f;
  f.with_scene([](CloudScene& s, CloudScene::Cx& cx) {
    s.marks.in_flight = true;
    EXPECT_EQ(s.finish_marks_upload({std::nullopt, 4, 3, 0}, cx), (std::pair{false, false}));
    EXPECT_EQ(s.marks.notice, "3 条识字记录服务器不收，已放弃");
    EXPECT_EQ(s.marks.uploaded, 4u);
    EXPECT_FALSE(s.marks.in_flight);
    s.marks.again = true;
    EXPECT_EQ(s.finish_marks_upload({std::string("网络错误"), 1, 0, 2}, cx),
              (std::pair{true, true}));
    EXPECT_EQ(s.marks.notice, "3 条识字记录服务器不收，已放弃");  // kept: nothing refused now
    EXPECT_EQ(s.marks.uploaded, 5u);
    EXPECT_EQ(s.marks.pending, 2u);
    EXPECT_FALSE(s.marks.again);
  });
}

TEST(MarksUpload, TwoStartsWhileOneRunsGiveOneMoreUploadAtOnce) {
  MarksFixture f;
  f.apply(handle(), true, student(), snapshot("1", Json::array()));
  int finished = 0;
  auto counting = f.app.observe_raw(f.scene_entity.id(), f.heard.id(), [&](gui::App&) {
    ++finished;
    return true;
  });
  f.with_scene([](CloudScene& s, CloudScene::Cx& cx) {
    s.start_marks_upload(cx);
    s.start_marks_upload(cx);
    s.start_marks_upload(cx);
    EXPECT_TRUE(s.marks.again);
  });
  finished = 0;
  f.settle();
  EXPECT_EQ(finished, 2);  // the running upload and the one asked for meanwhile
  EXPECT_FALSE(f.s().marks.in_flight);
  f.app.advance_clock(std::chrono::seconds(30));
  EXPECT_FALSE(f.s().marks.in_flight);  // nothing waits: no retry
}

TEST(MarksUpload, MarksLeftWaitingAreTriedAgainTwentySecondsLater) {
  MarksFixture f;
  const literacy::MarksFile file(f.folder.path() / "literacy-marks.json");
  ASSERT_TRUE(literacy::record_mark(file, entry(1, id_text(901))));
  ASSERT_TRUE(literacy::record_mark(file, entry(2, id_text(901))));
  ASSERT_TRUE(literacy::record_mark(file, entry(1, "another")));
  f.apply(handle(), true, student(), snapshot("1", Json::array()));
  f.with_scene([](CloudScene& s, CloudScene::Cx& cx) { s.start_marks_upload(cx); });
  f.settle();  // no service answers here: both of this class's marks wait
  EXPECT_EQ(f.s().marks.pending, 2u);
  EXPECT_FALSE(f.s().marks.in_flight);
  const std::uint64_t started = f.s().marks.uploads_started;
  f.app.advance_clock(std::chrono::milliseconds(19'900));
  EXPECT_FALSE(f.s().marks.in_flight);
  EXPECT_EQ(f.s().marks.uploads_started, started);
  // The retry may already have failed again by the time the clock stops: count the starts.
  f.app.advance_clock(std::chrono::milliseconds(100));
  EXPECT_EQ(f.s().marks.uploads_started, started + 1);
  f.settle();
  EXPECT_EQ(literacy::pending_count(file, id_text(901)), 2u);
}

// Marks an earlier class left in the file go up when the view first has a class: once per view,
// only for the class's own tenant, and only from a state that lists the materials.
TEST(MarksUpload, MarksLeftInTheFileStartTheirUploadOnceTheViewHasAClass) {
  struct Case {
    const char* what;
    std::string tenant;             // of the marks in the file; empty: no file
    std::vector<bool> with_handle;  // the states handed in
    bool materials;
    std::uint64_t uploads;
  };
  const std::vector<Case> cases{
      {"this class's marks", id_text(901), {true, true, true}, true, 1},
      {"another school's marks", "another", {true}, true, 0},
      {"no file", "", {true}, true, 0},
      {"a state without a class first", id_text(901), {false, true}, true, 1},
      {"no class at all", id_text(901), {false, false}, true, 0},
      {"states without a materials list", id_text(901), {true}, false, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    MarksFixture f;
    if (!c.tenant.empty()) {
      ASSERT_TRUE(literacy::record_mark(
          literacy::MarksFile(f.folder.path() / "literacy-marks.json"), entry(1, c.tenant)));
    }
    for (const bool with_handle : c.with_handle) {
      Json snap = c.materials ? snapshot("1", Json::array()) : Json{{"revision", "1"}};
      f.apply(with_handle ? std::optional(handle()) : std::nullopt, true, student(),
              std::move(snap));
      f.settle();
    }
    EXPECT_EQ(f.s().marks.uploads_started, c.uploads);
  }
}

}  // namespace
}  // namespace cloud_scene::testing
