// The shared texts between the board and the document: the board's text edits queued as saves,
// one save in flight at a time, its answer taken back, and the document's texts onto the board.
#include <algorithm>
#include <utility>

#include "core/media_diagnostics/recorder.hpp"
#include "desktop/check_support/fault_points.hpp"
#include "desktop/cloud_scene/cloud_scene.hpp"
#include "desktop/cloud_scene/ink/projection.hpp"

namespace cloud_scene {

namespace {

// Queueing and loading both wait for the end of a gesture, so a text halfway through a drag is
// neither queued nor overwritten.
bool idle(const scene::Board& b) {
  return std::holds_alternative<scene::gesture::Idle>(b.model.gesture);
}

texts::TextBook book_of(CloudScene& s) {
  return s.texts.book();
}

// The write blocks, so it runs on the background executor with its own copies of what it needs;
// `start` is then still whole when it moves into finish_text_save.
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

// Whether the parent still offers `known`, read in place (no page list copied).
bool same_parent(const CloudScene& s, const Uuid& parent, const texts::ParentPages& known) {
  // The tests mirror parent_pages step by step. A new field there needs its test here, or
  // load_text_objects may keep a text that was built for outdated pages.
  const auto listed = std::ranges::find(s.listed_objects, parent, &ListedObject::id);
  if (listed == s.listed_objects.end()) return !known.listed;
  if (!known.listed || known.live != listed->live) return false;
  if (listed->live) return true;
  if (known.web != s.web_pages.contains(listed->source_id)) return false;
  const auto pages = s.pdf_pages.find(listed->source_id);
  if (pages == s.pdf_pages.end()) return !known.pdf;
  return known.pdf && *known.pdf == pages->second;
}

std::string failure_text(const std::string& error) {
  // The form must hold a "{}", which the error replaces: "A {} B" with the error "x" gives "A x
  // B".
  const std::string_view form = texts::kSaveFailed;
  const std::size_t at = form.find("{}");
  std::string text(form.substr(0, at));
  text += error;
  text += form.substr(at + 2);
  return text;
}

}  // namespace

void CloudScene::queue_board_texts(Cx& cx) {
  if (!texts.enabled) return;
  const scene::Board& b = cx.read(board);
  if (!idle(b)) return;
  std::map<Uuid, Json> now;
  for (const scene::SceneObject& o : b.model.doc.objects) {
    if (!o.as<scene::TextContent>()) continue;
    if (auto record = text_record(o)) now.emplace(o.id, std::move(*record));
  }
  // The old baseline must be compared before the next line replaces it; after that, an edit
  // already queued no longer shows as a difference.
  texts::queue_edits(
      now, texts.on_board, [&](const Uuid& id) { return b.model.doc.objects.find(id) != nullptr; },
      book_of(*this));
  texts.on_board = std::move(now);
  sync_texts(cx);
}

void CloudScene::load_text_objects(Cx& cx) {
  const scene::Board& b = cx.read(board);
  if (!idle(b)) return;
  const auto page_ids = [this](const Uuid& parent) { return page_ids_of_parent(parent); };
  std::vector<std::pair<Uuid, std::optional<scene::SceneObject>>> changes;
  for (const auto& [id, record] : texts.shared) {
    // A text with a queued save, or one being edited, keeps the board's version; the document's
    // copy is taken once neither holds.
    if (texts.pending.contains(id) || b.texts().editing(id)) continue;
    const bool deleted = texts::is_deleted(record);
    const auto parent = texts::parent_of(record);
    if (!deleted && parent && !b.model.doc.objects.find(*parent)) continue;  // waits for its parent
    // A record, parent and board copy all as they were when it was last built: nothing to do.
    const texts::Memo memo = texts.memo(id, record, [&](const texts::ParentPages& known) {
      return parent && same_parent(*this, *parent, known);
    });
    if (memo == texts::Memo::unreadable) continue;
    if (memo == texts::Memo::same) {
      texts.keep_revision(id, record);
      continue;
    }
    ++texts.builds;
    auto parent_pages_now = parent ? std::optional(parent_pages(*this, *parent)) : std::nullopt;
    std::optional<scene::SceneObject> object = texts::object_of(id, record, page_ids);
    if (!object && !deleted) {
      texts.built(id, record, parent_pages_now, std::nullopt, true);
      continue;  // an unreadable record changes nothing
    }
    // The object goes back through text_record, as queue_board_texts does with the board, so both
    // sides compare in one form. The raw record may also carry members such as "revision", which a
    // board record lacks.
    std::optional<Json> canonical = object ? text_record(*object) : std::nullopt;
    texts.keep_revision(id, record);
    const auto known = texts.on_board.find(id);
    // For a deletion, same means that the baseline holds nothing, so a text already removed here
    // causes no board update.
    const bool same =
        canonical ? known != texts.on_board.end() && texts::same_value(*canonical, known->second)
                  : known == texts.on_board.end();
    if (!same) {
      if (canonical) {
        // The baseline must change along with the board; otherwise the next queue_board_texts
        // would take the document's text for a local edit and send it back.
        texts.on_board[id] = std::move(*canonical);
      } else {
        texts.on_board.erase(id);
      }
      changes.emplace_back(id, std::move(object));
    }
    // Looked up again, because the entry that `known` pointed to may have been erased or only just
    // added.
    const auto held = texts.on_board.find(id);
    texts.built(id, record, std::move(parent_pages_now),
                held == texts.on_board.end() ? std::nullopt : std::optional(held->second), false);
  }
  if (changes.empty()) return;
  cx.update(board, [&](scene::Board& bb, scene::Board::Cx& bcx) {
    scene::SceneDocument& doc = bb.model.doc;
    scene::IdSet ids;
    for (const auto& [id, _] : changes) ids.insert(id);
    doc.retain_history(ids);
    bool appended = false;
    for (auto& [id, object] : changes) {
      // No object means a deletion. The pick and the selection let go of the id too, so neither
      // names an object that is gone.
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
    // push_back puts a new text last whatever its place, so the order is restored once after the
    // loop; a text replaced in place keeps its position.
    if (appended) doc.restore_order();
    bcx.notify();
  });
}

void CloudScene::sync_texts(Cx& cx) {
  // A save whose answer a reconnect lost is already in the document: it is not sent again, and
  // a failure shown for it no longer holds.
  texts::settle_landed(book_of(*this));
  if (texts.failed && !texts.pending.contains(*texts.failed)) {
    texts.failed.reset();
    texts.failure.clear();
  }
  // Runs after the settling above, so a text whose save has just left the queue can take the
  // document's copy in the same round.
  load_text_objects(cx);
  // finish_text_save calls back here to start the next save. A shown failure holds up the whole
  // queue, not just its own text, until retry_texts clears it or the failed text leaves the queue.
  if (texts.saving || !texts.enabled || !texts.failure.empty() || !room || texts.pending.empty())
    return;
  // A fault of the checks: the board's texts stay on this board and never reach the class.
  if (PELU_FAULT("board-texts-never-sent")) return;
  // Save, connection and lease term are copied, since the queued entry may be edited and the room
  // may change while the write is under way.
  const auto& [id, save] = *texts.pending.begin();
  texts::SaveStart start{id, save, room->connectionId, room->leaseTerm};
  // Set before the spawn, so that another call of sync_texts cannot start a second write.
  texts.saving = true;
  cx.spawn([submitter = ink_submitter(*room), start = std::move(start)](
               gui::WeakEntity<CloudScene> weak, gui::App& app) {
      return run_text_save(weak, app, submitter, start);
    }).detach();
}

void CloudScene::finish_text_save(texts::SaveStart start, texts::SaveAnswer answer, Cx& cx) {
  texts.saving = false;
  const bool discard = std::exchange(texts.discard_waiting, false);
  // The answer counts only for the connection and lease term the save began with. If the term went
  // from 3 to 4 meanwhile, the answer is ignored and the save stays queued, unless a discard was
  // waiting; settle_landed removes it if the document turns out to hold it.
  if (!room || room->connectionId != start.connection || room->leaseTerm != start.lease_term) {
    if (discard) discard_unsaved_texts(cx);
    cx.notify();
    return;
  }
  const auto parent = texts::parent_of(start.save.record);
  // A text without a parent passes. One whose parent has left the board is dropped by
  // complete_save, even when the write succeeded.
  const bool parent_on_board = !parent || cx.read(board).model.doc.objects.find(*parent);
  const texts::SaveOutcome outcome =
      texts::complete_save(start, answer, parent_on_board, book_of(*this));
  if (outcome == texts::SaveOutcome::failed) {
    const std::string& error = answer.answer.error();
    media_diagnostics::record("text-write-failed",
                              texts::failure_fields(start, error, texts.shared.contains(start.id)));
    texts.failure = failure_text(error);
    texts.failed = start.id;
    cx.update(board,
              [&](scene::Board& b, scene::Board::Cx& bcx) { b.set_notice(texts.failure, bcx); });
  }
  if (discard) {
    discard_unsaved_texts(cx);
    return;
  }
  sync_texts(cx);
  cx.notify();
}

// The failed save is still queued, so clearing the message is enough to let sync_texts send again.
// It starts with the smallest id, which need not be the text that failed.
void CloudScene::retry_texts(Cx& cx) {
  texts.failure.clear();
  texts.failed.reset();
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
  return texts.object_revision(id);
}

// Turns a parent and a page id into a page number and an area of `doc`, giving none as soon as one
// step cannot be resolved. Without a parent the area is the rectangle 0, 0, 1, 1.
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
  // A page id found at index 2 must come back when page 2 is resolved. Without a page id the
  // answer must be no page, so a PDF whose page list is known gives no anchor here.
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
  return texts.status_json();
}

}  // namespace cloud_scene
