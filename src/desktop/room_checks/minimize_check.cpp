#include "desktop/room_checks/minimize_check.hpp"

namespace room_checks {

bool is_minimized(const MinimizeTarget& target, const scene::SceneDocument& document,
                  const BoardMedia& media) {
  // A second hidden id is another minimised window: the board is not in the one state checked.
  if (document.hidden.size() != 1 || document.hidden.front() != target.id) return false;
  const scene::SceneObject* object = document.get(target.id);
  if (!object || document.frame(*object)) return false;
  for (const auto& attached : document.objects)
    if (attached.attachment && attached.attachment->parent == target.id && document.frame(attached))
      return false;
  if (target.video && media.video_playing) {
    if (media.video_playing(*target.video).value_or(false)) return false;
  }
  if (!target.courseware) return true;
  return media.page_hidden_and_silent && media.page_hidden_and_silent(target.id);
}

}  // namespace room_checks
