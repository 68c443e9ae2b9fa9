#pragma once
// The two-process media check ("--classroom-media-smoke"): one process per role joins the
// class as the development identity, shows it in the product window, waits for the peer's
// sound and pictures (the opening stage), runs the selected scenarios in their fixed chain and
// ends with the closing stage's rotation, dismissal or leave and the final line. Its lines go to
// standard output; a failure ends the process with its sentence and status 1.
#include <string>
#include <string_view>
#include <vector>

#include "desktop/check_support/waits.hpp"
#include "desktop/gui/gui.hpp"
#include "desktop/product/class_view.hpp"
#include "desktop/product/product_root.hpp"

namespace product::check {

struct MediaCheckParts {
  gui::AnyWindowHandle window;
  gui::Entity<ClassView> room;
  std::string role;
  bool teacher = false;
};

using ScenarioRun = gui::Task<void> (*)(gui::App& app, check_support::Waits& waits,
                                        const MediaCheckParts& parts);

// A scenario of the chain: its selector, the start of its result line, and its body (none where
// this build does not have it).
struct ChainEntry {
  const char* selector;
  const char* line;
  ScenarioRun run = nullptr;
};
const std::vector<ChainEntry>& scenario_chain();
// The entries whose selector is set (any value), in chain order.
std::vector<ChainEntry> selected_scenarios();

gui::Task<void> opening_stage(gui::App& app, check_support::Waits& waits,
                              const MediaCheckParts& parts);
gui::Task<void> run_scenarios(gui::App& app, check_support::Waits& waits,
                              const MediaCheckParts& parts);
gui::Task<void> closing_stage(gui::App& app, check_support::Waits& waits,
                              const MediaCheckParts& parts);

// The whole check as one task; quits the application when it passed.
void run_classroom_media_check(gui::App& app, gui::AnyWindowHandle window,
                               gui::Entity<ProductRoot> root, check_support::Ending end);

}  // namespace product::check
