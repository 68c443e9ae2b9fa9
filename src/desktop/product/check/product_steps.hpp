#pragma once
// The product window's built-in check: 23 steps (0 to 22) that drive the real root against a
// development test service the way a teacher would (connect, sign in, create a course and a
// lesson, open pages and the free board, enter the lesson and be asked, prepare it in the
// library, enter again), the settle test the driver polls after each, and the probes it runs
// after some steps: the home page's and the free board's. Each runs inside one update of the
// window; "window not found" when the window is gone, else the failed check's text.
#include <expected>
#include <string>
#include <string_view>
#include <utility>

#include "desktop/gui/gui.hpp"
#include "desktop/product/product_root.hpp"

namespace product::check {

inline constexpr int kProductUiSteps = 23;
// The check's course, found again by this exact title by every step and probe.
inline constexpr const char* kCheckCourseTitle = "真实课程🌱";
inline constexpr const char* kCheckLessonTitle = "真实课堂界面";
inline constexpr const char* kFreeBoardTitle = "自由白板";
inline constexpr const char* kRenamedMaterial = "改名后的素材";

using Handle = gui::Entity<ProductRoot>;

// Step `step` (0 to 22, in order, each after the previous one settled); any other number is an
// internal error. The root repaints after each step.
std::expected<void, std::string> run_step(gui::App& app, gui::AnyWindowHandle window,
                                          const Handle& root, int step);
// False while a task runs, the library's last fixture step is under way or the class has not
// settled; a failed task is the check's failure ("product UI effect failed: {}").
std::expected<bool, std::string> step_settled(gui::App& app, gui::AnyWindowHandle window,
                                              const Handle& root);

// After step 1: a new teacher's home is empty; after step 7 (any other step): the new lesson
// is next, its course has its card and this week's lessons agree with its date.
std::expected<void, std::string> check_home(gui::App& app, gui::AnyWindowHandle window,
                                            const Handle& root, int step);
// The newest of the recent materials is `name`, of the check's course.
std::expected<bool, std::string> recent_material_shown(gui::App& app, gui::AnyWindowHandle window,
                                                       const Handle& root, std::string_view name);

// The free board: idle and its class settled ("free board: {}" for a failed task).
std::expected<bool, std::string> free_board_settled(gui::App& app, gui::AnyWindowHandle window,
                                                    const Handle& root);
std::expected<bool, std::string> classroom_closed(gui::App& app, gui::AnyWindowHandle window,
                                                  const Handle& root);
// Ends the free board's class (`end`) or leaves it as it is.
std::expected<void, std::string> leave_free_board(gui::App& app, gui::AnyWindowHandle window,
                                                  const Handle& root, bool end);
// The open library's check state as a check's time-out shows it: Some("…") or None.
std::string library_check_state(const ProductRoot& root, const gui::App& app);

// Whether a loaded course, and a loaded lesson, is titled "自由白板".
std::expected<std::pair<bool, bool>, std::string> free_board_listed(gui::App& app,
                                                                    gui::AnyWindowHandle window,
                                                                    const Handle& root);

}  // namespace product::check
