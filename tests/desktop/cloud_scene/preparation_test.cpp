// The lesson preparation in the shared board view: who may load, the one request at a time, the
// automatic pin's choice and its conditions, and a failed load that leaves no loading line.
#include <gtest/gtest.h>

#include "scene_fixture.hpp"

namespace cloud_scene::testing {
namespace {

// Builds a listing entry from the three fields that the cases below vary. The revision is the same
// for each entry, so it cannot decide which one is chosen.
control::materials::Summary summary(std::string id, std::string title, std::string updated) {
  control::materials::Summary s;
  s.id = std::move(id);
  s.title = std::move(title);
  s.revision = "1";
  s.updated_at = std::move(updated);
  return s;
}

TEST(Preparation, TheNewestThatIsNotTheClassImportIsPinnedByItself) {
  struct Case {
    std::vector<control::materials::Summary> list;
    std::optional<std::string> chosen;
  };
  // In the first case the import "i" is newest, on 28 December, but is passed over, so "b" of the
  // 21st beats "a" of the 20th. Alone in the list, the import leaves nothing to pin. 08:00Z and
  // 16:00+08:00 are the same instant, and such a tie goes to the later entry. An unreadable time
  // such as "soon" loses to a readable one, even one from January. With a trailing space the title
  // is no longer the import's, so "i" can be chosen.
  const std::vector<Case> cases{
      {{summary("a", "第 1 课", "2026-12-20T08:00:00Z"),
        summary("i", "课堂导入", "2026-12-28T08:00:00Z"),
        summary("b", "第 2 课", "2026-12-21T08:00:00Z")},
       "b"},
      {{summary("i", "课堂导入", "2026-12-28T08:00:00Z")}, std::nullopt},
      {{summary("a", "第 1 课", "2026-12-21T08:00:00Z"),
        summary("b", "第 2 课", "2026-12-21T16:00:00+08:00")},
       "b"},
      {{summary("a", "第 1 课", "soon"), summary("b", "第 2 课", "2026-01-01T00:00:00Z"),
        summary("c", "第 3 课", "")},
       "b"},
      {{summary("a", "第 1 课", ""), summary("b", "第 2 课", "later")}, "b"},
      {{summary("i", "课堂导入 ", "2026-12-28T08:00:00Z"),
        summary("a", "第 1 课", "2026-12-20T08:00:00Z")},
       "i"},
      {{}, std::nullopt}};
  for (const auto& c : cases) EXPECT_EQ(newest_preparation(c.list), c.chosen);
}

TEST(Preparation, AStudentLoadsNothingAndALoadWaitsForNoPin) {
  SceneFixture f;
  // Both halves pass a student's participant record; the flag before it is what differs, so the
  // flag decides who may load.
  f.apply(handle(), false, student(), snapshot("1", Json::array()));
  f.with_scene([](CloudScene& s, CloudScene::Cx& cx) { s.load_lesson_preparation(cx); });
  EXPECT_FALSE(f.s().lesson.preparation_busy);
  EXPECT_EQ(f.s().status_text, "");

  SceneFixture t;
  t.apply(handle(), true, student(), snapshot("1", Json::array()));
  t.with_scene([](CloudScene& s, CloudScene::Cx& cx) {
    // Set by hand, so that the load and the pin below both meet a request already underway. Each
    // must return before it writes its own status line.
    s.lesson.preparation_busy = true;  // a pin in flight
    s.load_lesson_preparation(cx);
    EXPECT_EQ(s.status_text, "");
    s.pin_preparation_version("x", cx);
    EXPECT_EQ(s.status_text, "");
  });
}

TEST(Preparation, AFailedLoadShowsItsFailureAndNoLoadingLine) {
  SceneFixture f;
  f.apply(handle(), true, student(), snapshot("1", Json::array()));
  f.with_scene([](CloudScene& s, CloudScene::Cx& cx) {
    // The status line and the busy flag are read in the same turn as the call, before the failure
    // can be handled by settle().
    s.load_lesson_preparation(cx);
    EXPECT_EQ(s.status_text, "正在读取本课备课…");
    EXPECT_TRUE(s.lesson.preparation_busy);
  });
  f.settle();  // no service answers here
  EXPECT_FALSE(f.s().lesson.preparation_busy);
  EXPECT_FALSE(f.s().lesson.preparation_error.empty());
  EXPECT_EQ(f.s().status_text, "");
}

TEST(Preparation, TheAutomaticPinWaitsForStagesAndRunsOnce) {
  SceneFixture f;
  f.apply(handle(), true, student(), snapshot("1", Json::array()));
  const control::materials::CourseLibrary library{
      {}, {summary("a", "第 1 课", "2026-12-20T08:00:00Z")}};
  f.with_scene([&](CloudScene& s, CloudScene::Cx& cx) {
    // The library is handed over directly, so the pin's conditions are tested without a load
    // request.
    s.lesson.preparations_loaded(library, s.status_text, *s.lesson_requests(cx));
    EXPECT_EQ(s.status_text, "打开备课后，可拖入或点击插入课件");
    EXPECT_FALSE(s.lesson.auto_pin_done);  // stages not followed yet
    EXPECT_FALSE(s.lesson.preparation_busy);
    s.lesson.stage_tracking = true;
    s.lesson.preparations_loaded(library, s.status_text, *s.lesson_requests(cx));
    EXPECT_TRUE(s.lesson.auto_pin_done);
    EXPECT_TRUE(s.lesson.preparation_busy);
    EXPECT_EQ(s.status_text, "正在固定本次使用的备课版本…");
  });
  f.settle();  // the pin fails without a service; the earlier pin (none) stays
  EXPECT_FALSE(f.s().lesson.preparation_busy);
  EXPECT_FALSE(f.s().lesson.preparation_error.empty());
  EXPECT_TRUE(f.s().lesson.pinned_items.empty());
  // The flag set by the first attempt outlives its failure, so the same list starts no second pin.
  f.with_scene([&](CloudScene& s, CloudScene::Cx& cx) {
    s.lesson.preparations_loaded(library, s.status_text, *s.lesson_requests(cx));
    EXPECT_FALSE(s.lesson.preparation_busy);  // once per scene
  });
}

}  // namespace
}  // namespace cloud_scene::testing
