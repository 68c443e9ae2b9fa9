#pragma once
// The updater: one silent check at start, manual checks from the menu, a busy flag while a
// class is open, and the self-test against a local feed. On this platform no downloaded code is
// ever run: a verified update is only announced, and the user installs it with the system's
// package tools.
#include <chrono>
#include <functional>
#include <string>
#include <string_view>

#include "core/base/clock.hpp"

namespace native {

inline constexpr const char* kBusyNotice = "请先离开教室或白板，再更新应用。";
inline constexpr const char* kUpdateTitle = "佩露中文";

// How the updater talks to the user; replaceable so that tests can watch it.
struct UpdateUi {
  // A message box with an OK button; modal ones block until closed.
  std::function<void(const std::string& title, const std::string& text, bool modal)> notice;
};
// An empty one restores the message boxes.
void set_update_ui(UpdateUi ui);

// The product's feed: the classroom service's origin (https, or http on 127.0.0.1) and
// "/updates/windows/x64/appcast.xml".
std::string product_feed_address();

// Outcome codes: 0 a verified update was offered, 10 the check failed (feed, download or
// signature), 2 the feed address or key was refused, nothing newer was offered, or no result
// came within the limit on the clock.
int update_self_test(const std::string& feed, const std::string& public_key,
                     const base::Clock& clock,
                     std::chrono::milliseconds limit = std::chrono::milliseconds(45'000));

// The set-up of `wexa_update_start` with this key (the build's key there) and its silent check;
// false, and not started, when the key is refused.
bool start_updater(std::string_view public_key);
bool update_started();

}  // namespace native
