#pragma once
#include <expected>
#include <string>

#include "core/model/pdf_view.hpp"

namespace control::pdf_view {

// A reading position the class may share: every number finite, the point within 0 to 1, the
// viewport within -128 to 129 and the zoom within 0.5 to 8 (bounds included); otherwise
// "PDF 视野锚点超出范围". The page id is not checked here.
std::expected<void, std::string> check_anchor(const model::pdf_view::Anchor& anchor);

}  // namespace control::pdf_view
