#pragma once
#include <expected>
#include <string>

namespace control::pdf_view {

// The numbers of a PDF reading anchor (the page id is not checked here).
struct AnchorNumbers {
  double point_x = 0;
  double point_y = 0;
  double viewport_x = 0;
  double viewport_y = 0;
  double zoom = 0;
};

// All finite; point within 0 to 1, viewport within -128 to 129, zoom within 0.5 to 8 (inclusive);
// otherwise "PDF 视野锚点超出范围".
std::expected<void, std::string> check_anchor(const AnchorNumbers& anchor);

}  // namespace control::pdf_view
