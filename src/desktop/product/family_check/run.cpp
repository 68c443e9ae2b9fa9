/*
 * Starts the family check on a window and runs its steps one after another on the foreground
 * executor. The opener for web addresses is replaced before the check starts, so it is in place
 * when the first step runs. One harness and one set of steps serve the whole run, and later steps
 * read what earlier ones stored in it.
 */
#include <memory>
#include <string>
#include <vector>

#include "desktop/product/family_check/family_check.hpp"
#include "desktop/product/family_check/steps.hpp"

namespace product::family_check {

gui::Task<void> Steps::all() {
  auto& executor = h_.app().foreground();
  using Step = gui::Task<void> (Steps::*)();
  // The order is part of the check: profile fills the summary that replay_parts, homework and
  // teacher read, and replay_parts makes the choice that one_course uses. Each step is awaited
  // before the next is spawned.
  for (const Step step :
       {&Steps::student_sign_in, &Steps::student_menu, &Steps::profile, &Steps::lessons,
        &Steps::replay_parts, &Steps::one_course, &Steps::schedule, &Steps::homework,
        &Steps::record, &Steps::personal, &Steps::website, &Steps::narrow, &Steps::empty_states,
        &Steps::menu_watch, &Steps::teacher})
    co_await executor.spawn([this, step] { return (this->*step)(); });
}

void run(gui::App& app, gui::AnyWindowHandle window, gui::Entity<ProductRoot> root) {
  // A web link the check's menu watch selects must not reach the system's browser while
  // nobody watches the screen: the address is kept and nothing is opened.
  auto handed = std::make_shared<std::vector<std::string>>();
  app.update(root, [&](ProductRoot& r, ProductRoot::Cx&) {
    r.openers.address = [handed](const std::string& address) -> OpenResult {
      handed->push_back(address);
      return {};
    };
  });
  check_support::start_check(app, check_support::end_process(),
                             [&app, window, root = std::move(root),
                              handed](check_support::Waits& waits) -> gui::Task<void> {
                               // Both objects live in this coroutine's frame, and awaiting the
                               // spawned task keeps them alive while it refers to them.
                               Harness harness(app, window, root, waits);
                               Steps steps(harness);
                               co_await app.foreground().spawn([&] { return steps.all(); });
                             });
}

}  // namespace product::family_check
