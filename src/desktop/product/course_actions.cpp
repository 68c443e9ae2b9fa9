// What acts on a whole course from the product window: its page and its materials library.
#include "desktop/library/library_view.hpp"
#include "desktop/product/product_root.hpp"

namespace product {

using Cx = ProductRoot::Cx;

void ProductRoot::open_course(std::string course_id, Cx& cx) {
  // Nothing is loaded: the page works from the lists already held.
  std::string title;
  if (user())
    for (const control::Course& course : courses())
      if (course.id == course_id) {
        title = course.title;
        break;
      }
  const auto title_input = cx.read(courses_page).course_title_input;
  cx.update(title_input, [&](TextInput& t, TextInput::Cx& c) { t.set_text(title, c); });
  courses::change(cx, courses_page, [](courses::CoursesPage& page) {
    page.editing_lesson.reset();
    page.filter_open = false;
  });
  route = ProductRoute{ProductRoute::Page::Course, std::move(course_id)};
  cx.notify();
}

void ProductRoot::open_course_library(const control::Course& course, Cx& cx) {
  if (!client || !user() || !tenant_id()) return;
  // At most one library at a time: the older one, and its running upload, go first.
  library.reset();
  library_entity.reset();
  auto view = cx.new_entity<library::LibraryView>(
      [&, client = *client, studio = *tenant_id()](library::LibraryView::Cx& lcx) mutable {
        return library::LibraryView::make(std::move(client), std::move(studio), course.id,
                                          course.title, lcx);
      });
  library_closed_ = cx.subscribe<library::CloseLibrary>(
      view, [](ProductRoot& r, const library::CloseLibrary&, Cx& c) {
        r.library.reset();
        r.library_entity.reset();
        r.refresh_studio_data(c);
        c.notify();
      });
  library = gui::AnyView(view);
  library_entity = view;
  cx.notify();
}

void ProductRoot::open_course_library(const std::string& course_id, Cx& cx) {
  for (const control::Course& course : courses())
    if (course.id == course_id) return open_course_library(course, cx);
}

}  // namespace product
