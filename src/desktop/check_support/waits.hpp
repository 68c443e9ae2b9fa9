#pragma once
// Bounded waits of the desktop self-checks on the foreground executor. Every pause, dwell, hold,
// poll and barrier interval goes through `Waits`, which sums what it slept: the bench compares a
// check's run time with that sum.
#include <chrono>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "desktop/check_support/failure.hpp"
#include "desktop/gui/gui.hpp"

namespace check_support {

// True once `limit` whole seconds have passed since `start`.
bool limit_reached(gui::TimePoint start, gui::TimePoint now, std::chrono::seconds limit);

class Waits {
 public:
  explicit Waits(gui::App& app) : app_(&app), started_(app.foreground().now()) {}
  // Sleeps on the executor's timer and counts the time it took (started at once).
  gui::Task<void> pause(gui::Duration duration);
  gui::Duration total() const { return total_; }
  // Notes the sum and the run so far at a result line, so that the bench can measure a stretch
  // of a long check (from one line to another) against its own waits.
  void mark(std::string_view line);
  // The sum and the check's run so far, in milliseconds, into the file that
  // "WEXA_BENCH_SMOKE_WAITS" names (the bench's); then each mark as "<waits> <run> <line>".
  void report() const;

 private:
  struct Mark {
    gui::Duration waited;
    gui::Duration run;
    std::string line;
  };
  gui::App* app_;
  gui::TimePoint started_;
  gui::Duration total_{};
  std::vector<Mark> marks_;
};

// A result line on standard output, marked for the bench.
void write_result(std::string_view line, Waits& waits);

// A check's step loop: before every pause the limit is tested (`timeout` gives its sentence),
// then after the pause one step runs inside an update of the window, after the window was drawn,
// until a step answers done. A step's failure and a window that is gone end the loop by throwing.
struct StepLoop {
  std::chrono::seconds limit;
  gui::Duration interval;
  std::function<std::string()> timeout;
};
using Step = std::function<bool(gui::Window& window, gui::App& app)>;
gui::Task<void> run_steps(gui::App& app, gui::AnyWindowHandle window, Waits& waits, StepLoop loop,
                          Step step);

// A step whose body runs inside an update of the entity too (the board, the view checked).
template <class T, class F>
Step entity_step(gui::Entity<T> entity, F body) {
  return [entity = std::move(entity), body = std::move(body)](gui::Window&, gui::App& app) mutable {
    return thrown_again(entity.update(
        app, [&](T& t, gui::Context<T>& cx) { return caught([&] { return body(t, cx); }); }));
  };
}

// Starts a check as one detached task on the foreground executor. A body that ends quits the
// application (after the bench's wait report); a body that throws `CheckFailure` has let go of
// everything it held (its locals are gone with its frame) before `end` gets the sentence and 1.
using CheckBody = std::function<gui::Task<void>(Waits& waits)>;
void start_check(gui::App& app, std::function<void(std::string_view, int)> end, CheckBody body);

// A frame drawn now, not at the next turn of the event loop.
void force_frame(gui::Window& window, gui::App& app);

}  // namespace check_support
