#pragma once
// The sign-in screen's self-check: ten states of the real product window's sign-in page, each
// reached by one step that changes the root directly and checks what must hold. No step touches
// the network: every submit in them is refused by the card's own checks.
#include <expected>
#include <string>

#include "desktop/gui/gui.hpp"
#include "desktop/product/product_root.hpp"

namespace product::check {

inline constexpr int kLoginUiSteps = 10;

// Runs step `step` (0 to 9, in order, on a fresh root that has not connected) inside an update
// of the window and the root, then draws the window once. Fails with "window not found" when
// the window is gone, or with the failed check's text.
std::expected<void, std::string> login_ui_step(gui::App& app, gui::AnyWindowHandle window,
                                               const gui::Entity<ProductRoot>& root, int step);

// The texts of the check's fixed values: an 18-character and a 17-character address, the code,
// a 20-byte password (three Chinese characters, an emoji, seven ASCII letters), the challenge.
inline constexpr const char* kTestAddressA = "learner1@pelu.test";
inline constexpr const char* kTestAddressB = "parent1@pelu.test";
inline constexpr const char* kTestCode = "246810";
inline constexpr const char* kTestPassword = "佩露中\U0001F331abcdefg";
inline constexpr const char* kTestChallenge = "abcd";

}  // namespace product::check
