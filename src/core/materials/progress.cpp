/*
 * Turns a set cancel flag into an error carrying kCancelledText, and replaces the progress text
 * under the same mutex that its reader takes, so no half-written text is seen.
 */
#include "core/materials/progress.hpp"

namespace materials {

std::expected<void, std::string> check_cancelled(const CancelFlag& cancel) {
  if (cancel.load()) return std::unexpected(std::string(kCancelledText));
  return {};
}

void report_progress(ProgressText& target, std::string_view text) {
  std::lock_guard lock(target.mutex);
  target.text.assign(text);
}

void store_progress_text(ProgressText& target, std::string text) {
  std::lock_guard lock(target.mutex);
  target.text = std::move(text);
}

}  // namespace materials
