/*
 * Both methods overwrite the status line; a refusal marks it an error and leaves busy untouched, a
 * start clears the error mark.
 */
#include "desktop/library/task_state.hpp"

namespace library {

void TaskState::refuse(std::string message) {
  status = std::move(message);
  status_error = true;
}

void TaskState::begin(std::string running_text) {
  busy = true;
  status = std::move(running_text);
  status_error = false;
  materials::store_progress_text(*progress, "");
}

}  // namespace library
