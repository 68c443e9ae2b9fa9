#pragma once
// The two buttons of a homework entry on the family homework page that open the homework's
// study page on the website inside the window.
#include <string>

#include "desktop/gui/gui.hpp"

namespace product {
class ProductRoot;
}

namespace product::family_study {

// "family-homework-see" (outlined, 13 px label) for work handed in, else "family-homework-open"
// (filled, 14 px label); dimmed and inert while busy, otherwise they open the homework's page.
gui::Div homework_page_button(const ProductRoot& root, bool handed_in, std::string label,
                              std::string homework_id, gui::Context<ProductRoot>& cx);

}  // namespace product::family_study
