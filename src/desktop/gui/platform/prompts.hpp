#pragma once
// Asynchronous prompts: choosing files or folders, and a warning with two answers. Each returns a
// task that completes when the user answers; dropping the task closes the dialog.
#include <array>
#include <optional>
#include <string>
#include <vector>

#include "desktop/gui/app/app.hpp"
#include "desktop/gui/app/task.hpp"

namespace gui::inline platform {

struct PathPromptOptions {
  bool files = true;
  bool directories = false;
  bool multiple = false;
  std::string title;
  std::string accept_label;  // the confirm button's text; empty for the platform's own
};

// The chosen paths; none when the prompt was cancelled.
Task<std::optional<std::vector<std::string>>> prompt_for_paths(App& app,
                                                               const PathPromptOptions& options,
                                                               Window* parent = nullptr);

// The index of the answer chosen (0 or 1); closing the dialog gives 1, the second answer.
Task<int> prompt_warning(App& app, Window* parent, const std::string& message,
                         const std::string& detail, const std::array<std::string, 2>& answers);

}  // namespace gui::inline platform
