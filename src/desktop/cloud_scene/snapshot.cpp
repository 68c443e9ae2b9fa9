// Applying a room state: who the local participant is and may be, the service clock, and the
// snapshot merged into every part of the scene, then the board redrawn from the result.
#include <algorithm>

#include "desktop/check_support/fault_points.hpp"
#include "desktop/cloud_scene/cloud_scene.hpp"

namespace cloud_scene {

namespace {

bool is_web_courseware(const Json& material) {
  const Json& kind = member(member(material, "manifest"), "kind");
  return kind == "web_package" || kind == "web_link";
}

// The participant the controller names is still present under the same version.
bool controller_present(const control::pdf_view::State& state, const Json& participants) {
  if (!state.controller || !participants.is_array()) return false;
  const std::string id = state.controller->participant_id.to_string();
  const std::string version = std::to_string(state.controller->participant_version);
  return std::ranges::any_of(participants, [&](const Json& p) {
    return member(p, "id") == id && member(p, "version") == version &&
           member(p, "status") == "present";
  });
}

}  // namespace

void CloudScene::apply_room_state(const control::room::RoomState& state,
                                  std::optional<RoomHandle> handle, Cx& cx) {
  if (!intake_.take(state.revision, handle)) return;
  const Json& document = state.document_value();
  // A one-seat class (the free board) has no call, so no call pictures either, whatever media
  // plan the service hands with it.
  static const Json kNoMediaPlan;
  const bool call_free = state.is_solo() && !PELU_FAULT("solo-call-pictures");
  apply_snapshot(std::move(handle), state.role() == "teacher", state.participant,
                 member(document, "participants"),
                 call_free ? kNoMediaPlan : member(document, "mediaPlan"), state.scene_value(), cx);
}

void CloudScene::apply_snapshot(std::optional<RoomHandle> handle, bool is_teacher,
                                const Json& participant, const Json& participants,
                                const Json& media_plan, const Json& snapshot, Cx& cx) {
  // One snapshot for every part in this pass: none reads an older one than its sibling.
  const RoomSnapshot room_snapshot = RoomSnapshot::of(snapshot);
  record_clock_receipt(clock, snapshot, *time);
  teacher = is_teacher;
  // The teacher's client holds the class's reading of every shared PDF: a student's board
  // follows it and pages nothing, with or without the grant to operate the board.
  cx.update(board, [&](scene::Board& b, scene::Board::Cx& bcx) { b.set_pdf_paging(teacher, bcx); });

  // A state without a handle is a class out of reach for a moment (the client rejoins): the
  // rights of the last handle stay, so that unsent work survives the blip. Only a handle that
  // withdraws a right clears what it guarded.
  if (handle) {
    const bool edit = teacher || flag(participant, "canEditMaterials");
    if (can_edit_materials && !edit) replica.clear();
    can_edit_materials = edit;
    // Shared courseware and videos answer to the teacher and to a student granted the operation
    // (board and materials both); without it the board refuses their play, pause and seek.
    const bool operate = teacher || (flag(participant, "canWriteBoard") && edit);
    cx.update(board, [&](scene::Board& b, scene::Board::Cx& bcx) {
      b.set_courseware_operation(operate, bcx);
    });
  }
  room = handle;

  VideoBindings bindings =
      handle ? cloud_scene::video_bindings(participants, media_plan) : VideoBindings{};
  if (!same_bindings(video_bindings, bindings)) {
    video_bindings = std::move(bindings);
    listed_objects.clear();
    listing_.forget();
  }
  reading.lease = handle ? cloud_scene::lease_identity(participant, *handle) : std::nullopt;

  if (member(snapshot, "materials").is_array()) apply_materials_pass(room_snapshot, participants);
  claim_reading_control(cx);

  // The fault leaves a student's board as it was once it shows a material.
  const bool frozen =
      !teacher && PELU_FAULT("student-board-misses-changes") &&
      std::ranges::any_of(replica.listed_objects(), [](const ListedObject& o) { return !o.live; });
  if (auto board_snapshot = intake_.reader().read(snapshot); board_snapshot && !frozen)
    replica.apply_snapshot(std::move(*board_snapshot));
  sync_listed_objects(cx);

  // Both copies are written here alone, so one comparison tells for both.
  const bool new_participants = call_pictures.participants != participants;
  if (new_participants) call_pictures.participants = participants;
  if (const Json& removed = member(snapshot, "_removedPictures"); removed.is_array()) {
    for (const Json& id : removed)
      if (auto uuid = uuid_text(id)) call_pictures.placed.insert(*uuid);
  }
  place_call_pictures(cx);

  ink.own_participant = uuid_text(member(participant, "id"));
  if (handle) {
    const bool write = flag(participant, "canWriteBoard");
    if (ink.enabled && !write) ink.discard_local_work();
    ink.enabled = write;
  }
  apply_ink_snapshot(snapshot, cx);

  texts.merge(snapshot);
  texts.enabled = ink.enabled && member(snapshot, "texts").is_array();
  // The grants are worked out again only when what they are made of changed.
  if (texts.grants_stale(teacher, ink.own_participant)) {
    std::set<Uuid> editable;
    for (const auto& [id, record] : texts.shared) {
      if (teacher || uuid_text(member(record, "authorParticipantId")) == ink.own_participant)
        editable.insert(id);
    }
    for (const auto& [id, _] : texts.pending) editable.insert(id);
    push_texts_to_board(editable, cx);
    texts.grants_worked_out(teacher, ink.own_participant);
  }
  load_text_objects(cx);
  sync_board_objects(cx);

  const Json& own_id = member(participant, "id");
  courseware.own_participant = own_id.is_string() ? own_id.get<std::string>() : std::string();
  if (new_participants) courseware.participants = participants;
  if (member(snapshot, "materials").is_array()) apply_courseware_pass(room_snapshot, cx);
  cx.notify();
}

void CloudScene::apply_materials_pass(const RoomSnapshot& snapshot, const Json& participants) {
  const Json& materials = member(snapshot.value, "materials");
  const std::uint64_t revision = snapshot.revision;
  reading.revision = revision;
  for (const Json& material : materials) {
    const Json& view = member(material, "pdfView");
    if (view.is_null()) continue;
    auto state = control::pdf_view::State::from_value(view);
    if (!state) continue;
    if (auto refused = apply_pdf_view_state(*state)) reading.failure = std::move(*refused);
  }
  for (auto& [id, sync] : reading.views) {
    if (!controller_present(sync.state, participants)) sync.remote.reset();
  }
  std::erase_if(reading.views, [&](const auto& entry) {
    if (entry.second.state.revision > revision) return false;
    const std::string id = entry.first.to_string();
    return std::ranges::none_of(materials, [&](const Json& m) { return member(m, "id") == id; });
  });
  std::erase_if(reading.pending, [&](const auto& e) { return !reading.views.contains(e.first); });
  std::erase_if(reading.read_at, [&](const auto& e) { return !reading.views.contains(e.first); });
}

void CloudScene::apply_courseware_pass(const RoomSnapshot& snapshot, Cx& cx) {
  courseware.revision = snapshot.revision;
  std::set<Uuid> seen;
  for (const Json& material : member(snapshot.value, "materials")) {
    // The kind first: reading the id is the dearer test, and most materials are no courseware.
    if (!is_web_courseware(material)) continue;
    const auto id = uuid_text(member(material, "id"));
    if (!id) continue;
    seen.insert(*id);
    const Json& given = member(material, "courseware");
    Json state = given.is_object() ? given : Json{{"revision", "0"}};
    CoursewareControl& control = courseware.controls[*id];
    control.id = *id;
    if (revision_or_zero(state, "revision") >= revision_or_zero(control.record, "revision"))
      control.record = std::move(state);
  }
  std::erase_if(courseware.controls, [&](const auto& e) { return !seen.contains(e.first); });
  // A page that came up before its record: its connect now, as if it had just come; one whose
  // object is gone from the board is forgotten.
  const scene::SceneDocument& shown = cx.read(board).model.doc;
  std::erase_if(unclaimed_connects, [&](const auto& e) { return !shown.get(e.first); });
  for (auto early = unclaimed_connects.begin(); early != unclaimed_connects.end();) {
    if (!courseware.controls.contains(early->first)) {
      ++early;
      continue;
    }
    const scene::CoursewarePageEvent event{early->first, std::move(early->second)};
    early = unclaimed_connects.erase(early);
    follow_courseware_page(event, cx);
  }
  sync_courseware_control(cx);
  scan_pending_marks(cx);
}

}  // namespace cloud_scene
