#include "core/control/pdf_view/anchor_limits.hpp"

#include <cmath>

namespace control::pdf_view {
namespace {

bool in(double v, double low, double high) {
  return std::isfinite(v) && v >= low && v <= high;
}

}  // namespace

std::expected<void, std::string> check_anchor(const model::pdf_view::Anchor& a) {
  if (in(a.point.x, 0, 1) && in(a.point.y, 0, 1) && in(a.viewport.x, -128, 129) &&
      in(a.viewport.y, -128, 129) && in(a.zoom, 0.5, 8)) {
    return {};
  }
  return std::unexpected(std::string("PDF 视野锚点超出范围"));
}

}  // namespace control::pdf_view
