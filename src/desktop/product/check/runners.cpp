/*
 * Turns start flags into running checks of the product window. Each flag is looked up by itself,
 * so giving both starts both checks. The sign-in check walks its steps in order with a pause after
 * each, and writes its line only when all of them have passed.
 */
#include "desktop/product/check/runners.hpp"

#include <algorithm>
#include <chrono>

#include "desktop/check_support/lines.hpp"
#include "desktop/check_support/waits.hpp"
#include "desktop/product/check/login_ui_step.hpp"
#include "desktop/product/check/product_ui_check.hpp"

namespace product::check {

namespace {

using namespace std::chrono_literals;

constexpr auto kLoginStepPause = 120ms;

// The whole argument must match, so "--login-ui-smoke=1" does not start a check.
bool asked(const std::vector<std::string>& arguments, std::string_view option) {
  return std::ranges::find(arguments, option) != arguments.end();
}

}  // namespace

void run_login_ui_check(gui::App& app, gui::AnyWindowHandle window, gui::Entity<ProductRoot> root,
                        check_support::Ending end) {
  // The body is the coroutine itself: the check's starter keeps it alive for the whole run.
  check_support::start_check(
      app, std::move(end),
      [&app, window, root = std::move(root)](check_support::Waits& waits) -> gui::Task<void> {
        // `app` is captured by reference and must outlive the check; the window and root handles
        // are the lambda's own.
        for (int step = 0; step < kLoginUiSteps; ++step) {
          const auto done = login_ui_step(app, window, root, step);
          // A window closed during the run gets a sentence of its own; other errors are passed on
          // unchanged.
          if (!done && done.error() == "window not found")
            check_support::fail("login smoke window closed");
          if (!done) check_support::fail(done.error());
          co_await waits.pause(kLoginStepPause);
        }
        check_support::write_line(kLoginUiLine, check_support::Stream::standard_output);
      });
}

void start_product_checks(const std::vector<std::string>& arguments, gui::AnyWindowHandle window,
                          const gui::Entity<ProductRoot>& root, gui::App& app,
                          QuickClassCheck quick_class) {
  if (asked(arguments, "--login-ui-smoke")) run_login_ui_check(app, window, root);
  if (asked(arguments, "--product-ui-smoke"))
    run_product_ui_check(app, window, root, std::move(quick_class));
}

}  // namespace product::check
