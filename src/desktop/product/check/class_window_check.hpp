#pragma once
// The product check's last scenario and its end: the check lesson entered from the product window
// opens in a window of its own, once, while the product window keeps its home page; leaving it
// closes that window and lets its room view go. Then the diagnostics go up, the whole run must
// have logged no error, and the summary line ends it.
#include <string_view>

#include "desktop/check_support/waits.hpp"
#include "desktop/gui/gui.hpp"
#include "desktop/product/product_root.hpp"

namespace product::check {

inline constexpr std::string_view kClassWindowLine =
    "CLASS_WINDOW_OK own_window=true one_at_a_time=true home_kept=true leave_closes=true "
    "released=true";
inline constexpr std::string_view kDiagnosticsLine = "DIAGNOSTICS_UPLOADED";
inline constexpr std::string_view kProductSmokeLine =
    "PRODUCT_UI_SMOKE_OK actual_service=true actual_render=true chinese_ime=true "
    "create_course=true routes=20 classroom=true material_upload=true preparation=true "
    "image_preview=true";
inline constexpr std::string_view kUploadRefused =
    "the service did not take the diagnostics upload";

gui::Task<void> run_class_window_check(gui::App& app, gui::AnyWindowHandle window,
                                       gui::Entity<ProductRoot> root, check_support::Waits& waits);
// The upload, the error count and the summary line; the run's body ends after it.
gui::Task<void> finish_product_check(gui::App& app, gui::AnyWindowHandle window,
                                     gui::Entity<ProductRoot> root, check_support::Waits& waits);

}  // namespace product::check
