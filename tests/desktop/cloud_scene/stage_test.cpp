// The lesson stage of the shared board view: nothing before the first refresh, the local copy
// changed at once, and the answer rules that keep only the answer for the stage still shown.
#include <gtest/gtest.h>

#include "core/control/local_deadline.hpp"
#include "scene_fixture.hpp"

namespace cloud_scene::testing {
namespace {

using model::preparation::LessonStage;
using model::service::ClassStage;

ClassStage answer(LessonStage stage, std::string started, std::string now) {
  ClassStage s;
  s.stage = stage;
  s.started_at = std::move(started);
  s.server_now = std::move(now);
  return s;
}

TEST(LocalDeadline, TheServicesElapsedTimeBeforeNowOrNow) {
  base::ManualClock clock{0, 1'000'000};
  struct Case {
    std::string earlier, later;
    std::int64_t expected;
  };
  for (const Case& c :
       {Case{"2026-12-21T10:05:00Z", "2026-12-21T10:06:30Z", 1'000'000 - 90'000},
        Case{"2026-12-21T10:05:00Z", "2026-12-21T10:05:00Z", 1'000'000},
        Case{"2026-12-21T10:07:00Z", "2026-12-21T10:06:30Z", 1'000'000},
        Case{"2026-12-21T10:05:00Z", "soon", 1'000'000},
        Case{"", "2026-12-21T10:06:30Z", 1'000'000},
        Case{"2026-12-21T18:05:00+08:00", "2026-12-21T10:05:01Z", 1'000'000 - 1000}})
    EXPECT_EQ(control::local_deadline(c.earlier, c.later, clock), c.expected)
        << c.earlier << " " << c.later;
  base::ManualClock early{0, 10};
  EXPECT_EQ(control::local_deadline("1970-01-01T00:00:00Z", "9999-01-01T00:00:00Z", early),
            10 - 253370764800000);
}

TEST(Stages, NothingIsFollowedOrSentBeforeTheFirstRefresh) {
  SceneFixture f;
  f.apply(handle(), true, student(), snapshot("1", Json::array()));
  f.with_scene([](CloudScene& s, CloudScene::Cx& cx) { s.set_stage(LessonStage::review, cx); });
  f.settle();
  EXPECT_FALSE(f.s().lesson.stage_tracking);
  EXPECT_FALSE(f.s().lesson.stage_since.has_value());
  EXPECT_EQ(f.s().lesson.stage, LessonStage::teach);
  EXPECT_EQ(f.s().lesson.stage_error, "");  // a request would have failed here, with no service
}

TEST(Stages, APickChangesTheCopyAtOnceAndTheCurrentStageSendsNothing) {
  SceneFixture f;
  f.with_scene([](CloudScene& s, CloudScene::Cx& cx) {
    s.refresh_stage(cx);  // no room yet: followed, nothing asked
    s.lesson.stage_read(answer(LessonStage::teach, "2026-12-21T10:05:00Z", "2026-12-21T10:06:30Z"),
                        s.lesson.stage_read_asked(), *s.time);
  });
  EXPECT_TRUE(f.s().lesson.stage_tracking);
  EXPECT_EQ(f.s().lesson.stage_since, f.clock.steady_ms() - 90'000);
  f.apply(handle(), true, student(), snapshot("1", Json::array()));
  f.with_scene([](CloudScene& s, CloudScene::Cx& cx) { s.set_stage(LessonStage::teach, cx); });
  f.settle();
  EXPECT_EQ(f.s().lesson.stage_error, "");  // the current stage: no request
  f.clock.advance_ms(5000);
  f.with_scene([](CloudScene& s, CloudScene::Cx& cx) { s.set_stage(LessonStage::wrapup, cx); });
  EXPECT_EQ(f.s().lesson.stage, LessonStage::wrapup);
  EXPECT_EQ(f.s().lesson.stage_since, f.clock.steady_ms());
  f.settle();  // sent to an address that does not answer: the refusal shows and a read follows
  EXPECT_FALSE(f.s().lesson.stage_error.empty());
}

TEST(Stages, OnlyTheAnswerForTheStageStillShownMovesIt) {
  SceneFixture f;
  const std::int64_t now = f.clock.steady_ms();
  f.with_scene([&](CloudScene& s, CloudScene::Cx& cx) {
    // An answer while no stage is known is dropped.
    s.lesson.stage_changed(
        answer(LessonStage::review, "2026-12-21T10:05:00Z", "2026-12-21T10:06:30Z"), *s.time,
        *s.lesson_requests(cx));
    EXPECT_FALSE(s.lesson.stage_since.has_value());
    // Review picked, then teach before review's answer: review's answer goes, teach's counts.
    s.lesson.stage = LessonStage::teach;
    s.lesson.stage_since = now;
    s.lesson.stage_error = "上次失败";
    s.lesson.stage_changed(
        answer(LessonStage::review, "2026-12-21T10:05:00Z", "2026-12-21T10:06:30Z"), *s.time,
        *s.lesson_requests(cx));
    EXPECT_EQ(s.lesson.stage, LessonStage::teach);
    EXPECT_EQ(s.lesson.stage_since, now);
    EXPECT_EQ(s.lesson.stage_error, "上次失败");
    s.lesson.stage_changed(
        answer(LessonStage::teach, "2026-12-21T10:06:00Z", "2026-12-21T10:06:30Z"), *s.time,
        *s.lesson_requests(cx));
    EXPECT_EQ(s.lesson.stage_since, now - 30'000);
    EXPECT_EQ(s.lesson.stage_error, "");
    // A reading failure keeps the stage; an unreadable service time puts the start at now.
    s.lesson.stage_read(std::unexpected(std::string("网络错误")), s.lesson.stage_read_asked(),
                        *s.time);
    EXPECT_EQ(s.lesson.stage, LessonStage::teach);
    EXPECT_EQ(s.lesson.stage_error, "网络错误");
    s.lesson.stage_read(answer(LessonStage::wrapup, "2026-12-21T10:06:00Z", "later"),
                        s.lesson.stage_read_asked(), *s.time);
    EXPECT_EQ(s.lesson.stage, LessonStage::wrapup);
    EXPECT_EQ(s.lesson.stage_since, now);
    EXPECT_EQ(s.lesson.stage_error, "");
    // A refused change keeps its text until the read it starts answers.
    s.lesson.stage_changed(std::unexpected(std::string("只有老师可以切换课堂阶段")), *s.time,
                           *s.lesson_requests(cx));
    EXPECT_EQ(s.lesson.stage_error, "只有老师可以切换课堂阶段");
    EXPECT_TRUE(s.lesson.stage_tracking);
  });
}

// A read asked before a change of this view's, or while one was unanswered, may hold the stage
// before it: it is dropped, before the change's answer and after it; a read asked once the change
// was answered holds.
TEST(Stages, AReadThatMayHaveCrossedAChangeLeavesTheChosenStage) {
  SceneFixture f;
  f.apply(handle(), true, student(), snapshot("1", Json::array()));
  f.with_scene([](CloudScene& s, CloudScene::Cx& cx) {
    const auto warmup = [] {
      return answer(LessonStage::warmup, "2026-12-21T10:05:00Z", "2026-12-21T10:06:30Z");
    };
    s.refresh_stage(cx);
    const StageReadAsked before = s.lesson.stage_read_asked();
    s.set_stage(LessonStage::review, cx);
    const StageReadAsked during = s.lesson.stage_read_asked();
    for (const StageReadAsked asked : {before, during}) {
      s.lesson.stage_read(warmup(), asked, *s.time);
      EXPECT_EQ(s.lesson.stage, LessonStage::review) << asked.during_change;
    }
    s.lesson.stage_changed(
        answer(LessonStage::review, "2026-12-21T10:06:00Z", "2026-12-21T10:06:30Z"), *s.time,
        *s.lesson_requests(cx));
    for (const StageReadAsked asked : {before, during}) {
      s.lesson.stage_read(warmup(), asked, *s.time);
      EXPECT_EQ(s.lesson.stage, LessonStage::review) << asked.during_change;
    }
    s.lesson.stage_read(warmup(), s.lesson.stage_read_asked(), *s.time);
    EXPECT_EQ(s.lesson.stage, LessonStage::warmup);
  });
}

}  // namespace
}  // namespace cloud_scene::testing
