#pragma once
// After the board imported the two test pictures: the import is reported, and the service filed
// every item of the course's "课堂导入" preparation under 温故, the stage the class was in.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "core/model/preparation.hpp"
#include "desktop/check_support/waits.hpp"
#include "desktop/gui/gui.hpp"
#include "desktop/product/product_root.hpp"

namespace product::check {

std::string import_ui_line(std::uint64_t import_counter);
std::string stage_import_line(std::size_t files);
// None when the list is not empty and every item is under review; else the failure, which shows
// the stages found.
std::optional<std::string> imports_outside_review(
    const std::vector<model::preparation::LessonStage>& stages);

// The stages are read with the teacher's own client.
gui::Task<void> run_import_check(gui::App& app, gui::AnyWindowHandle window,
                                 gui::Entity<ProductRoot> root, check_support::Waits& waits,
                                 std::uint64_t import_counter);

}  // namespace product::check
