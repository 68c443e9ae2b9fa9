/*
 * Declares the icon bytes that install passes to wexa_tray_create.
 */
#pragma once
#include <array>

namespace tray {
extern const std::array<unsigned char, 124> kIcon18;
extern const std::array<unsigned char, 184> kIcon36;
}  // namespace tray
