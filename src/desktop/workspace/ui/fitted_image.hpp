#pragma once
// A picture drawn as large as its element's box allows, its proportions kept, centred.
#include "desktop/gui/elements/div.hpp"

namespace workspace::ui {

gui::Div fitted_image(gui::Image image);

// A dark box of that size with rounded corners: the picture fitted inside, or the placeholder
// centred while there is none.
gui::Div dark_picture_box(const char* id, float width, float height, const gui::Image& image,
                          gui::Div placeholder);

}  // namespace workspace::ui
