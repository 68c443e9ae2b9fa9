#pragma once
// The view of an entered class until the live room view takes its place: the lesson title, the
// room's role and joined state, the copy-invite state and a leave button. Leaving stops the room
// and an ongoing call before it reports the class left, so a closed class window never leaves a
// class running.
#include <optional>
#include <string>

#include "core/control/room/room_client.hpp"
#include "desktop/gui/gui.hpp"
#include "desktop/scene/media/media_session.hpp"

namespace product {

// The room view's leave event.
struct RoomLeft {};

class ClassView {
 public:
  using Cx = gui::Context<ClassView>;

  ClassView(control::room::RoomClient room, std::string lesson_title, std::string course_id,
            gui::Entity<scene::media::MediaSession> media_session)
      : room(std::move(room)),
        lesson_title(std::move(lesson_title)),
        course_id(std::move(course_id)),
        media_session(std::move(media_session)) {}
  // Reads the room's state now and once a second after.
  static ClassView make(control::room::RoomClient room, std::string lesson_title,
                        std::string course_id,
                        gui::Entity<scene::media::MediaSession> media_session, Cx& cx);

  gui::AnyElement render(gui::Window& window, Cx& cx);
  // Reads the room's state again (the view does so once a second).
  void refresh_state(Cx& cx);
  // Leaves the room, and the call while one runs, then emits RoomLeft; once.
  void leave(Cx& cx);
  // With `end`, ends the class for everyone first ("session.end") and leaves once the room's
  // document reads it as ended with nothing left to send (at once when the command cannot be
  // sent); otherwise leaves as it is.
  void end_or_leave(bool end, Cx& cx);

  control::room::RoomClient room;
  std::string lesson_title;
  std::string course_id;
  gui::Entity<scene::media::MediaSession> media_session;
  std::optional<std::string> class_link;
  bool link_copied = false;
  std::string role;
  bool joined = false;
  bool left = false;
  bool ending = false;  // "session.end" sent; leaving when the room reads it as ended

 private:
  gui::Task<void> poll_;
  gui::Task<void> ending_poll_;
};

// The class in a window of its own: 1300 × 900, at least 1000 × 720, "{title} · PeluClass"; a
// close request goes to the view, which leaves. None when the window could not be made.
std::optional<gui::AnyWindowHandle> open_classroom_window(gui::App& app,
                                                          const gui::Entity<ClassView>& view,
                                                          const std::string& lesson_title);

}  // namespace product
