// The answers that come back to the scene: the scene operation's and the reading request's,
// and the merge of one PDF view state, which the snapshot uses too.
#include "desktop/cloud_scene/cloud_scene.hpp"
#include "desktop/cloud_scene/operations.hpp"

namespace cloud_scene {

inline constexpr std::string_view kNoRevisionText = "服务器未返回素材版本";

void CloudScene::apply_material_answer(std::expected<Json, std::string> answer,
                                       std::optional<Json> scene, bool removal,
                                       const std::string& connection, Cx& cx) {
  operation.reset();
  if (!answer) {
    replica.fail(std::move(answer.error()));
    // A failure answered for a connection that is gone says only that it went away: the change
    // is built again from the local state and sent on the current connection.
    if (!room || room->connectionId != connection) replica.retry_failed();
  } else if (!removal && !answer->is_object()) {
    replica.fail(std::string(kBadMaterialText));
  } else if (auto revision = decimal(member(*answer, "sceneRevision")); !revision) {
    replica.fail(std::string(kNoRevisionText));
  } else if (removal) {
    replica.commit(std::nullopt, *revision);
  } else if (auto material = model::board::Material::visit_map(*answer); !material) {
    replica.fail(std::string(kBadMaterialText));
  } else {
    replica.commit(*material, *revision);
  }
  if (!can_edit_materials) replica.clear();
  if (scene) {
    record_clock_receipt(clock, *scene, *time);
    if (auto snapshot = model::board::Snapshot::from_value(*scene))
      replica.apply_snapshot(std::move(*snapshot));
  }
  sync_listed_objects(cx);
  sync_from_document(cx);
}

void CloudScene::apply_reading_answer(std::optional<control::pdf_view::State> refetched,
                                      std::expected<control::pdf_view::State, std::string> answer,
                                      const std::string& connection, const Uuid& material,
                                      std::optional<scene::PdfView> view, Cx& cx) {
  reading.busy = false;
  if (!room || room->connectionId != connection || !replica.objects.contains(material)) return;
  // A material this side has removed: the class may have dropped it before the removal's own
  // answer came back, and a refusal for it says nothing about the reading of the others.
  if (removal_desired(material)) return;
  if (refetched) (void)apply_pdf_view_state(*refetched);
  if (!answer) {
    reading.failure = std::move(answer.error());
  } else if (auto refused = apply_pdf_view_state(*answer)) {
    reading.failure = std::move(*refused);
  } else if (view) {
    // The board's page as it is now: a turn made while the claim was out is newer than the
    // view taken when it went.
    const auto& views = cx.read(board).model.doc.pdf_views;
    const auto current = views.find(material);
    record_local_reading(material, current != views.end() ? current->second : *view, cx);
  }
  push_reading_to_board(cx);
  cx.notify();
}

std::optional<std::string> CloudScene::apply_pdf_view_state(const control::pdf_view::State& state) {
  if (auto existing = reading.views.find(state.instance_id); existing != reading.views.end()) {
    auto taken = control::pdf_view::validate_state(existing->second, state);
    if (!taken) return taken.error();
    return std::nullopt;
  }
  auto made = control::pdf_view::validate_control(state, *time);
  if (!made) return made.error();
  reading.views.emplace(state.instance_id, std::move(*made));
  reading.read_at.insert_or_assign(state.instance_id, time->steady_ms());
  return std::nullopt;
}

}  // namespace cloud_scene
