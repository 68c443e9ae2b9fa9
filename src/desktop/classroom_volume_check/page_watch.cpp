/*
 * Records courseware page events from a board. The entity's subscription passes each event to
 * `hear`, which writes to a record held by shared pointer, so a reader can keep that record
 * itself.
 */
#include "desktop/classroom_volume_check/page_watch.hpp"

#include <variant>

namespace classroom_volume_check {

void hear(PageHeard& heard, const scene::CoursewarePageEvent& event) {
  if (std::holds_alternative<scene::CoursewareConnect>(event.event)) ++heard.connects;
  // A report without data is stored as JSON null, which still differs from no report; an unread
  // older state is overwritten.
  if (const auto* state = std::get_if<scene::web::PageState>(&event.event))
    heard.state = state->data.value_or(base::json::Json());
}

gui::Entity<PageWatch> watch_page_events(gui::App& app, const gui::Entity<scene::Board>& board) {
  return app.new_entity<PageWatch>([&](gui::Context<PageWatch>& cx) {
    PageWatch watch;
    watch.subscription = cx.subscribe<scene::CoursewarePageEvent>(
        board, [](PageWatch& self, const scene::CoursewarePageEvent& e, gui::Context<PageWatch>&) {
          hear(*self.heard, e);
        });
    return watch;
  });
}

}  // namespace classroom_volume_check
