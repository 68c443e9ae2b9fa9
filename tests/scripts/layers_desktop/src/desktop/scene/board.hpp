/*
 * Declares an empty struct beneath includes of two desktop headers.
 */
#pragma once
#include "desktop/app/entry.hpp"
#include "desktop/gui/gui.hpp"
namespace scene {
struct Board {};
}  // namespace scene
