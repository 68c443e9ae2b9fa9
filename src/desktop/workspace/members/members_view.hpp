#pragma once
// A course's members for its teacher: the list in the service's order, the counts, an
// invitation by e-mail, and a student's removal or restore after a confirmation. One service
// operation at a time; its result comes back as one value.
#include <cstddef>
#include <expected>
#include <optional>
#include <string>

#include "core/control/control_client.hpp"
#include "desktop/gui/gui.hpp"
#include "desktop/workspace/input/text_input.hpp"
#include "desktop/workspace/members/tasks.hpp"

namespace workspace::members {

// The view asks to go back to its course.
struct BackToCourse {};

class MembersView {
 public:
  using Cx = gui::Context<MembersView>;

  // Starts the first load at once: the view opens busy.
  static MembersView make(control::ControlClient client, std::string tenant_id,
                          std::string course_id, std::string course_title, Cx& cx);

  gui::AnyElement render(gui::Window& window, Cx& cx);

  void load_members(Cx& cx);
  void send_invitation(Cx& cx);
  void change_enrollment(CourseMember member, Cx& cx);
  void apply_result(MembersTaskResult result, Cx& cx);
  // Asks to confirm a change for the first student listed, whatever its status.
  void confirm_first_student(Cx& cx);

  // Active students, and removed ones; teachers and other statuses count in neither.
  std::size_t students_in_course() const;
  std::size_t removed_students() const;

  control::ControlClient client;
  std::string tenant_id;
  std::string course_id;
  std::string course_title;
  std::vector<CourseMember> members;
  std::string notice;
  bool notice_is_error = false;
  std::optional<CourseMember> pending_change;
  std::optional<std::string> last_invited_email;
  gui::Entity<input::TextInput> email_input;
  bool loaded = false;
  bool show_removed = false;
  bool busy = false;
  gui::ListScrollHandle list_scroll;

 private:
  MembersView(control::ControlClient client, gui::Entity<input::TextInput> email_input)
      : client(std::move(client)), email_input(std::move(email_input)) {}
  template <class Work>
  void start(std::string running_text, Work work, Cx& cx);
  // The running operation; dropped with the view, so a late result changes nothing.
  gui::Task<void> task_;
};

// One step of the product's self-check, as an update of its window: asks to confirm a change for
// the first student, draws one frame so the card is really on screen, then makes the change.
// Fails with "confirmation must be shown before change" when no card was open for it.
std::expected<void, std::string> check_confirmed_change(gui::App& app, gui::AnyWindowHandle window,
                                                        const gui::Entity<MembersView>& view);

}  // namespace workspace::members
