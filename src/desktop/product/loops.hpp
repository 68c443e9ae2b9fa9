#pragma once
// The work the product window runs for itself, outside the task gate: the recent materials, the
// 20-second account refresh and the 2-second upload check with its uploads 15 s after start and
// every ten minutes after. Each result reaches the root through a weak handle and is dropped
// once the root is gone.
#include <chrono>
#include <optional>
#include <string>
#include <vector>

#include "desktop/product/product_root.hpp"

namespace product {

inline constexpr auto kAccountRefreshInterval = std::chrono::seconds(20);
inline constexpr auto kUploadCheckInterval = std::chrono::seconds(2);
inline constexpr auto kFirstUploadDelay = std::chrono::seconds(15);
inline constexpr auto kUploadInterval = std::chrono::seconds(600);

struct AccountRefreshInput {
  control::ControlClient client;
  std::string user_id;
  std::optional<std::string> studio;
  std::uint64_t generation = 0;
  std::optional<InvitationWatch> invitation;  // a sent invitation whose student has not come
};

// One pass's decision: a reconnect (signed out with both sign-in inputs empty, when the root
// connects at start), nothing (busy, a class filling the window, nobody signed in), or the
// copies for a refresh.
std::optional<AccountRefreshInput> read_account_refresh_input(ProductRoot& root,
                                                              bool start_up_retry,
                                                              ProductRoot::Cx& cx);

struct UploadInput {
  std::optional<control::ControlClient> client;
  std::optional<std::string> studio;  // only with a signed-in user
  std::string device_id;
};
UploadInput read_upload_input(const ProductRoot& root);

void start_recent_materials_task(ProductRoot::Cx& cx, control::ControlClient client,
                                 std::string studio, std::vector<std::string> courses,
                                 std::uint64_t generation);

gui::Task<void> account_refresh_loop(gui::WeakEntity<ProductRoot> root, gui::App& app,
                                     bool start_up_retry);
gui::Task<void> upload_loop(gui::WeakEntity<ProductRoot> root, gui::App& app);

}  // namespace product
