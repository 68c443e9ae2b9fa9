// Whether the shared board has come to rest, for the self-checks that compare two boards: a
// stored failure ends the run at once, since a board holding one can no longer settle.
#include <algorithm>
#include <string>
#include <string_view>
#include <variant>

#include "desktop/check_support/failure.hpp"
#include "desktop/cloud_scene/cloud_scene.hpp"
#include "desktop/scene/check_probe.hpp"

namespace cloud_scene {

namespace {

using check_support::fail;

// The failure map as the run's message writes it: {id: "text", …}.
std::string debug_form(const std::map<Uuid, std::string>& failures) {
  std::string out = "{";
  for (const auto& [id, text] : failures) {
    if (out.size() > 1) out += ", ";
    out += id.to_string() + ": " + Json(text).dump();
  }
  return out + "}";
}

std::string quoted_list(const std::vector<std::string>& texts) {
  std::string out = "[";
  for (const std::string& text : texts) {
    if (out.size() > 1) out += ", ";
    out += Json(text).dump();
  }
  return out + "]";
}

// A board rectangle against the board's window area, through the zoom, the pan and the origin.
bool in_view(const scene::Board& b, const scene::Rect& r) {
  const float zoom = b.model.zoom;
  const float x = r.position.x * zoom + b.model.pan.x + b.bounds.origin.x;
  const float y = r.position.y * zoom + b.model.pan.y + b.bounds.origin.y;
  const float w = r.size.x * zoom, h = r.size.y * zoom;
  return x < b.bounds.origin.x + b.bounds.size.width && x + w > b.bounds.origin.x &&
         y < b.bounds.origin.y + b.bounds.size.height && y + h > b.bounds.origin.y;
}

// The shared state's "revision": decimal digits with one optional "+", 1 up to 2^64 − 1.
bool saved_revision(const Json& shared) {
  const Json* revision =
      shared.is_object() && shared.contains("revision") ? &shared["revision"] : nullptr;
  if (!revision || !revision->is_string()) return false;
  const auto value = control::scene_replica::read_revision(revision->get_ref<const std::string&>());
  return value && *value > 0;
}

// Its page connected, nothing on the way out, and showing the shared state: the shared "hash"
// when it is a text, else nothing shown yet. Else what it still waits for.
std::string_view courseware_unrested(const CoursewareControl& c) {
  if (!c.connected) return "courseware page not connected";
  if (c.saving || c.pending || c.saved_hash) return "courseware state on the way";
  if (!saved_revision(c.record)) return "courseware without a saved revision";
  const Json& hash = base::json::member_or_null(c.record, "hash");
  const bool shown =
      hash.is_string() ? c.applied_hash == hash.get_ref<const std::string&>() : !c.applied_hash;
  return shown ? std::string_view{} : "courseware page not showing the shared state";
}

bool ink_in_view_ready(const scene::Board& b) {
  if (!std::holds_alternative<scene::gesture::Idle>(b.model.gesture)) return true;
  if (scene::CheckProbe::all_ink_ready(b)) return true;  // then those in view are too
  const scene::SceneDocument& doc = b.model.doc;
  for (const scene::SceneObject& object : doc.objects) {
    if (!object.as<scene::InkContent>()) continue;
    const auto frame = doc.frame(object);
    if (frame && in_view(b, *frame) && !scene::CheckProbe::ink_object_ready(b, object.id))
      return false;
  }
  return true;
}

// The PDF pages and videos among the objects the last frame drew have their pictures and players.
bool drawn_media_ready(const scene::Board& b) {
  const scene::SceneDocument& doc = b.model.doc;
  if (doc.objects.empty()) return true;
  const auto drawn = scene::CheckProbe::drawn_objects(b);
  if (!drawn) return false;  // the board has not drawn what it holds now
  for (const scene::SceneObject* object : *drawn) {
    if (const auto* pdf = object->as<scene::PdfContent>()) {
      const auto frame = doc.frame(*object);
      if (!frame || !in_view(b, *frame)) continue;
      for (const scene::PdfPageRect& page : doc.pdf_pages_on_board(*object))
        if (!b.pictures().cache().page_images.contains(scene::PageKey{pdf->document, page.page}))
          return false;
    } else if (object->as<scene::VideoContent>()) {
      if (!b.embedded().videos.contains(object->id)) return false;
    }
  }
  return true;
}

}  // namespace

std::vector<std::string> CloudScene::courseware_failures() const {
  std::vector<std::string> out;
  for (const auto& [id, control] : courseware.controls)
    if (!control.status.empty()) out.push_back(control.status);
  return out;
}

bool CloudScene::courseware_shown(const Uuid& id) const {
  const auto listed = std::ranges::find_if(
      listed_objects, [&](const ListedObject& o) { return o.id == id && !o.live; });
  if (listed == listed_objects.end()) return false;
  const auto page = web_pages.find(listed->source_id);
  return page != web_pages.end() &&
         !std::holds_alternative<scene::PlainAddress>(page->second.entry);
}

bool CloudScene::board_materials_loaded(const scene::Board& b) const {
  for (const ListedObject& o : listed_objects) {
    if (o.live || !b.model.doc.get(o.id)) continue;
    const Uuid& key = o.source_id;
    if (!images.contains(key) && !pdf_pages.contains(key) && !videos.contains(key) &&
        !web_pages.contains(key))
      return false;
  }
  return true;
}

std::string_view CloudScene::unsettled(Cx& cx) const {
  if (!lesson.preparation_error.empty()) fail(lesson.preparation_error);
  if (!reading.failure.empty()) fail("PDF view: " + reading.failure);
  if (replica.failed) fail("scene save failed: " + replica.failed->second);
  if (!load_failures.empty()) fail("image hydration failed: " + debug_form(load_failures));
  if (!texts.failure.empty()) fail(texts.failure);
  for (const PendingInsert& insert : pending_inserts)
    if (insert.failure) fail("local file send failed: " + *insert.failure);

  if (!pending_inserts.empty()) return "inserts on the way";
  if (texts.saving || !texts.pending.empty()) return "texts on the way";
  if (reading.busy || !reading.pending.empty()) return "PDF reading";

  if (!ink.failure.empty()) fail("ink save: " + ink.failure);
  if (!ink.load_failure.empty()) fail("ink load: " + ink.load_failure);
  if (!ink.pending.empty() || !ink.changes.empty() || ink.queued || ink.retry_job || ink.active)
    return "ink on the way";
  // Every confirmed stroke has its points and is on the board.
  if (ink.confirmed().size() != ink.projected.size() || !ink.all_points_read())
    return "ink being read";

  const scene::Board& b = cx.read(board);
  if (!ink_in_view_ready(b)) return "ink in view not drawn";

  if (const auto failures = courseware_failures(); !failures.empty())
    fail("courseware: " + quoted_list(failures));
  for (const auto& [id, instance] : courseware.controls) {
    if (!courseware_shown(id)) continue;
    if (const std::string_view waits = courseware_unrested(instance); !waits.empty()) return waits;
  }

  if (!drawn_media_ready(b)) return "PDF pages or videos not drawn";
  if (!scene::CheckProbe::web_pages_ready(b)) return "web pages not ready";

  if (lesson.preparation_busy) return "lesson preparation";
  if (replica.in_flight || !replica.local_placements.empty() ||
      !replica.playback_requests.empty() || !replica.minimize_requests.empty())
    return "board changes on the way";
  if (loading.busy) return "board loading";
  if (!board_materials_loaded(b)) return "materials loading";
  return {};
}

bool CloudScene::is_settled(Cx& cx) const {
  return unsettled(cx).empty();
}

}  // namespace cloud_scene
