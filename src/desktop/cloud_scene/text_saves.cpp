// The shared texts between the board and the document: the board's text edits queued as saves,
// one save in flight at a time, its answer taken back, and the document's texts onto the board.
#include <algorithm>

#include "core/media_diagnostics/recorder.hpp"
#include "desktop/cloud_scene/cloud_scene.hpp"
#include "desktop/cloud_scene/ink/projection.hpp"

namespace cloud_scene {

namespace {

bool idle(const scene::Board& b) {
  return std::holds_alternative<scene::gesture::Idle>(b.model.gesture);
}

texts::TextBook book_of(CloudScene& s) {
  return {s.shared_texts, s.text_revisions, s.pending_text_saves};
}

gui::Task<void> run_text_save(gui::WeakEntity<CloudScene> weak, gui::App& app,
                              ink::Submitter submitter, texts::SaveStart start) {
  gui::Task<texts::SaveAnswer> job =
      app.background().spawn([submitter, id = start.id, save = start.save] {
        return texts::write_text(submitter, id, save);
      });
  texts::SaveAnswer answer = std::move(co_await job);
  (void)weak.update(app, [&](CloudScene& s, CloudScene::Cx& cx) {
    s.finish_text_save(std::move(start), std::move(answer), cx);
  });
}

// What a text's parent offers for its pages: listed or not, live, web, its PDF page ids.
texts::ParentPages parent_pages(const CloudScene& s, const Uuid& parent) {
  texts::ParentPages pages;
  const auto listed = std::ranges::find(s.listed_objects, parent, &ListedObject::id);
  if (listed == s.listed_objects.end()) return pages;
  pages.listed = true;
  pages.live = listed->live;
  if (listed->live) return pages;
  pages.web = s.web_pages.contains(listed->source_id);
  if (const auto found = s.pdf_pages.find(listed->source_id); found != s.pdf_pages.end())
    pages.pdf = found->second;
  return pages;
}

std::string failure_text(const std::string& error) {
  const std::string_view form = texts::kSaveFailed;
  const std::size_t at = form.find("{}");
  std::string text(form.substr(0, at));
  text += error;
  text += form.substr(at + 2);
  return text;
}

}  // namespace

void CloudScene::queue_board_texts(Cx& cx) {
  if (!texts_enabled) return;
  const scene::Board& b = cx.read(board);
  if (!idle(b)) return;
  std::map<Uuid, Json> now;
  for (const scene::SceneObject& o : b.model.doc.objects) {
    if (!o.as<scene::TextContent>()) continue;
    if (auto record = text_record(o)) now.emplace(o.id, std::move(*record));
  }
  texts::queue_edits(
      now, board_texts, [&](const Uuid& id) { return b.model.doc.objects.find(id) != nullptr; },
      book_of(*this));
  board_texts = std::move(now);
  sync_texts(cx);
}

void CloudScene::load_text_objects(Cx& cx) {
  const scene::Board& b = cx.read(board);
  if (!idle(b)) return;
  const auto page_ids = [this](const Uuid& parent) { return page_ids_of_parent(parent); };
  std::vector<std::pair<Uuid, std::optional<scene::SceneObject>>> changes;
  for (const auto& [id, record] : shared_texts) {
    if (pending_text_saves.contains(id) || b.editing_text(id)) continue;
    const bool deleted = texts::is_deleted(record);
    if (const auto parent = texts::parent_of(record);
        !deleted && parent && !b.model.doc.objects.find(*parent))
      continue;  // waits for its parent
    std::optional<scene::SceneObject> object = texts::object_of(id, record, page_ids);
    if (!object && !deleted) continue;  // an unreadable record changes nothing
    std::optional<Json> canonical = object ? text_record(*object) : std::nullopt;
    text_revisions[id] = texts::revision_text(record);
    const auto known = board_texts.find(id);
    if (!canonical && known == board_texts.end()) continue;
    if (canonical && known != board_texts.end() && texts::same_value(*canonical, known->second))
      continue;
    if (canonical) {
      board_texts[id] = std::move(*canonical);
    } else {
      board_texts.erase(id);
    }
    changes.emplace_back(id, std::move(object));
  }
  if (changes.empty()) return;
  cx.update(board, [&](scene::Board& bb, scene::Board::Cx& bcx) {
    scene::SceneDocument& doc = bb.model.doc;
    scene::IdSet ids;
    for (const auto& [id, _] : changes) ids.insert(id);
    doc.retain_history(ids);
    bool appended = false;
    for (auto& [id, object] : changes) {
      if (!object) {
        doc.objects.erase_if([&](const scene::SceneObject& o) { return o.id == id; });
        if (bb.model.picked == id) bb.model.picked.reset();
        std::erase(bb.model.selection, id);
      } else if (scene::SceneObject* held = doc.objects.find_mut(id)) {
        *held = std::move(*object);
      } else {
        doc.objects.push_back(std::move(*object));
        appended = true;
      }
    }
    if (appended) doc.restore_order();
    bcx.notify();
  });
}

void CloudScene::sync_texts(Cx& cx) {
  // A save whose answer a reconnect lost is already in the document: it is not sent again, and
  // a failure shown for it no longer holds.
  texts::settle_landed(book_of(*this));
  if (failed_text && !pending_text_saves.contains(*failed_text)) {
    failed_text.reset();
    text_failure.clear();
  }
  load_text_objects(cx);
  if (text_saving || !texts_enabled || !text_failure.empty() || !room || pending_text_saves.empty())
    return;
  const auto& [id, save] = *pending_text_saves.begin();
  texts::SaveStart start{id, save, room->connectionId, room->leaseTerm};
  text_saving = true;
  cx.spawn([submitter = ink_submitter(*room), start = std::move(start)](
               gui::WeakEntity<CloudScene> weak, gui::App& app) {
      return run_text_save(weak, app, submitter, start);
    }).detach();
}

void CloudScene::finish_text_save(texts::SaveStart start, texts::SaveAnswer answer, Cx& cx) {
  text_saving = false;
  if (!room || room->connectionId != start.connection || room->leaseTerm != start.lease_term) {
    cx.notify();
    return;
  }
  const auto parent = texts::parent_of(start.save.record);
  const bool parent_on_board = !parent || cx.read(board).model.doc.objects.find(*parent);
  const texts::SaveOutcome outcome =
      texts::complete_save(start, answer, parent_on_board, book_of(*this));
  if (outcome == texts::SaveOutcome::failed) {
    const std::string& error = answer.answer.error();
    media_diagnostics::record("text-write-failed",
                              texts::failure_fields(start, error, shared_texts.contains(start.id)));
    text_failure = failure_text(error);
    failed_text = start.id;
    cx.update(board,
              [&](scene::Board& b, scene::Board::Cx& bcx) { b.set_notice(text_failure, bcx); });
  }
  sync_texts(cx);
  cx.notify();
}

void CloudScene::retry_texts(Cx& cx) {
  text_failure.clear();
  failed_text.reset();
  sync_texts(cx);
  cx.notify();
}

texts::PageRef CloudScene::resolve_text_page(const Uuid& parent,
                                             std::optional<std::uint64_t> page) const {
  return texts::resolve_page(parent_pages(*this, parent), page);
}

std::optional<Json> CloudScene::text_record(const scene::SceneObject& object) const {
  return texts::record_of(object,
                          [this](const Uuid& parent) { return parent_pages(*this, parent); });
}

std::uint64_t CloudScene::object_revision(const Uuid& id) const {
  const auto found = shared_texts.find(id);
  return found == shared_texts.end() ? 0 : texts::revision_number(found->second);
}

std::optional<CloudScene::LiveAnchor> CloudScene::live_anchor(
    const scene::SceneDocument& doc, const std::optional<Uuid>& parent,
    const std::optional<Uuid>& page) const {
  if (!parent) return LiveAnchor{std::nullopt, scene::make_rect(0, 0, 1, 1)};
  const scene::SceneObject* holder = doc.get(*parent);
  if (holder == nullptr) return std::nullopt;
  std::optional<std::uint64_t> number;
  if (page) {
    if (!holder->as<scene::PdfContent>() && !holder->as<scene::WebContent>()) return std::nullopt;
    number = ink::page_index(*page, page_ids_of_parent(*parent));
    if (!number) return std::nullopt;
  }
  // The page must name itself back, so that a preview never lands on a page the save would not.
  const texts::PageRef resolved = resolve_text_page(*parent, number);
  if (!resolved || *resolved != page) return std::nullopt;
  const auto area = doc.parent_area(*parent, number);
  if (!area) return std::nullopt;
  return LiveAnchor{number, *area};
}

std::optional<scene::Rect> CloudScene::live_text_frame(const scene::SceneDocument& doc,
                                                       const Uuid& id,
                                                       const std::optional<Uuid>& parent,
                                                       const std::optional<Uuid>& page) const {
  if (doc.get(id) != nullptr) return std::nullopt;  // the saved text takes over
  const auto anchor = live_anchor(doc, parent, page);
  if (!anchor) return std::nullopt;
  return anchor->area;
}

Json CloudScene::text_status_json() const {
  Json pending = Json::array();
  for (const auto& [id, _] : pending_text_saves) pending.push_back(id.to_string());
  return Json{{"active", text_saving}, {"pending", std::move(pending)}, {"error", text_failure}};
}

}  // namespace cloud_scene
