/*
 * Carries out single steps on the teacher's and the student's rooms for checks that wait between
 * them. Steps that need the window enter it through in_window or in_update, do their work in a
 * callback and return an expected whose error tells the caller the step did not happen. Pauses are
 * left to the caller, and only the reward step forces a frame itself. student_join gives what the
 * student's join needs, open_student_room builds a view over the joined room, and link_rooms
 * connects it to the teacher's before traffic between them can be checked.
 */
#include "desktop/product/check/student_room_steps.hpp"

#include <utility>

#include "core/transport/loopback/loopback.hpp"
#include "desktop/check_support/failure.hpp"
#include "desktop/check_support/waits.hpp"
#include "desktop/product/check/elsewhere_steps.hpp"
#include "desktop/product/check/in_window.hpp"
#include "desktop/room/device_list_check.hpp"

namespace product::check {

namespace {

using Cx = ProductRoot::Cx;
using check_support::caught;
using check_support::thrown_again;

constexpr std::uint64_t kMembersPanelToggle = 101;
constexpr std::uint64_t kExpectedRewards = 1;

// Answer of callbacks that have nothing to return; done() turns it into an expected without a
// value and keeps the error text.
struct Done {};

// Status keys in pairs: the list for one kind of device, then the id chosen from it.
constexpr std::pair<const char*, const char*> kSampleLists[] = {
    {"cameraDevices", "cameraSelectedId"},
    {"micDevices", "micSelectedId"},
    {"speakerDevices", "speakerSelectedId"}};

std::expected<void, std::string> done(std::expected<Done, std::string> answer) {
  if (!answer) return std::unexpected(answer.error());
  return {};
}

// A room hook that stops the check does so outside the framework's update.
template <class F>
auto in_room(gui::App& app, const gui::Entity<ClassView>& room, F body) {
  return thrown_again(app.update(
      room, [&](ClassView& v, ClassView::Cx& cx) { return caught([&] { return body(v, cx); }); }));
}

void show(ProductRoot& r, const gui::Entity<ClassView>& room, Cx& cx) {
  r.classroom = room;
  cx.notify();
}

std::size_t oversized(const ClassView& room) {
  // A null transport or one of another type makes the cast give null, which counts as no oversized
  // sends.
  const auto* pair_end =
      dynamic_cast<const transport::loopback::LoopbackTransport*>(room.live.transport.get());
  return pair_end ? pair_end->oversized_sends() : 0;
}

}  // namespace

std::expected<StudentJoin, std::string> student_join(gui::App& app, gui::AnyWindowHandle window,
                                                     const gui::Entity<ProductRoot>& root) {
  // The lookup takes the app and window itself, so it runs before the update below and not inside
  // it; its error is passed on unchanged.
  auto lesson = find_check_lesson(app, window, root);
  if (!lesson) return std::unexpected(lesson.error());
  return in_window<StudentJoin>(app, window, root, [&](ProductRoot& r, gui::Window&, Cx&) {
    // Without a tenant id the step stops here, so the dereference on the next line is reached only
    // with a value.
    if (!r.tenant_id()) throw Failed{std::string(check_support::kNoneUnwrapped)};
    return StudentJoin{*r.tenant_id(), lesson->course_id, lesson->id, r.device_id};
  });
}

std::expected<gui::Entity<ClassView>, std::string> open_student_room(
    gui::App& app, gui::AnyWindowHandle window, control::room::RoomClient joined,
    const std::string& course_id, const gui::Entity<ProductRoot>& root, std::string_view title) {
  return in_window<gui::Entity<ClassView>>(
      app, window, root, [&](ProductRoot& r, gui::Window&, Cx& cx) {
        // The view is made inside the root's update because it takes the root's own media session.
        // The joined room is moved into it, so this callback can run only once.
        return cx.new_entity<ClassView>([&](ClassView::Cx& c) {
          return ClassView::make(std::move(joined), std::string(title), course_id, r.media_session,
                                 c);
        });
      });
}

std::expected<void, std::string> link_rooms(gui::App& app, gui::AnyWindowHandle window,
                                            const gui::Entity<ClassView>& teacher,
                                            const gui::Entity<ClassView>& student) {
  return done(in_update<Done>(app, window, [&](gui::Window&, gui::App& a) {
    ClassView::link_loopback_peer(teacher, student, a);
    return Done{};
  }));
}

std::size_t oversized_sends(const gui::App& app, const gui::Entity<ClassView>& teacher,
                            const gui::Entity<ClassView>& student) {
  return oversized(app.read(teacher)) + oversized(app.read(student));
}

std::expected<void, std::string> show_room(gui::App& app, gui::AnyWindowHandle window,
                                           const gui::Entity<ProductRoot>& root,
                                           const gui::Entity<ClassView>& room) {
  return done(in_window<Done>(app, window, root, [&](ProductRoot& r, gui::Window&, Cx& cx) {
    show(r, room, cx);
    return Done{};
  }));
}

std::expected<void, std::string> open_device_list(gui::App& app, gui::AnyWindowHandle window,
                                                  const gui::Entity<ProductRoot>& root,
                                                  const gui::Entity<ClassView>& student) {
  return done(in_window<Done>(app, window, root, [&](ProductRoot& r, gui::Window&, Cx& cx) {
    show(r, student, cx);
    room::device_list_check::set_sample_devices(r.media_session, true, cx.app());
    cx.update(student, [](ClassView& v, ClassView::Cx& c) {
      // The device check and the microphone list are set in one update, so the next frame draws
      // both; device_list_closed reads this same picker.
      v.device_check_pending = true;
      v.device_picker = call_session::DeviceKind::Microphone;
      c.notify();
    });
    return Done{};
  }));
}

std::expected<void, std::string> reset_device_list(gui::App& app, gui::AnyWindowHandle window,
                                                   const gui::Entity<ClassView>& student) {
  return done(in_update<Done>(app, window, [&](gui::Window&, gui::App& a) {
    a.update(student, [](ClassView& v, ClassView::Cx& c) {
      v.device_picker.reset();
      v.device_check_pending = false;
      room::device_list_check::set_sample_devices(v.media, true, c.app());
      c.notify();
    });
    return Done{};
  }));
}

bool device_list_closed(const ClassView& room) {
  return !room.device_picker.has_value();
}

// Same test as above, but made inside a window update, so a lost window comes back as an error and
// not as a closed list.
std::expected<bool, std::string> device_list_closed(gui::App& app, gui::AnyWindowHandle window,
                                                    const gui::Entity<ClassView>& room) {
  return in_update<bool>(
      app, window, [&](gui::Window&, gui::App& a) { return device_list_closed(a.read(room)); });
}

std::expected<void, std::string> pick_next_devices(gui::App& app, gui::AnyWindowHandle window,
                                                   const gui::Entity<ClassView>& student) {
  return done(in_update<Done>(app, window, [&](gui::Window&, gui::App& a) {
    // The media handle is copied out first, so the room is no longer being read while the session
    // is updated.
    const auto media = a.read(student).media;
    // The sample lists are given before the picks, because the picks index into them.
    room::device_list_check::set_sample_devices(media, true, a);
    a.update(media, [](call_session::MediaSession& m, call_session::MediaSession::Cx& c) {
      for (const auto& [list, selected] : kSampleLists) {
        const base::json::Json& devices = m.status[list];
        // Index 1 is the second entry: with two microphones the later one's id becomes the
        // selection, while a missing list or one with a single entry leaves the selection as it
        // was.
        if (devices.is_array() && devices.size() > 1) m.status[selected] = devices[1]["id"];
      }
      c.notify();
    });
    return Done{};
  }));
}

std::expected<bool, std::string> reward_reached_both(gui::App& app, gui::AnyWindowHandle window,
                                                     const gui::Entity<ClassView>& teacher,
                                                     const gui::Entity<ClassView>& student) {
  return in_update<bool>(app, window, [&](gui::Window& w, gui::App& a) {
    // Drawn on each poll, so the caller can take a picture straight after a true answer.
    check_support::force_frame(w, a);
    const bool settled = in_room(
        a, teacher, [](ClassView& v, ClassView::Cx& c) { return v.board_revision_settled(c); });
    // Equality, not at least: a reward counted twice gives 2 on that side, and the answer stays
    // false until the caller runs out of tries.
    return settled && a.read(teacher).total_rewards() == kExpectedRewards &&
           a.read(student).total_rewards() == kExpectedRewards;
  });
}

std::expected<void, std::string> back_to_teacher_room(gui::App& app, gui::AnyWindowHandle window,
                                                      const gui::Entity<ProductRoot>& root,
                                                      const gui::Entity<ClassView>& teacher) {
  return done(in_update<Done>(app, window, [&](gui::Window&, gui::App& a) {
    // The room's action finishes in its own update before the root is updated, so neither update
    // sits inside the other.
    in_room(a, teacher, [](ClassView& v, ClassView::Cx& c) {
      v.handle_room_action(kMembersPanelToggle, c);
      c.notify();
    });
    a.update(root, [&](ProductRoot& r, Cx& cx) { show(r, teacher, cx); });
    return Done{};
  }));
}

}  // namespace product::check
