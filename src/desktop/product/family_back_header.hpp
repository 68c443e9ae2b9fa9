#pragma once
// The back link at the top of the family pages, leading to the student's lessons.
#include "desktop/product/product_root.hpp"

namespace product::family {

// "family-back", "‹ {section 0's title}" (default "课程"): unless busy (then dimmed and inert) it
// clears the selected lesson, shows the lessons and reloads the own study data.
gui::Div back_header(ProductRoot& root, ProductRoot::Cx& cx);

}  // namespace product::family
