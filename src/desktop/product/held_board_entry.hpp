#pragma once
// A held lesson's way to its board: "看板书" on its row of either course page, opening the
// ended class's board read-only in a window of its own.
#include <optional>
#include <string>

#include "core/model/service/profile.hpp"
#include "desktop/product/product_root.hpp"

namespace product {

// "看板书" under `id`, inert while the root is busy.
gui::Div held_board_button(const ProductRoot& root, std::string id, std::string lesson_id,
                           std::string title, ProductRoot::Cx& cx);

// A student's held-class row's trailing controls: "看板书" beside the recording button, or
// beside "无录像" when none plays.
gui::AnyElement with_held_board_button(ProductRoot& root, const model::service::HeldClass& held,
                                       std::optional<gui::AnyElement> play, ProductRoot::Cx& cx);

}  // namespace product
