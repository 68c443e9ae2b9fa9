/*
 * Sets up and reads the states that the runner's checks need: menus on the courses page, the two
 * rooms of one class, rewards and board contents. The steps that change something do so inside one
 * window update and notify the view they touched, so the next frame shows it. The window holds one
 * classroom at a time, so the steps for the student's and the teacher's room swap the root's
 * `classroom` between them. The last functions only read, turning a room's board into what the
 * minimise and text checks expect.
 */
#include "desktop/product/check/runner_room_steps.hpp"

#include <utility>

#include "desktop/check_support/failure.hpp"
#include "desktop/cloud_scene/cloud_scene.hpp"
#include "desktop/product/check/in_window.hpp"
#include "desktop/scene/embedded/page_quiet.hpp"

namespace product::check {

namespace {

using Cx = ProductRoot::Cx;
struct Done {};

// Drops the placeholder value and keeps the error, so that callers see a plain success or a
// message.
Answer<void> done(Answer<Done> answer) {
  if (!answer) return std::unexpected(answer.error());
  return {};
}

constexpr std::uint64_t kMembersPanelToggle = 101;

// The reference points into the board entity, so use it at once and do not keep it across an
// update.
const scene::Board& board_of(const gui::App& app, const RoomHandle& room) {
  return app.read(app.read(app.read(room).classroom).board);
}

}  // namespace

Answer<void> show_menu_state(gui::App& app, gui::AnyWindowHandle window,
                             const gui::Entity<ProductRoot>& root, ProductRoute page,
                             bool filter_open, FormPicker picker) {
  return done(in_window<Done>(app, window, root, [&](ProductRoot& r, gui::Window&, Cx& cx) {
    // `page` is captured by reference and moved from, so this callback may run only once.
    r.route = std::move(page);
    courses::change(cx, r.courses_page, [&](courses::CoursesPage& p) {
      p.filter_open = filter_open;
      p.schedule_form.open_picker = picker;
    });
    // The route belongs to the root, not to the courses page, so the root has to be told as well.
    cx.notify();
    return Done{};
  }));
}

bool menus_closed(const ProductRoot& root, const gui::App& app) {
  const courses::CoursesPage& page = app.read(root.courses_page);
  return !page.filter_open && page.schedule_form.open_picker == FormPicker::None;
}

// Leaves the route as it is, unlike show_menu_state: only the filter and the picker are reset.
Answer<void> close_menus(gui::App& app, gui::AnyWindowHandle window,
                         const gui::Entity<ProductRoot>& root) {
  return done(in_window<Done>(app, window, root, [](ProductRoot& r, gui::Window&, Cx& cx) {
    courses::change(cx, r.courses_page, [](courses::CoursesPage& p) {
      p.filter_open = false;
      p.schedule_form.open_picker = FormPicker::None;
    });
    cx.notify();
    return Done{};
  }));
}

Answer<void> show_device_check(gui::App& app, gui::AnyWindowHandle window,
                               const gui::Entity<ProductRoot>& root, const RoomHandle& student) {
  return done(in_window<Done>(app, window, root, [&](ProductRoot& r, gui::Window&, Cx& cx) {
    r.classroom = student;
    cx.notify();
    // The flag belongs to the room, so it is set in the room's own update, with its own notify
    // beside the root's.
    cx.update(student, [](ClassView& v, ClassView::Cx& c) {
      v.device_check_pending = true;
      c.notify();
    });
    return Done{};
  }));
}

Answer<void> start_reward_sync(gui::App& app, gui::AnyWindowHandle window,
                               const gui::Entity<ProductRoot>& root, const RoomHandle& teacher,
                               const RoomHandle& student) {
  // Works on the window alone and not through the root, because three entities are updated in
  // turn: the student's room, the root, then the teacher's room.
  return done(in_update<Done>(app, window, [&](gui::Window&, gui::App& a) {
    a.update(student, [](ClassView& v, ClassView::Cx& c) {
      // Undoes show_device_check, which left the student's room waiting on its device check.
      v.device_check_pending = false;
      c.notify();
    });
    a.update(root, [&](ProductRoot& r, Cx& cx) {
      r.classroom = teacher;
      cx.notify();
    });
    a.update(teacher, [](ClassView& v, ClassView::Cx& c) {
      // The teacher's room is already the window's class by now, so the members panel and the
      // reward appear in the room on show.
      v.handle_room_action(kMembersPanelToggle, c);
      v.reward_first_present_student(c);
    });
    return Done{};
  }));
}

Answer<std::uint64_t> reward_student(gui::App& app, gui::AnyWindowHandle window,
                                     const RoomHandle& teacher, const RoomHandle& student) {
  return in_update<std::uint64_t>(app, window, [&](gui::Window&, gui::App& a) {
    a.update(teacher, [](ClassView& v, ClassView::Cx& c) { v.reward_first_present_student(c); });
    // Read in the same update as the send, with no wait between: a reward that reaches the
    // student's room later shows only in a later read.
    return a.read(student).total_rewards();
  });
}

Answer<std::uint64_t> scene_sequence(gui::App& app, gui::AnyWindowHandle window,
                                     const RoomHandle& room) {
  return in_update<std::uint64_t>(app, window, [&](gui::Window&, gui::App& a) {
    return a.read(a.read(room).live_document).replica.applied_revision;
  });
}

bool room_minimized(const gui::App& app, const room_checks::MinimizeTarget& target,
                    const RoomHandle& room) {
  const scene::Board& board = board_of(app, room);
  // Two questions the document cannot answer: whether a video is playing, and whether a page is
  // hidden and silent. Both lambdas refer to the local `board`, so `media` must not outlive this
  // call.
  const room_checks::BoardMedia media{[&](const scene::Id& id) -> std::optional<bool> {
                                        const auto& videos = board.embedded().videos;
                                        const auto player = videos.find(id);
                                        // No player for this id is a third answer, kept apart from
                                        // a player that exists but is paused.
                                        if (player == videos.end()) return std::nullopt;
                                        return player->second.state.playing;
                                      },
                                      [&](const scene::Id& id) {
                                        return scene::embedded::page_hidden_and_silent(
                                            board.embedded(), id);
                                      }};
  return room_checks::is_minimized(target, board.model.doc, media);
}

std::vector<room_checks::BoardTextItem> room_text_items(const gui::App& app,
                                                        const RoomHandle& room) {
  const auto& objects = board_of(app, room).model.doc.objects;
  return room_checks::board_text_items(objects.items());
}

}  // namespace product::check
