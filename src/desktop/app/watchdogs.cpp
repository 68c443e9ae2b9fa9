/*
 * Runs timed coroutines on the app's foreground executor: one ends the process after a fixed
 * delay, the others redraw a window and call a check step until it finishes. The step runners stop
 * quietly once the window can no longer be updated. The way to end the process is passed in, so a
 * caller can replace the real exit.
 */
#include "desktop/app/watchdogs.hpp"

#include <chrono>
#include <cstdio>
#include <cstdlib>

#include "desktop/check_support/failure.hpp"

namespace app {

using namespace std::chrono_literals;

EndProcess end_process() {
  return check_support::end_process();
}

gui::Task<void> smoke_timeout(gui::App& app, EndProcess end) {
  return app.foreground().spawn([&app, end = std::move(end)]() -> gui::Task<void> {
    co_await app.foreground().timer(30s);
    end("SMOKE_TIMEOUT", 2);
  });
}

// Detaching lets the task run on without an owner, whereas a caller of smoke_timeout cancels the
// timer by dropping the task.
void smoke_timeout_watchdog(gui::App& app, EndProcess end) {
  smoke_timeout(app, std::move(end)).detach();
}

gui::Task<void> smoke_steps(gui::App& app, gui::AnyWindowHandle window, SmokeStep step) {
  return app.foreground().spawn([&app, window, step = std::move(step)]() -> gui::Task<void> {
    std::uint8_t index = 0;
    // The bench compares the whole run with the time spent waiting here.
    std::chrono::duration<double, std::milli> waited{0};
    for (;;) {
      const auto before = std::chrono::steady_clock::now();
      co_await app.foreground().timer(32ms);
      // Adds the real time spent, which includes any delay of the timer beyond 32 ms; retried
      // steps count as well.
      waited += std::chrono::steady_clock::now() - before;
      auto done = app.update_window(window, [&](gui::Window& w, gui::App& a) {
        w.refresh();
        w.draw(a);
        return step(w, a, index);
      });
      if (!done) co_return;  // the window or the app is gone
      // The index stays as it is, so the same step runs again after another wait. There is no
      // limit on retries here.
      if (!*done) continue;
      // Step 15 is the last, so a full run has sixteen successful steps.
      if (index == 15) {
        if (const char* file = std::getenv("WEXA_BENCH_SMOKE_WAITS")) {
          if (FILE* out = std::fopen(file, "w")) {
            std::fprintf(out, "%.3f\n", waited.count());
            std::fclose(out);
          }
        }
        co_return;
      }
      ++index;
    }
  });
}

void run_smoke_steps(gui::App& app, gui::AnyWindowHandle window, SmokeStep step) {
  smoke_steps(app, window, std::move(step)).detach();
}

void media_check_driver(gui::App& app, gui::AnyWindowHandle window, MediaCheckStep step,
                        EndProcess end) {
  app.foreground()
      .spawn([&app, window, step = std::move(step), end = std::move(end)]() -> gui::Task<void> {
        const auto started = app.foreground().now();
        for (;;) {
          co_await app.foreground().timer(200ms);
          // The outer result tells whether the window could be updated; the inner one holds the
          // step's error or whether the check is finished.
          auto outcome = app.update_window(window, [&](gui::Window& w, gui::App& a) {
            w.refresh();
            w.draw(a);
            return step(w, a);
          });
          if (!outcome) co_return;
          if (!*outcome) {
            end("MEDIA_CHECK_FAILED: " + outcome->error(), 1);
            co_return;
          }
          if (**outcome) {
            // Quitting on the next turn lets this task end first: a task still waiting when the
            // loop stops is never freed.
            app.foreground().post([&app] { app.quit(); });
            co_return;
          }
          const auto seconds =
              std::chrono::duration_cast<std::chrono::seconds>(app.foreground().now() - started);
          // The cast drops fractions, so 65.9 s still counts as 65 and the timeout comes from 66 s
          // on.
          if (seconds.count() > 65) {
            end("MEDIA_CHECK_TIMEOUT", 2);
            co_return;
          }
        }
      })
      .detach();
}

}  // namespace app
