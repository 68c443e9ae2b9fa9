#pragma once
// One step of a room check in one update of the room's window: a self-check failure inside
// comes back as its sentence, a window that is gone as "window not found".
#include <expected>
#include <optional>
#include <string>
#include <utility>

#include "desktop/check_support/failure.hpp"
#include "desktop/gui/gui.hpp"

namespace room_checks {

template <class R, class F>
std::expected<R, std::string> window_step(gui::App& app, gui::AnyWindowHandle window, F f) {
  std::optional<R> answer;
  std::optional<std::string> failure;
  const auto found = app.update_window(window, [&](gui::Window& w, gui::App& a) {
    try {
      answer.emplace(f(w, a));
    } catch (const check_support::CheckFailure& failed) {
      failure = failed.sentence;
    }
  });
  if (!found) return std::unexpected(std::string("window not found"));
  if (failure) return std::unexpected(*failure);
  return std::move(*answer);
}

// The step's answer, or the unwrap failure with its error.
template <class R>
R step_answer(std::expected<R, std::string> answer) {
  if (!answer)
    check_support::fail(std::string(check_support::kErrUnwrapped) + ": " + answer.error());
  if constexpr (!std::is_void_v<R>) return std::move(*answer);
}

}  // namespace room_checks
