// Courseware control: one participant leads each web courseware; every other page follows the
// shared document. The reconciliation posts roles, restores followers (and a reconnecting
// controller) to the shared state, sends a page on another path to the shared one, hands the
// board the pages the local user may operate and starts the saves.
#include <fmt/format.h>

#include <unordered_map>

#include "core/courseware/state.hpp"

#include "desktop/cloud_scene/cloud_scene.hpp"
#include "desktop/cloud_scene/courseware_lines.hpp"

namespace cloud_scene {

namespace cw = cloud_scene::courseware;

bool CloudScene::is_courseware_object(const Uuid& id) const {
  return courseware_shown(id);
}

bool CloudScene::is_courseware_controller() const {
  return cw::is_controller(courseware.participants, courseware.own_participant, teacher);
}

// One pass over all control records, meant to be repeated: each step first checks what was already
// sent or applied, so a pass with nothing new posts no message. A record gets at most one restore
// or page change per pass.
void CloudScene::sync_courseware_control(Cx& cx) {
  const auto now = server_now();
  // What to add to the local clock to get service time: service 10500 and local 10000 give 500.
  // Without a service time it is 0.
  const double offset = now ? *now - static_cast<double>(time->unix_ms()) : 0.0;
  const bool controller = is_courseware_controller();
  const std::string_view role = controller ? cw::kController : cw::kFollower;
  std::map<Uuid, bool> grants;
  for (auto& [id, c] : courseware.controls) {
    if (!is_courseware_object(id)) continue;
    // A courseware that is no longer shown never gets here, so its id drops out of the map and the
    // comparison below notices.
    grants[id] = controller;
    if (c.connected && c.role_sent != role) {
      c.role_sent = role;
      cx.update(board, [&](scene::Board& b, scene::Board::Cx&) {
        b.media().post_courseware_message(id, cw::role_message(role, offset));
      });
    }
    const auto revision = cw::record_revision(c.record);
    // A sent save counts as settled when the record shows its hash or has moved past its revision.
    // With saved_revision 7, a record at 7 with another hash keeps waiting, and one at 8 clears
    // it.
    if (c.saved_hash) {
      const Json& hash = member(c.record, "hash");
      if ((hash.is_string() && hash.get_ref<const std::string&>() == *c.saved_hash) ||
          (revision && *revision > c.saved_revision))
        c.saved_hash.reset();
    }
    // A revision of 0 or an unreadable one means there is no shared state to bring the page to.
    if (!c.connected || !revision || *revision == 0) continue;
    const std::string hash = cw::text_member(c.record, "hash");
    const std::string path = cw::text_member(member(c.record, "state"), "path");
    if (controller && (c.pending || c.saved_hash)) continue;  // the own unconfirmed change wins
    // One restore at a time; a record that changes meanwhile is picked up by the pass that follows
    // the answer.
    if (c.restoring_hash) continue;
    if (c.applied_hash == hash) continue;
    if (c.page_path == path) {
      // Hash and id are noted before the message goes out so that the answer can be matched. The
      // counter is shared by all coursewares, so each restore gets a new id.
      c.restoring_hash = hash;
      c.restore_id = ++courseware.restore_counter;
      const bool fresh = cw::is_fresh(c.record, courseware.own_participant, now);
      cx.update(board, [&](scene::Board& b, scene::Board::Cx&) {
        b.media().post_courseware_message(id, cw::restore_message(c.restore_id, c.record, fresh));
      });
    } else {
      // A restore would not fit a page on another path, so the page is sent to the shared path
      // first. Marking it disconnected keeps later passes away until the new page connects, and
      // the restore follows then.
      c.page_path.reset();
      c.connected = false;
      cx.update(board, [&](scene::Board& b, scene::Board::Cx& bcx) {
        b.media().open_courseware_path(id, path, bcx);
      });
    }
  }
  // The board gets the complete map, and only when it differs from the last one handed over.
  if (grants != courseware.grants) {
    courseware.grants = grants;
    std::unordered_map<scene::Id, bool, scene::IdHash> handed(grants.begin(), grants.end());
    cx.update(board, [&](scene::Board& b, scene::Board::Cx& bcx) {
      b.media().set_interaction_grants(std::move(handed), bcx);
    });
  }
  // Runs last, so it sees saves that this pass has just found settled.
  save_courseware_state(cx);
}

// Takes one page event through the stepper and the control record, then runs the reconciliation,
// which does the actual restoring and saving. The early returns skip that pass.
void CloudScene::follow_courseware_page(const scene::CoursewarePageEvent& event, Cx& cx) {
  // The page number goes to the board's stepper, for every role.
  const Json* data = nullptr;
  if (const auto* c = std::get_if<scene::CoursewareConnect>(&event.event)) {
    if (c->data) data = &*c->data;
  } else if (const auto* commit = std::get_if<scene::web::Commit>(&event.event)) {
    data = &commit->data;
  } else if (const auto* state = std::get_if<scene::web::PageState>(&event.event)) {
    if (state->data) data = &*state->data;
  }
  if (data) {
    const auto page = courseware_page_number(*data);
    cx.update(board, [&](scene::Board& b, scene::Board::Cx& bcx) {
      b.media().set_courseware_page(event.object_id, page, bcx);
    });
  }
  // A record event goes to the literacy mark alone and leaves the control state untouched.
  if (const auto* record = std::get_if<scene::web::Record>(&event.event)) {
    record_literacy_mark(event.object_id, record->data, cx);
    return;
  }
  const auto found = courseware.controls.find(event.object_id);
  // A page can connect before its control record exists. The latest connect per object is kept in
  // unclaimed_connects; other events for an unknown object are dropped.
  if (found == courseware.controls.end()) {
    if (const auto* connect = std::get_if<scene::CoursewareConnect>(&event.event))
      unclaimed_connects.insert_or_assign(event.object_id, *connect);
    return;
  }
  CoursewareControl& c = found->second;
  const bool controller = is_courseware_controller();
  if (const auto* connect = std::get_if<scene::CoursewareConnect>(&event.event)) {
    c.connected = true;
    c.page_path = connect->path;
    // A newly connected page shows an unknown state, so the old applied hash no longer holds, and
    // an answer to a restore posted before the connect must not count.
    c.applied_hash.reset();
    c.restoring_hash.reset();
    c.role_sent.clear();
    const std::uint64_t revision = cw::record_revision(c.record).value_or(0);
    const std::string shared_path = cw::text_member(member(c.record, "state"), "path");
    const bool off_path = !connect->path || *connect->path != shared_path;
    // The controller's page supplies the state when nothing is shared yet, or when it arrived on
    // another path with was_loading false. Say revision 5 is shared at a.html and the page
    // connects at b.html: with was_loading false, b.html becomes pending; with true, and no own
    // change waiting, the pass below sends it back to a.html.
    if (controller && (revision == 0 || (!connect->was_loading && off_path))) {
      std::optional<Json> state;
      if (connect->path && connect->data)
        state = cw::valid_page_state(*connect->path, *connect->data);
      if (state) {
        c.applied_hash = ::courseware::state_hash(*state);
        c.pending = std::move(state);
      } else if (revision == 0 || !teacher) {
        c.status = cw::kNoValidState;
      }
    }
  } else if (const auto* commit = std::get_if<scene::web::Commit>(&event.event)) {
    if (!controller) {
      c.applied_hash.reset();  // restored to the shared state below
    } else if (!commit->path) {
      c.status = cw::kLeftCourseware;
    } else {
      Json state = cw::page_state(*commit->path, commit->data);
      // A refused state leaves the earlier pending one in place, so only the status changes.
      if (auto failure = ::courseware::check_state(state)) {
        c.status = std::move(*failure);
      } else {
        // The page already shows what it committed. Noting that now means no restore is posted
        // once the saved state comes back in the record.
        c.applied_hash = ::courseware::state_hash(state);
        c.pending = std::move(state);
        c.status.clear();
      }
    }
  } else if (const auto* answer = std::get_if<scene::web::PageState>(&event.event)) {
    // Drops answers to an older restore, and any that arrive after a reconnect has cleared the
    // restore.
    if (!c.restoring_hash || answer->id != c.restore_id) return;
    const std::string taken = std::move(*c.restoring_hash);
    // Moving the text out leaves the optional set, so it needs this reset; otherwise the pass
    // below would take the restore as still running.
    c.restoring_hash.reset();
    const bool same =
        answer->path && answer->data && cw::page_state_hash(*answer->path, *answer->data) == taken;
    if (same) {
      c.applied_hash = taken;
      c.mismatches = 0;
      // `first` is read before the count goes up. The first mismatch reloads the page, and as the
      // count survives the reload, a second in a row ends in the branch below. The cap at 255
      // keeps the 8-bit count from wrapping to 0 and looking like a first mismatch again.
      c.status.clear();
    } else if (const bool first = c.mismatches == 0;
               (c.mismatches = static_cast<std::uint8_t>(std::min(c.mismatches + 1, 255)), first)) {
      c.connected = false;
      cx.update(board, [&](scene::Board& b, scene::Board::Cx& bcx) {
        b.media().reload_courseware_page(event.object_id, bcx);
      });
    } else {
      c.status = cw::kStateMismatch;
      // Recorded as applied although the page differs; otherwise the pass below would restore the
      // same state over and over. A record with a new hash still starts another restore.
      c.applied_hash = taken;
    }
  } else if (const auto* error = std::get_if<scene::web::Error>(&event.event)) {
    c.status = fmt::format("课件：{}", error->message);
  }
  sync_courseware_control(cx);
  cx.notify();
}

}  // namespace cloud_scene
