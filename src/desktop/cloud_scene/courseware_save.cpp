// The controller's page states saved into the shared document: one save per courseware in
// flight, each a merge patch against the revision the view last read. A save the document
// refused gives the page the document's state back; one the realtime client itself never
// delivered (a full queue, no connection, no answer, a connection replaced meanwhile) keeps the
// state and sends it again against the current revision.
#include "core/control/scene/objects.hpp"
#include "desktop/cloud_scene/cloud_scene.hpp"

namespace cloud_scene {

namespace cw = cloud_scene::courseware;

namespace {

gui::Task<void> save_task(gui::WeakEntity<CloudScene> weak, gui::App& app, RoomHandle room, Uuid id,
                          Json body, Json sent) {
  const std::string path = "materials/" + id.to_string() + "/courseware";
  gui::Task<std::expected<Json, std::string>> job =
      app.background().spawn([room, path, body = std::move(body)]() mutable {
        return control::scene::submit(room, path, std::move(body));
      });
  const auto outcome = co_await job;
  (void)weak.update(app, [&](CloudScene& s, CloudScene::Cx& cx) {
    s.finish_courseware_save(id, room.connectionId, std::move(sent), outcome, cx);
  });
}

}  // namespace

void CloudScene::save_courseware_state(Cx& cx) {
  if (!room) return;
  for (auto& [id, c] : courseware.controls) {
    if (!c.pending || c.saving || c.saved_hash) continue;
    Json body = cw::save_body(c.record, *c.pending);
    if (cw::is_empty_patch(body)) {
      c.pending.reset();
      continue;
    }
    c.saved_hash = body["hash"].get<std::string>();
    c.saved_revision = cw::record_revision(c.record).value_or(0);
    Json sent = std::move(*c.pending);
    c.pending.reset();
    c.saving = true;
    cx.spawn([room = *room, id, body = std::move(body), sent = std::move(sent)](
                 gui::WeakEntity<CloudScene> weak, gui::App& app) mutable {
        return save_task(weak, app, std::move(room), id, std::move(body), std::move(sent));
      }).detach();
  }
}

void CloudScene::finish_courseware_save(const Uuid& id, const std::string& connection, Json sent,
                                        const std::expected<Json, std::string>& outcome, Cx& cx) {
  const auto found = courseware.controls.find(id);
  if (found != courseware.controls.end()) {
    CoursewareControl& c = found->second;
    c.saving = false;
    const bool replaced = !room || room->connectionId != connection;
    if (!outcome && (replaced || cw::is_client_failure(outcome.error()))) {
      // The document never refused it: the page still shows this state, which the next refresh
      // sends again (not at once, so that a client that stays busy is not asked in a tight loop).
      if (!c.pending) c.pending = std::move(sent);
      c.saved_hash.reset();
      cx.notify();
      return;
    }
    if (!outcome) {
      c.saved_hash.reset();
      c.applied_hash.reset();
      c.status = outcome.error();
    }
  }
  sync_courseware_control(cx);
  cx.notify();
}

}  // namespace cloud_scene
