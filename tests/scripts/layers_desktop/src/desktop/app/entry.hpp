#pragma once
#include "desktop/gui/gui.hpp"
namespace app {
int main();
}  // namespace app
