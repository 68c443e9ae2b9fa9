/*
 * Drives the minimising and restoring of a material on the shared live document and reads back
 * what the board shows. The three actions go through minimize, and two of them check the board's
 * hidden ids straight after. The readers and comparisons let a caller pick a material, record its
 * frame and later test that it came back in the same place.
 */
#include "desktop/room_checks/minimize_steps.hpp"

#include <fmt/format.h>

#include <algorithm>

#include "desktop/check_support/failure.hpp"
#include "desktop/cloud_scene/cloud_scene.hpp"
#include "desktop/scene/board.hpp"

namespace room_checks::minimize_check {

namespace {

using base::json::Json;

const scene::Board& board_of(const room::RoomView& room, const gui::App& app) {
  return app.read(app.read(room.classroom).board);
}

std::string ids_text(const std::vector<scene::Id>& ids) {
  std::string out = "[";
  for (const scene::Id& id : ids) {
    if (out.size() > 1) out += ", ";
    out += id.to_string();
  }
  return out + "]";
}

// The board's hidden ids must be exactly the material, else `sentence` with both lists.
void require_hides_only(const room::RoomView& room, const gui::App& app, const Uuid& id,
                        std::string_view sentence) {
  // The comparison is exact, so a second hidden id fails just as an empty list does.
  const std::vector<scene::Id> hidden = hidden_ids(room, app);
  const std::vector<scene::Id> expected{id};
  if (hidden != expected)
    check_support::fail(
        fmt::format("{}: {} vs {}", sentence, ids_text(hidden), ids_text(expected)));
}

void minimize(room::RoomView& room, const Uuid& id, bool minimized, room::RoomView::Cx& cx) {
  cx.update(room.live_document, [&](cloud_scene::CloudScene& s, cloud_scene::CloudScene::Cx& scx) {
    s.minimize_material(id, minimized, scx);
  });
}

}  // namespace

std::string result_line(bool video, bool courseware) {
  return fmt::format(
      "MINIMIZE_UI_OK teacher=true student_sees=true hidden=true ink_hidden=true video_paused={} "
      "courseware_silent={} student_restore=false restored_in_place=true",
      video, courseware);
}

// Entries are compared by position, so the same objects in another order do not agree, and frames
// are compared without tolerance.
bool listings_agree(const std::vector<ListedObject>& a, const std::vector<ListedObject>& b) {
  return std::ranges::equal(a, b, [](const ListedObject& l, const ListedObject& r) {
    return l.id == r.id && l.live == r.live && l.source_id == r.source_id &&
           frame_of(l) == frame_of(r) && l.placement.z_index == r.placement.z_index &&
           l.title == r.title;
  });
}

// False covers more than a playing video: an absent entry, or a playing value that is missing or
// not boolean, is not taken as paused.
bool paused_in_materials(const Json& materials, const Uuid& id) {
  if (!materials.is_array()) return false;
  const std::string wanted = id.to_string();
  return std::ranges::any_of(materials, [&](const Json& m) {
    const std::string* entry_id = base::json::text_at(m, {"id"});
    if (!entry_id || *entry_id != wanted) return false;
    const Json& playing = base::json::member_at(m, {"playback", "playing"});
    return playing.is_boolean() && !playing.get<bool>();
  });
}

// A page holds the result back only when it was told it is hidden and is not shown again: {true,
// false} gives false, while {true, true} and {false, false} give true. Courseware without a page
// record counts as restored.
bool is_restored(const std::vector<scene::Id>& hidden, bool courseware,
                 std::optional<PageRecord> page) {
  if (!hidden.empty()) return false;
  if (!courseware || !page) return true;
  return !page->told_hidden || page->shown;
}

Frame frame_of(const ListedObject& entry) {
  const auto& p = entry.placement;
  return {p.x, p.y, p.width, p.height};
}

std::string frame_text(const Frame& f) {
  return fmt::format("({}, {}, {}, {})", f.x, f.y, f.width, f.height);
}

// Takes the first listed entry that is not live. The two flags come from the board's players and
// page hosts at this moment, not from the listing.
std::optional<Material> pick_material(const room::RoomView& room, const gui::App& app) {
  for (const ListedObject& entry : listing(room, app)) {
    if (entry.live) continue;
    const auto& media = board_of(room, app).embedded();
    return Material{entry.id, frame_of(entry), media.videos.contains(entry.id),
                    media.page_hosts.contains(entry.id)};
  }
  return std::nullopt;
}

std::vector<ListedObject> listing(const room::RoomView& room, const gui::App& app) {
  return app.read(room.live_document).replica.listed_objects();
}

std::vector<scene::Id> hidden_ids(const room::RoomView& room, const gui::App& app) {
  return board_of(room, app).model.doc.hidden;
}

bool video_playing(const room::RoomView& room, const gui::App& app, const Uuid& id) {
  const scene::Board& b = board_of(room, app);
  // An id outside shared_ids counts as not playing, whatever its player says.
  if (!b.locks().shared_ids.contains(id)) return false;
  const auto player = b.embedded().videos.find(id);
  return player != b.embedded().videos.end() && player->second.state.playing;
}

bool room_restored(const room::RoomView& room, const gui::App& app, const Uuid& id,
                   bool courseware) {
  const scene::Board& b = board_of(room, app);
  std::optional<PageRecord> page;
  if (const auto host = b.embedded().page_hosts.find(id); host != b.embedded().page_hosts.end())
    page = PageRecord{host->second.hidden_announced, host->second.visible};
  return is_restored(b.model.doc.hidden, courseware, page);
}

Frame material_placement(const room::RoomView& room, const gui::App& app, const Uuid& id) {
  // The listing is returned by value and kept in a local, so the iterator found in it stays valid
  // until the frame has been copied.
  const std::vector<ListedObject> listed = listing(room, app);
  const auto entry = std::ranges::find(listed, id, &ListedObject::id);
  if (entry == listed.end()) check_support::fail(std::string(check_support::kNoneUnwrapped));
  return frame_of(*entry);
}

// The check follows the update without waiting, so the teacher's own board must show the change by
// then.
void teacher_minimizes(room::RoomView& teacher, const Uuid& id, room::RoomView::Cx& cx) {
  minimize(teacher, id, true, cx);
  require_hides_only(teacher, cx.app(), id, kMinimizeWaited);
}

// Call this while the material is minimised: the attempt must leave it as the one hidden id.
void student_tries_restore(room::RoomView& student, const Uuid& id, room::RoomView::Cx& cx) {
  minimize(student, id, false, cx);
  require_hides_only(student, cx.app(), id, kStudentRestored);
}

void teacher_restores(room::RoomView& teacher, const Uuid& id, room::RoomView::Cx& cx) {
  minimize(teacher, id, false, cx);
}

}  // namespace room_checks::minimize_check
