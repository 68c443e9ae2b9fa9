/*
 * Drives and reads the product window's class window from inside window updates, handing a result
 * or an error text back to the calling scenario. Plain predicates judge a root and a window count;
 * overloads of the same name fetch these from the live application and pass them on. The opened
 * and closed steps both need the number of windows there were before the lesson was entered.
 * Own-window mode stays on from entering until its own step ends it.
 */
#include "desktop/product/check/class_window_steps.hpp"

#include <algorithm>

#include "desktop/check_support/waits.hpp"
#include "desktop/product/check/elsewhere_steps.hpp"
#include "desktop/product/check/in_window.hpp"

namespace product::check {

namespace {

using Cx = ProductRoot::Cx;

// Stands for "no answer" in steps that change state; the function below turns it into a void
// result and keeps the error text.
struct Done {};

std::expected<void, std::string> done(std::expected<Done, std::string> answer) {
  if (!answer) return std::unexpected(answer.error());
  return {};
}

// Drawn first, then read with the application's window count.
template <class F>
std::expected<bool, std::string> drawn_then(gui::App& app, gui::AnyWindowHandle window,
                                            const gui::Entity<ProductRoot>& root, F read) {
  // Frame, root and window count belong to one update, so the answer describes a single moment.
  return in_update<bool>(app, window, [&](gui::Window& w, gui::App& a) {
    check_support::force_frame(w, a);
    return read(a.read(root), a.windows().size());
  });
}

}  // namespace

bool lesson_from_elsewhere_listed(const ProductRoot& root) {
  if (!root.data) return false;
  return std::ranges::any_of(root.data->lessons, [](const control::Lesson& lesson) {
    return lesson.title == kElsewhereLessonTitle;
  });
}

std::expected<bool, std::string> lesson_from_elsewhere_listed(
    gui::App& app, gui::AnyWindowHandle window, const gui::Entity<ProductRoot>& root) {
  return in_window<bool>(app, window, root, [](ProductRoot& r, gui::Window&, Cx&) {
    return lesson_from_elsewhere_listed(r);
  });
}

std::expected<void, std::string> enter_lesson_in_own_window(gui::App& app,
                                                            gui::AnyWindowHandle window,
                                                            const gui::Entity<ProductRoot>& root,
                                                            const control::Lesson& lesson) {
  return done(in_window<Done>(app, window, root, [&](ProductRoot& r, gui::Window&, Cx& cx) {
    // Flag first, old class dropped next: enter_lesson then starts with own-window mode on and no
    // class held.
    r.class_in_own_window = true;
    r.classroom.reset();
    r.enter_lesson(lesson, true, false, cx);
    cx.notify();
    return Done{};
  }));
}

bool class_window_opened(const ProductRoot& root, std::size_t windows, std::size_t open_now) {
  // Equality, not "at least": with 1 window before, 2 passes and 3 fails, so a second class window
  // counts as wrong.
  return root.class_window && root.classroom && open_now == windows + 1;
}

std::expected<bool, std::string> class_window_opened(gui::App& app, gui::AnyWindowHandle window,
                                                     const gui::Entity<ProductRoot>& root,
                                                     std::size_t windows) {
  return drawn_then(app, window, root, [windows](const ProductRoot& r, std::size_t open_now) {
    return class_window_opened(r, windows, open_now);
  });
}

std::expected<bool, std::string> home_kept(gui::App& app, gui::AnyWindowHandle window,
                                           const gui::Entity<ProductRoot>& root) {
  return drawn_then(app, window, root,
                    [](const ProductRoot& r, std::size_t) { return r.data.has_value(); });
}

bool class_window_closed(const ProductRoot& root, std::size_t windows, std::size_t open_now) {
  // With 1 window before, a count of 1 is not enough while the root still holds the class or its
  // window.
  return !root.class_window && !root.classroom && open_now == windows;
}

std::expected<bool, std::string> class_window_closed(gui::App& app, gui::AnyWindowHandle window,
                                                     const gui::Entity<ProductRoot>& root,
                                                     std::size_t windows) {
  return drawn_then(app, window, root, [windows](const ProductRoot& r, std::size_t open_now) {
    return class_window_closed(r, windows, open_now);
  });
}

std::expected<void, std::string> end_own_window_mode(gui::App& app, gui::AnyWindowHandle window,
                                                     const gui::Entity<ProductRoot>& root) {
  return done(in_window<Done>(app, window, root, [](ProductRoot& r, gui::Window&, Cx& cx) {
    // Clears the mode alone; a class window still open is not closed here.
    r.class_in_own_window = false;
    cx.notify();
    return Done{};
  }));
}

}  // namespace product::check
