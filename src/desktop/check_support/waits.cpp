/*
 * Runs a check's body as a foreground task and keeps account of the time it spends pausing.
 * start_check owns the Waits that the body receives; run_steps and other polling loops pause
 * through it, and write_result marks each result line with the time so far. At the end a failure
 * goes to the ending function, while a success writes the report and quits the app.
 */
#include "desktop/check_support/waits.hpp"

#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string_view>

#include "desktop/check_support/failure.hpp"
#include "desktop/check_support/lines.hpp"

namespace check_support {

bool limit_reached(gui::TimePoint start, gui::TimePoint now, std::chrono::seconds limit) {
  // The cast drops fractions: with a limit of 5 s, 4.999 s is not yet reached and 5.000 s is.
  return std::chrono::duration_cast<std::chrono::seconds>(now - start) >= limit;
}

gui::Task<void> Waits::pause(gui::Duration duration) {
  return app_->foreground().spawn([this, duration]() -> gui::Task<void> {
    const gui::TimePoint before = app_->foreground().now();
    co_await app_->foreground().timer(duration);
    // Adds the time that really passed, which can be longer than the duration asked for.
    total_ += app_->foreground().now() - before;
  });
}

void Waits::mark(std::string_view line) {
  marks_.push_back({total_, app_->foreground().now() - started_, std::string(line)});
}

void Waits::report() const {
  const char* file = std::getenv("WEXA_BENCH_SMOKE_WAITS");
  if (!file || !*file) return;
  if (FILE* out = std::fopen(file, "w")) {
    using Ms = std::chrono::duration<double, std::milli>;
    // The first line holds the totals in milliseconds, waited then run; each mark follows with its
    // own pair.
    std::fprintf(out, "%.3f %.3f\n", Ms(total_).count(),
                 Ms(app_->foreground().now() - started_).count());
    for (const Mark& m : marks_)
      std::fprintf(out, "%.3f %.3f %s\n", Ms(m.waited).count(), Ms(m.run).count(), m.line.c_str());
    std::fclose(out);
  }
}

void start_check(gui::App& app, std::function<void(std::string_view, int)> end, CheckBody body) {
  app.foreground()
      .spawn([&app, end = std::move(end), body = std::move(body)]() -> gui::Task<void> {
        Waits waits(app);
        std::optional<std::string> failure;
        try {
          // Awaited inside the try, so what the body's task throws arrives here as a CheckFailure.
          co_await app.foreground().spawn([&] { return body(waits); });
        } catch (CheckFailure& f) {
          failure = std::move(f.sentence);
        }
        // Handled after the catch block, once the body has unwound, because the ending may stop
        // the process at once.
        if (failure) {
          end(*failure, 1);
          co_return;
        }
        waits.report();
        // On the next turn, so that this task has ended when the loop stops.
        app.foreground().post([&app] { app.quit(); });
      })
      .detach();
}

void force_frame(gui::Window& window, gui::App& app) {
  window.refresh();
  window.draw(app);
}

gui::Task<void> run_steps(gui::App& app, gui::AnyWindowHandle window, Waits& waits, StepLoop loop,
                          Step step) {
  return app.foreground().spawn(
      [&app, window, &waits, loop = std::move(loop), step = std::move(step)]() -> gui::Task<void> {
        const gui::TimePoint start = app.foreground().now();
        for (;;) {
          // Tested before each pause, so a step can still run slightly after the limit.
          if (limit_reached(start, app.foreground().now(), loop.limit)) fail(loop.timeout());
          co_await waits.pause(loop.interval);
          // The result has two layers: the outer error means the window could not be updated, the
          // inner one carries the step's own failure out of the update.
          auto outcome = app.update_window(window, [&](gui::Window& w, gui::App& a) {
            return caught([&] {
              force_frame(w, a);
              return step(w, a);
            });
          });
          if (!outcome) fail(outcome.error());
          // A step that returns true ends the loop; false asks for another round.
          if (thrown_again(std::move(*outcome))) co_return;
        }
      });
}

void write_result(std::string_view line, Waits& waits) {
  write_line(line, Stream::standard_output);
  waits.mark(line);
}

}  // namespace check_support
