#pragma once
// A picture drawn as large as its element's box allows, its proportions kept, centred.
#include "desktop/gui/elements/div.hpp"

namespace workspace::ui {

gui::Div fitted_image(gui::Image image);

}  // namespace workspace::ui
