#pragma once
// The library's one background task at a time and the status line it writes: whether one
// runs, its progress text and cancel flag shared with the upload, and the time tasks took.
#include <chrono>
#include <memory>
#include <string>

#include "desktop/gui/app/app.hpp"
#include "desktop/library/operations.hpp"

namespace library {

struct TaskState {
  bool busy = false;
  std::string status;
  bool status_error = false;
  std::shared_ptr<materials::ProgressText> progress = std::make_shared<materials::ProgressText>();
  std::shared_ptr<materials::CancelFlag> upload_cancel =
      std::make_shared<materials::CancelFlag>(false);
  gui::Task<void> progress_relay;  // held, so the relay still waiting goes with the view
  // The time its tasks took, each from its start to its outcome applied.
  std::chrono::steady_clock::duration task_time{};
  // How an upload waits for the service's processing (tests move a clock of their own).
  Waiting waiting;

  // A refusal before any work: the message as the status line's error.
  void refuse(std::string message);
  // Marks the task as running under `running_text`, its old progress cleared.
  void begin(std::string running_text);
};

}  // namespace library
