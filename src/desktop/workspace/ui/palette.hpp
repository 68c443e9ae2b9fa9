#pragma once
// The palette of every screen's controls (24-bit, opaque).
#include <cstdint>

#include "desktop/gui/layout/color.hpp"

namespace workspace::ui {

namespace palette {
inline constexpr std::uint32_t kInk = 0x26374B;         // primary text, headings, icons
inline constexpr std::uint32_t kMuted = 0x718195;       // secondary text, captions
inline constexpr std::uint32_t kAccent = 0x4D7396;      // filled buttons, focus border, links
inline constexpr std::uint32_t kAccentDark = 0x3E5E81;  // hover of filled buttons
inline constexpr std::uint32_t kPale = 0xEAF2F9;        // badges, notices, hover of plain buttons
inline constexpr std::uint32_t kPaleDark = 0xDBE8F4;    // hover of pale pills
inline constexpr std::uint32_t kLine = 0xDDE5EE;        // borders, dividers
inline constexpr std::uint32_t kNoticeBorder = 0xD4E6DD;
inline constexpr std::uint32_t kWhite = 0xFFFFFF;
inline constexpr std::uint32_t kActiveIcon = 0xF2F7FC;  // icon of an active icon button
inline constexpr std::uint32_t kSwitchOff = 0xC5CED9;
inline constexpr std::uint32_t kDarkActive = 0x354C61;  // dark bar: active toggle
inline constexpr std::uint32_t kDarkToggleHover = 0x37434F;
inline constexpr std::uint32_t kDarkIconHover = 0x41494B;
inline constexpr std::uint32_t kDarkText = 0xC5D4E3;  // dark bar: toggle and status text
inline constexpr std::uint32_t kDarkIcon = 0xAFBFD0;  // dark bar: icons
inline constexpr std::uint32_t kDarkDivider = 0x485052;
inline constexpr std::uint32_t kDarkTitle = 0xE6EEF6;
inline constexpr std::uint32_t kDarkDetail = 0x8FA0B1;
inline constexpr std::uint32_t kHintBackground = 0x1B2633;
inline constexpr std::uint32_t kLevelTrack = 0x56616B;
inline constexpr std::uint32_t kLevelFill = 0x9FC1E0;
inline constexpr std::uint32_t kLevelKnob = 0xF1F5F9;
inline constexpr std::uint32_t kStateProblem = 0xE0ABA6;
inline constexpr std::uint32_t kStateGood = 0x8FD0A8;
inline constexpr std::uint32_t kStateNone = 0x6B7884;
}  // namespace palette

inline constexpr gui::Color color(std::uint32_t rgb) {
  return gui::rgb(rgb);
}

// Font weight of "semibold" text.
inline constexpr int kSemibold = 600;

}  // namespace workspace::ui
