#include "desktop/product/class_view.hpp"

#include <exception>

#include "desktop/native/window_handle.hpp"

namespace product {

gui::Entity<ClassView> make_class_view(control::room::RoomClient room, std::string lesson_title,
                                       std::string course_id,
                                       gui::Entity<call_session::MediaSession> media_session,
                                       std::optional<std::string> class_link, gui::App& app) {
  return app.new_entity<ClassView>([&](ClassView::Cx& cx) {
    ClassView view = ClassView::make(std::move(room), std::move(lesson_title), std::move(course_id),
                                     std::move(media_session), cx);
    view.invite_link = std::move(class_link);
    view.invite_link_copied = view.invite_link.has_value();
    return view;
  });
}

std::optional<gui::AnyWindowHandle> open_classroom_window(gui::App& app,
                                                          const gui::Entity<ClassView>& view,
                                                          const std::string& lesson_title) {
  gui::WindowOptions options;
  options.size = {1300, 900};
  options.min_size = gui::Size{1000, 720};
  options.title = lesson_title + " · PeluClass";
  gui::WeakEntity<ClassView> weak = view.downgrade();
  // The view decides: it leaves, or keeps the window while board work is unsaved or a free
  // board asks first. A class left closes its window at once, so that the window never depends
  // on someone else hearing that it was left.
  native::CloseRouter route = [weak](gui::App& a) {
    const auto kept = weak.update(a, [](ClassView& v, ClassView::Cx& cx) {
      v.request_leave(cx);
      return !v.left;
    });
    return kept.value_or(false);
  };
  try {
    return gui::AnyWindowHandle(native::open_window_with_hook<ClassView>(
        app, options, std::move(route), [view](gui::Window&, gui::App&) { return view; }));
  } catch (const std::exception&) {
    return std::nullopt;
  }
}

}  // namespace product
