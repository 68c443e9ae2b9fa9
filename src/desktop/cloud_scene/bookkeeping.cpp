// Handing the replica's objects, the PDF pages and the reading positions to the board, each only
// when it changed, and the small lookups of what is still unsaved.
#include <algorithm>

#include "core/scene/edit_touches.hpp"
#include "desktop/check_support/fault_points.hpp"
#include "desktop/cloud_scene/cloud_scene.hpp"

namespace cloud_scene {

namespace {

// Only file sources have an asset version; a live source gives none.
std::optional<Uuid> asset_version_of(const model::board::Material& m) {
  if (const auto* file = std::get_if<model::board::Source::File>(&m.source.value))
    return file->asset_version_id;
  return std::nullopt;
}

// Gives the zero-based position of a page id in the document's page list, which is the form the
// board uses, or none when the id is not in the list.
std::optional<std::uint64_t> index_of(const std::vector<Uuid>& pages, const Uuid& page) {
  const auto found = std::ranges::find(pages, page);
  if (found == pages.end()) return std::nullopt;
  return static_cast<std::uint64_t>(found - pages.begin());
}

}  // namespace

// Hands the replica's listing to the board in two steps: a cheap comparison of inputs first, then
// one of the built list, as changed inputs can still produce the same list. The minimized state
// and the PDF pages are pushed on both paths, because they can change while the listing stands.
void CloudScene::sync_listed_objects(Cx& cx) {
  // The fault lets a student's board arrange the class's objects: what the class must refuse.
  const bool arrange = (teacher && can_edit_materials) || PELU_FAULT("student-board-arranges");
  if (listing_.unchanged(replica, arrange, can_edit_materials)) {
    push_minimized(cx);
    push_pdf_pages(cx);
    return;
  }
  std::vector<ListedObject> list = replica.listed_objects();
  if (listing_.differs(list, listed_objects, arrange, can_edit_materials)) {
    std::vector<scene::SharedRecord> records;
    records.reserve(list.size());
    for (const ListedObject& o : list) {
      const auto& p = o.placement;
      records.push_back({o.id, scene::make_rect(p.x, p.y, p.width, p.height),
                         static_cast<std::uint32_t>(p.z_index),
                         static_cast<std::uint8_t>(o.live ? 1 : 0), o.source_id, o.title});
    }
    scene::SharedNames names(video_bindings.begin(), video_bindings.end());
    // The board is updated before the copy below is replaced, as the records were built from the
    // new list.
    cx.update(board, [&](scene::Board& b, scene::Board::Cx& bcx) {
      b.apply_shared_objects(records, arrange, names, bcx);
    });
    // Must come before push_pdf_pages, which walks listed_objects to find each object's page.
    listed_objects = std::move(list);
    listing_.pushed(arrange, can_edit_materials);
    ++pushes.objects;
    cx.notify();
  }
  push_minimized(cx);
  push_pdf_pages(cx);
}

// Translates each listed PDF's current page id into an index and hands the map over when it
// differs from the last one. With pages A, B and C and the replica at B, the board gets 1. Objects
// whose page or page list is not known yet are left out.
void CloudScene::push_pdf_pages(Cx& cx) {
  std::map<Uuid, std::uint64_t> pages;
  if (!pdf_pages.empty()) {
    for (const ListedObject& o : listed_objects) {
      if (o.live) continue;
      const auto page = replica.page_of(o.id);
      const auto list = pdf_pages.find(o.source_id);
      if (!page || list == pdf_pages.end()) continue;
      if (auto index = index_of(list->second, *page)) pages.emplace(o.id, *index);
    }
  }
  if (reading.shown_pages != pages) {
    reading.shown_pages = pages;
    std::unordered_map<scene::Id, std::uint64_t, scene::IdHash> shown(pages.begin(), pages.end());
    cx.update(board, [&](scene::Board& b, scene::Board::Cx& bcx) {
      b.follow_shared_pdf_pages(shown, bcx);
    });
  }
  // Runs even when the page map is the same, since reading positions change independently of it.
  push_reading_to_board(cx);
}

// Builds the reading views from the known view states and hands them to the board if they differ
// from the last set. A state is skipped when its object is gone, is not a file, has no page list,
// or its anchor names a page outside that list.
void CloudScene::push_reading_to_board(Cx& cx) {
  const auto now = lease_clock();
  std::vector<ReadingView> views;
  if (!pdf_pages.empty()) {
    for (const auto& [id, sync] : reading.views) {
      const auto object = replica.objects.find(id);
      if (object == replica.objects.end()) continue;
      const auto version = asset_version_of(object->second);
      if (!version) continue;
      const auto list = pdf_pages.find(*version);
      if (list == pdf_pages.end()) continue;
      // The anchor that takes the lease into account needs both a lease and a clock; without
      // either, the state's own anchor is used.
      const auto anchor =
          now && reading.lease ? sync.shown_anchor(*reading.lease, *now) : sync.state.anchor;
      const auto page = index_of(list->second, anchor.page_id);
      if (!page) continue;
      views.push_back(
          {id,
           *page,
           {static_cast<float>(anchor.point.x), static_cast<float>(anchor.point.y)},
           {static_cast<float>(anchor.viewport.x), static_cast<float>(anchor.viewport.y)},
           static_cast<float>(anchor.zoom)});
    }
  }
  if (reading.shown_views == views) return;
  reading.shown_views = views;
  cx.update(board, [&](scene::Board& b, scene::Board::Cx& bcx) {
    for (const ReadingView& v : views) {
      const scene::SceneObject* o = b.model.doc.get(v.object);
      const auto* pdf = o ? o->as<scene::PdfContent>() : nullptr;
      // The page index came from the page list, so it is checked again against the sizes the
      // board's document holds before it is used.
      if (!pdf || !pdf->page_sizes || v.page >= pdf->page_sizes->size()) continue;
      auto view = scene::PdfView::from_anchor(pdf->page_sizes, v.page, v.point, v.viewport, v.zoom,
                                              o->frame);
      if (view) b.reading().set_reading_view(b, v.object, *view, bcx);
    }
  });
}

// Takes a reading update sent live by another participant. All the checks come before
// accept_remote, so a refusal by any of them leaves the view as it was; true means that the update
// was accepted and passed on to the board push.
bool CloudScene::accept_live_reading(const Uuid& material, const Uuid& asset_version,
                                     const control::pdf_view::ViewUpdate& update,
                                     const model::pdf_view::LeaseIdentity& sender, Cx& cx) {
  const auto now = lease_clock();
  // Whether the sender holds control depends on the time, so without a clock nothing is accepted.
  if (!now) return false;
  const auto sync = reading.views.find(material);
  if (sync == reading.views.end() || sync->second.state.asset_version_id != asset_version)
    return false;
  // The sender must be the current controller of this material's view, not merely know the
  // material and its version.
  if (!model::pdf_view::Controller::held_by(sync->second.state.controller, sender, *now))
    return false;
  const auto pages = pdf_pages.find(asset_version);
  // The anchor's page must belong to this asset version, or it would have no index to show.
  if (pages == pdf_pages.end() || !index_of(pages->second, update.anchor.page_id)) return false;
  if (!sync->second.accept_remote(update)) return false;
  push_reading_to_board(cx);
  return true;
}

// Drops the text drafts and restores the saved texts. During a save it only notes the request and
// leaves the drafts alone.
void CloudScene::discard_unsaved_texts(Cx& cx) {
  if (texts.saving) {
    texts.discard_waiting = true;
    cx.notify();
    return;
  }
  scene::IdSet drafts;
  scene::IdSet never_saved;
  // Both sets are needed: with drafts A and B where only A is shared, undo entries touching either
  // one go, but only B is removed from the board as never saved.
  for (const auto& [id, _] : texts.pending) {
    drafts.insert(id);
    if (!texts.shared.contains(id)) never_saved.insert(id);
  }
  texts.pending.clear();
  texts.failure.clear();
  texts.failed.reset();
  for (const Uuid& id : never_saved) texts.on_board.erase(id);
  // No undo may bring a draft back; a saved text returns as the document holds it.
  cx.update(board, [&](scene::Board& b, scene::Board::Cx& bcx) {
    b.discard_objects(
        [&](const scene::SceneEdit& entry) { return !scene::edit_touches(entry, drafts); },
        never_saved, bcx);
  });
  // Runs after the drafts are gone, so that texts with a saved form are loaded again in that form.
  load_text_objects(cx);
  cx.notify();
}

// Removes the insert only if it has failed; one with the same id and no failure stays.
void CloudScene::dismiss_failed_insert(const Uuid& id, Cx& cx) {
  std::erase_if(pending_inserts,
                [&](const PendingInsert& p) { return p.id == id && p.failure.has_value(); });
  cx.notify();
}

// Only shared texts have an author to look up, so any other id, such as an unsaved draft's, gives
// none.
std::optional<Uuid> CloudScene::object_author(const Uuid& id) const {
  const auto found = texts.shared.find(id);
  if (found == texts.shared.end()) return std::nullopt;
  return uuid_text(member(found->second, "authorParticipantId"));
}

// Collects one label per kind of unsaved work, always in the order ink, texts, courseware,
// reading. Any single condition is enough for its label, and an empty result means that none of
// them holds.
std::vector<std::string> unsaved_work_labels(const CloudScene& s) {
  std::vector<std::string> labels;
  const InkSync& ink = s.ink;
  if (!ink.pending.empty() || !ink.changes.empty() || ink.queued || ink.retry_job || ink.active)
    labels.emplace_back("笔迹");
  if (s.texts.saving || !s.texts.pending.empty()) labels.emplace_back("文字");
  const auto& r = s.replica;
  // A control counts while it is saving, has a pending state or still carries a saved hash.
  const bool courseware = std::ranges::any_of(s.courseware.controls, [](const auto& e) {
    return e.second.saving || e.second.pending || e.second.saved_hash;
  });
  // Failed changes count as well as those in flight, since neither has been committed.
  if (courseware || r.in_flight || r.failed || !r.local_placements.empty() ||
      !r.playback_requests.empty() || !r.pending_materials.empty())
    labels.emplace_back("课件");
  if (s.reading.busy || !s.reading.pending.empty()) labels.emplace_back("共享阅读");
  return labels;
}

}  // namespace cloud_scene
