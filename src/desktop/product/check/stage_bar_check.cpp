/*
 * Checks that a class opens on its first stage and that the teacher's change of stage reaches the
 * service. Run polls the teacher's room until it is ready, sends the switch through the teacher's
 * live document, then reads the stage back through the room handle taken in that same update. The
 * order is fixed: recorded() dereferences the handle that switch_to_review() returns. The result
 * line is written only after all three phases have passed.
 */
#include "desktop/product/check/stage_bar_check.hpp"

#include <fmt/format.h>

#include <chrono>
#include <memory>
#include <optional>
#include <utility>

#include "desktop/check_support/failure.hpp"
#include "desktop/check_support/lines.hpp"
#include "desktop/product/check/fixtures.hpp"
#include "desktop/product/check/in_window.hpp"
#include "desktop/product/check/room_steps.hpp"

namespace product::check {

namespace {

using namespace std::chrono_literals;
using check_support::caught;
using check_support::fail;
using check_support::thrown_again;
using model::preparation::LessonStage;

// With a 50 ms pause before each look, 200 tries give the class at least 10 s to open.
constexpr int kOpenTries = 200;
constexpr unsigned kNoStage = 255;

using check_support::ok;

const cloud_scene::CloudScene& board_of(const gui::App& app, const gui::Entity<ClassView>& room) {
  return app.read(app.read(room).live_document);
}

struct Run {
  gui::App& app;
  gui::AnyWindowHandle window;
  check_support::Waits& waits;
  RoomPair pair;
  std::optional<control::room::RoomHandle> handle;  // the teacher's, once the switch was sent

  gui::Task<void> opened_on_warmup() {
    for (int i = 0; i < kOpenTries; ++i) {
      co_await waits.pause(50ms);
      if (ok(teacher_stages_ready(app, window, pair.teacher))) co_return;
    }
    fail(fmt::format("the class did not open in 暖场 with the latest preparation: {}",
                     stage_bar_state_text(board_of(app, pair.teacher))));
  }

  // The switch goes through the teacher's board; its handle reads the service's stage back.
  control::room::RoomHandle switch_to_review() {
    return ok(in_update<control::room::RoomHandle>(app, window, [&](gui::Window&, gui::App& a) {
      check_support::require(!board_of(a, pair.student).lesson.stage_tracking,
                             "a student keeps steps");
      a.update(a.read(pair.teacher).live_document,
               [](cloud_scene::CloudScene& s, cloud_scene::CloudScene::Cx& cx) {
                 s.set_stage(LessonStage::review, cx);
               });
      return a.read(pair.teacher).room_handle();
    }));
  }

  gui::Task<void> recorded() {
    // Starts on a stage other than the awaited one, so only a read from the service can end the
    // loop early.
    LessonStage read = LessonStage::teach;
    for (int i = 0; i < kStageReadTries; ++i) {
      co_await waits.pause(100ms);
      // The job is made before it is awaited: a capturing temporary inside the awaited
      // expression is not safe with this compiler.
      auto job = app.background().spawn(
          [copy = *handle] { return caught([&] { return read_class_stage(copy); }); });
      // The job works on its own copy of the handle and brings a failure back as a value, which is
      // raised here on the foreground side.
      read = thrown_again(co_await job);
      if (read == LessonStage::review) co_return;
    }
    // Reached only when no read gave review, so the comparison fails with the last stage read.
    check_support::require_equal(model::preparation::word(read),
                                 model::preparation::word(LessonStage::review),
                                 "the switch to 温故 was not recorded");
  }

  gui::Task<void> body() {
    co_await app.foreground().spawn([this] { return opened_on_warmup(); });
    handle = switch_to_review();
    co_await app.foreground().spawn([this] { return recorded(); });
    check_support::write_line(kStageBarLine, check_support::Stream::standard_output);
    waits.mark(kStageBarLine);
  }
};

}  // namespace

std::string stage_bar_state_text(const cloud_scene::CloudScene& board) {
  const auto& lesson = board.lesson;
  // Without stage_since the stage field is ignored: an idle board with nothing pinned and no stage
  // reads StageBar { pinned: "", stage: 255, out_of_date: false }.
  const unsigned stage = lesson.stage_since ? static_cast<unsigned>(lesson.stage) : kNoStage;
  return fmt::format("StageBar {{ pinned: \"{}\", stage: {}, out_of_date: {} }}",
                     pinned_preparation(board).value_or(std::string()), stage,
                     lesson.preparation_busy);
}

gui::Task<void> run_stage_bar_check(gui::App& app, gui::AnyWindowHandle window,
                                    check_support::Waits& waits, RoomPair pair) {
  // The started callable shares ownership of the Run, because body() works through this across its
  // suspensions; app and waits are only referenced and must outlive the task.
  auto run = std::make_shared<Run>(Run{app, window, waits, std::move(pair)});
  return app.foreground().spawn([run] { return run->body(); });
}

}  // namespace product::check
