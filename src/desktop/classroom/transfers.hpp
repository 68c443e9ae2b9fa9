#pragma once
// Files travelling to the class: the card over the object a transfer fills, the list of sends at
// the foot of the board, and the progress bar and icon badge they and the camera tiles draw.
#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/scene/types.hpp"
#include "desktop/gui/gui.hpp"

namespace classroom {

class ClassroomView;
struct SendEntry;

// The shared board's transfer in progress: its bytes and the board object it fills.
struct CurrentTransfer {
  std::uint64_t done = 0;
  std::uint64_t total = 0;
  scene::Id object;
  gui::TimePoint started{};
};

inline constexpr std::chrono::milliseconds kTransferCardDelay{300};
inline constexpr float kTransferCardWidth = 240;
inline constexpr float kTransferListWidth = 300;

// A bar filling its container's width, 4 high: the fraction, clamped to 0..1, filled.
gui::Div progress_bar(float fraction);
// An 18 × 18 tinted box holding the named icon at 12 × 12 in the colour.
gui::Div icon_badge(std::string_view icon, std::uint32_t rgb);

// The card's top-left: centred on the object's on-screen centre, 240 wide and 38 above it,
// kept 8 px inside the board's top-left.
gui::Point transfer_card_position(const scene::Rect& frame, float zoom, scene::Vec2 pan);
// "45% · 1.0 MB / 2.2 MB"; 0 % for nothing to send.
std::string transfer_card_line(std::uint64_t done, std::uint64_t total);
// The card waits 0.3 s, so a quick transfer shows none.
bool transfer_card_due(gui::TimePoint started, gui::TimePoint now);

gui::Div transfer_card(const CurrentTransfer& transfer, std::string_view label, bool teacher,
                       gui::Point at);
// One row per send, 300 wide, centred on the board (kept 8 px from its left edge).
gui::Div transfer_list(const std::vector<SendEntry>& sends, float board_width,
                       gui::Context<ClassroomView>& cx);

}  // namespace classroom
