#pragma once
// The sign-in page's full-colour pictures from the built-in assets, decoded once per size.
#include <string_view>

#include "desktop/gui/gui.hpp"

namespace product::login {

// "peluclass.png" or an SVG illustration at w × h logical px, drawn at twice that for sharp
// output; an empty box when the asset is missing.
gui::AnyElement picture(gui::App& app, std::string_view name, float w, float h);

}  // namespace product::login
