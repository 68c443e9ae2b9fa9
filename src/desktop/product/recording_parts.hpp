#pragma once
#include <optional>
// The recording parts of a lesson on a student's record: one button per part that can play.
#include <vector>

#include "core/model/service/profile.hpp"
#include "desktop/gui/gui.hpp"

namespace product {

class ProductRoot;

// "student-part-{id}", "第 {n} 段 · {start}–{end}" in local "%H:%M", counting only the parts with
// an address; a click opens the recording unless the root is busy (then dimmed and inert).
std::vector<gui::AnyElement> recording_part_rows(
    const std::vector<model::service::Recording>& recordings, bool busy,
    gui::Context<ProductRoot>& cx);

namespace student {

// The held class's parts in a wrapping row while its recordings are unfolded (the root's
// `selected_lesson` is its session); none otherwise.
std::optional<gui::Div> lesson_recordings_panel(const ProductRoot& root,
                                                const model::service::HeldClass& held,
                                                gui::Context<ProductRoot>& cx);

}  // namespace student
}  // namespace product
