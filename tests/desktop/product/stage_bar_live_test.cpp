// The stage bar check over two room views of one class of the local classroom service: a
// teacher's class that keeps no stages fails at its first look, a student that keeps them fails,
// and a class on 暖场 with its preparation pinned passes once the service has recorded 温故.
#include <chrono>
#include <optional>

#include "desktop/check_support/failure.hpp"
#include "desktop/cloud_scene/cloud_scene.hpp"
#include "desktop/product/check/fixtures.hpp"
#include "desktop/product/check/room_steps.hpp"
#include "desktop/product/check/stage_bar_check.hpp"
#include "room/room_class.hpp"

namespace room::testing {
namespace {

using model::preparation::LessonStage;
using namespace std::chrono_literals;

// The product window stands in as a window of its own: the check draws it and reads the rooms.
struct Beside {
  gui::AnyElement render(gui::Window&, gui::Context<Beside>&) {
    return gui::into_element(gui::div().size_full());
  }
};

class StageBarLive : public RoomClass {
 protected:
  std::vector<std::string> picture_names() const override { return {"一.png"}; }
  void SetUp() override {
    RoomClass::SetUp();
    if (HasFatalFailure()) return;
    gui::WindowOptions o;
    o.size = {200, 100};
    window = app.open_window<Beside>(o, [](gui::Window&, gui::App& a) {
      return a.new_entity<Beside>([](gui::Context<Beside>&) { return Beside{}; });
    });
  }
  template <class F>
  void lesson_of(const Side& side, F change) {
    v(side).live_document.update(app,
                                 [&](cloud_scene::CloudScene& s, cloud_scene::CloudScene::Cx& cx) {
                                   change(s, cx);
                                   cx.notify();
                                 });
  }
  // The check as the runner awaits it, on the manual clock: its failure, if any.
  std::optional<std::string> run() {
    std::optional<std::string> failure;
    bool done = false;
    waits.emplace(app);
    app.foreground()
        .spawn([&]() -> gui::Task<void> {
          try {
            co_await product::check::run_stage_bar_check(
                app, window, *waits, product::check::RoomPair{teacher.view, student.view});
          } catch (const check_support::CheckFailure& f) {
            failure = f.sentence;
          }
          done = true;
        })
        .detach();
    for (int i = 0; i < 3000 && !done; ++i) {
      app.advance_clock(50ms);
      app.run_until_idle(20ms);
    }
    EXPECT_TRUE(done) << "the check never ended";
    return failure;
  }
  // The class on 暖场 with its preparation pinned, as a new class opens.
  void open_on_warmup() {
    ASSERT_TRUE(
        until([&] { return app.read(v(teacher).live_document).lesson.stage_since.has_value(); }));
    lesson_of(teacher, [](cloud_scene::CloudScene& s, cloud_scene::CloudScene::Cx& cx) {
      s.set_stage(LessonStage::warmup, cx);
    });
    ASSERT_TRUE(until([&] {
      return product::check::pinned_preparation(app.read(v(teacher).live_document)).has_value();
    }));
  }

  gui::AnyWindowHandle window;
  std::optional<check_support::Waits> waits;
};

TEST_F(StageBarLive, ATeachersClassWithoutStagesFailsAtItsFirstLook) {
  lesson_of(teacher, [](cloud_scene::CloudScene& s, cloud_scene::CloudScene::Cx&) {
    s.lesson.stage_tracking = false;
  });
  EXPECT_EQ(run(), "the teacher's class keeps no steps");
  EXPECT_EQ(waits->total(), 50ms) << "it should not wait out its 200 looks";
}

TEST_F(StageBarLive, AStudentThatKeepsStagesFails) {
  open_on_warmup();
  lesson_of(student, [](cloud_scene::CloudScene& s, cloud_scene::CloudScene::Cx&) {
    s.lesson.stage_tracking = true;
  });
  EXPECT_EQ(run(), "a student keeps steps");
}

TEST_F(StageBarLive, AClassOnWarmupPassesOnceTheServiceRecordedReview) {
  open_on_warmup();
  EXPECT_EQ(run(), std::nullopt);
  EXPECT_EQ(app.read(v(teacher).live_document).lesson.stage, LessonStage::review);
  EXPECT_EQ(product::check::read_class_stage(v(teacher).room_handle()), LessonStage::review);
  // The class now on 温故 no longer reads as just opened; the first wait's failure shows why.
  const std::string state =
      product::check::stage_bar_state_text(app.read(v(teacher).live_document));
  EXPECT_TRUE(state.starts_with("StageBar { pinned: \"")) << state;
  EXPECT_TRUE(state.ends_with("stage: 1, out_of_date: false }")) << state;
}

}  // namespace
}  // namespace room::testing
