// The shared classroom document onto the board: shared materials, stage windows and committed
// ink replace their local copies, local objects keep their places, local history never reaches
// shared objects, and shared files turn placeholders into PDFs and videos when they arrive. Also
// what the shared board view sets besides: hidden objects, and the ink and text grants, whose
// withdrawal takes away what the edit under way touched.
#include <algorithm>
#include <cstdint>
#include <string_view>

#include "desktop/scene/board.hpp"

namespace scene {

namespace {

// The one object a move or resize gesture works on, or the window it drags.
std::optional<Id> gesture_target(const Gesture& g) {
  if (const auto* one = std::get_if<gesture::MoveOne>(&g)) return one->id;
  if (const auto* set = std::get_if<gesture::MoveSet>(&g)) {
    if (set->entries.size() == 1) return set->entries.front().id;
  }
  if (const auto* drag = std::get_if<gesture::WindowDrag>(&g)) return drag->window;
  return std::nullopt;
}

bool gesture_moves(const Gesture& g, const Id& id) {
  if (const auto* one = std::get_if<gesture::MoveOne>(&g)) return one->id == id;
  if (const auto* set = std::get_if<gesture::MoveSet>(&g)) {
    return std::ranges::any_of(set->entries, [&](const auto& e) { return e.id == id; });
  }
  return false;
}

// A window's title as its record names it: the two names given for its source, or no name and
// the source's id text.
bool same_title(const base::json::Json& title, const std::string& first,
                const std::string& second) {
  return title.is_array() && title.size() == 2 && title[0].is_string() && title[1].is_string() &&
         title[0].get_ref<const std::string&>() == first &&
         title[1].get_ref<const std::string&>() == second;
}
// The id's canonical text, compared where it stands instead of written out.
bool is_id_text(std::string_view text, const Id& id) {
  constexpr std::string_view hex = "0123456789abcdef";
  if (text.size() != 36) return false;
  std::size_t at = 0;
  for (const std::uint8_t byte : id.bytes) {
    if (at == 8 || at == 13 || at == 18 || at == 23) {
      if (text[at++] != '-') return false;
    }
    if (text[at] != hex[byte >> 4] || text[at + 1] != hex[byte & 15]) return false;
    at += 2;
  }
  return true;
}
bool same_id_title(const base::json::Json& title, const Id& source) {
  return title.is_array() && title.size() == 2 && title[0].is_string() && title[1].is_string() &&
         title[0].get_ref<const std::string&>().empty() &&
         is_id_text(title[1].get_ref<const std::string&>(), source);
}

}  // namespace

void Board::apply_shared_objects(const std::vector<SharedRecord>& records, bool may_edit,
                                 const SharedNames& names, Cx& cx) {
  locks_.may_edit_shared = may_edit;
  IdSet a;
  a.reserve(records.size());
  for (const SharedRecord& r : records) a.insert(r.id);
  IdSet gone;
  for (const Id& id : locks_.shared_ids) {
    if (!a.contains(id)) gone.insert(id);
  }

  if (auto target = gesture_target(model.gesture)) {
    if (gone.contains(*target) || (!locks_.may_edit_shared && a.contains(*target))) {
      model.gesture = gesture::Idle{};
    }
  }
  if (model.picked && gone.contains(*model.picked)) model.picked.reset();

  SceneDocument& doc = model.doc;
  if (!gone.empty()) {
    doc.objects.erase_if([&](const SceneObject& o) {
      return gone.contains(o.id) || (o.attachment && gone.contains(o.attachment->parent));
    });
    for (const Id& id : gone) {
      doc.web_pages.erase(id);
      doc.pdf_views.erase(id);
    }
    IdSet trim = locks_.shared_ids;
    trim.insert(a.begin(), a.end());
    doc.retain_history(trim);
  } else {
    doc.retain_history(a);  // every id held before is still listed
  }

  const auto* window_drag = std::get_if<gesture::WindowDrag>(&model.gesture);
  // The windows of the last pass are taken over where they stand, so that an unchanged list
  // builds no titles again.
  std::vector<SceneWindow> previous = std::move(doc.windows);
  std::vector<SceneWindow> windows;
  windows.reserve(previous.size());
  for (const SharedRecord& r : records) {
    if (r.kind != 0) {
      const auto n = names.find(r.source);
      const std::size_t at = windows.size();
      const bool kept = at < previous.size() && previous[at].id == r.id;
      Rect frame = r.frame;
      if (window_drag && window_drag->window == r.id) {
        auto current = kept ? previous.begin() + static_cast<std::ptrdiff_t>(at)
                            : std::ranges::find(previous, r.id, &SceneWindow::id);
        if (current != previous.end()) frame = current->frame;
      }
      if (kept &&
          (n != names.end() ? same_title(previous[at].content, n->second.first, n->second.second)
                            : same_id_title(previous[at].content, r.source))) {
        windows.push_back(std::move(previous[at]));
        windows.back().frame = frame;
      } else if (n != names.end()) {
        windows.push_back({web::Json::array({n->second.first, n->second.second}), r.id, frame});
      } else {
        windows.push_back({web::Json::array({std::string(), r.source.to_string()}), r.id, frame});
      }
      continue;
    }
    if (const SceneObject* existing = doc.objects.find(r.id)) {
      // Only a frame that changes is written: an untouched object stays out of the list's log.
      if (existing->frame != r.frame && !gesture_moves(model.gesture, r.id))
        doc.objects.find_mut(r.id)->frame = r.frame;
      continue;
    }
    SceneObject o;
    o.id = r.id;
    o.frame = r.frame;
    o.title = r.title;
    const embedded::Media& media = media_.state();
    if (auto web = media.web_sources.find(r.source); web != media.web_sources.end()) {
      o.content = WebContent{web->second.address, web->second.entry, r.source};
    } else if (media.shared_videos.contains(r.source)) {
      o.content = VideoContent{r.source, 0};
    } else if (auto pdf = pictures_.cache().pdfs.find(r.source);
               pdf != pictures_.cache().pdfs.end() && pdf->second.sizes) {
      o.content =
          PdfContent{std::make_shared<const std::vector<Vec2>>(*pdf->second.sizes), r.source, 0};
    } else {
      o.content = ImageContent{r.source};
    }
    doc.objects.push_back(std::move(o));
  }
  doc.windows = std::move(windows);

  // The shared objects take the records' order within the places they hold; every other object
  // keeps its place.
  std::vector<Id> order;
  order.reserve(records.size());
  for (const SharedRecord& r : records) order.push_back(r.id);
  doc.objects.arrange(order);
  doc.restore_order();
  locks_.shared_ids = std::move(a);
  if (model.refresh_stroke_parent()) cx.emit(ObjectsChanged{});
  media_.sync_videos(*this, cx);
  media_.sync_pages(*this, cx);
  cx.notify();
}

void Board::apply_shared_ink(const std::vector<SceneObject>& objects, const IdSet& known, Cx& cx) {
  if (!std::holds_alternative<gesture::Idle>(model.gesture)) return;
  IdSet s;
  for (const SceneObject& o : objects) s.insert(o.id);
  IdSet x = locks_.shared_ink_ids;
  x.insert(known.begin(), known.end());
  SceneDocument& doc = model.doc;
  doc.objects.erase_if([&](const SceneObject& o) { return x.contains(o.id) && !s.contains(o.id); });
  for (const SceneObject& o : objects) {
    if (SceneObject* existing = doc.objects.find_mut(o.id)) {
      *existing = o;
    } else {
      doc.objects.push_back(o);
    }
  }
  // The projected ink takes the projection's order within the places it holds.
  std::vector<Id> order;
  order.reserve(objects.size());
  for (const SceneObject& o : objects) order.push_back(o.id);
  doc.objects.arrange(order);
  doc.restore_order();
  doc.retain_history(x);
  locks_.shared_ink_ids = std::move(s);
  if (model.picked) {
    if (locks_.shared_ink_ids.contains(*model.picked)) {
      locks_.undo_targets_ink = true;
    } else if (!doc.get(*model.picked)) {
      model.picked.reset();
    }
  }
  cx.notify();
}

void Board::follow_shared_pdf_pages(const std::unordered_map<Id, std::uint64_t, IdHash>& pages,
                                    Cx& cx) {
  bool changed = false;
  for (std::size_t i = 0; i < model.doc.objects.size(); ++i) {
    const SceneObject& o = model.doc.objects[i];
    const auto* pdf = o.as<PdfContent>();
    auto page = pages.find(o.id);
    if (!pdf || page == pages.end() || !pdf->page_sizes) continue;
    if (page->second < pdf->page_sizes->size() && page->second != pdf->page) {
      model.doc.objects.at_mut(i).as<PdfContent>()->page = page->second;
      changed = true;
    }
  }
  if (model.refresh_stroke_parent()) cx.emit(ObjectsChanged{});
  if (changed) cx.notify();
}

void Board::set_hidden(std::vector<Id> next, Cx& cx) {
  auto& hidden = model.doc.hidden;
  if (next == hidden) return;
  IdSet before(hidden.begin(), hidden.end());
  std::vector<Id> newly;
  for (const Id& id : next) {
    if (!before.contains(id)) newly.push_back(id);
  }
  auto is_new = [&](const Id& id) {
    return std::find(newly.begin(), newly.end(), id) != newly.end();
  };
  if (const auto* one = std::get_if<gesture::MoveOne>(&model.gesture); one && is_new(one->id)) {
    model.finish_gesture();
  }
  if (model.picked && is_new(*model.picked)) model.picked.reset();
  hidden = std::move(next);
  if (model.refresh_stroke_parent()) cx.emit(ObjectsChanged{});
  cx.notify();
}

void Board::set_object_hidden(const Id& id, bool hide, Cx& cx) {
  std::vector<Id> next = model.doc.hidden;
  std::erase(next, id);
  if (hide) {
    const SceneObject* object = model.doc.get(id);
    if (object && !object->is_annotation()) next.push_back(id);
    set_hidden(std::move(next), cx);
  } else {
    set_hidden(std::move(next), cx);
    if (raise(id)) model.picked = id;
  }
  objects_changed(cx);
}

namespace {
// Drawing and erasing; moves and window drags are judged by their objects.
bool writes_ink(const Gesture& g) {
  return std::holds_alternative<gesture::Ink>(g) || std::holds_alternative<gesture::Erase>(g);
}
}  // namespace

void Board::set_ink_edit_grants(bool writable, IdSet editable, Cx& cx) {
  locks_.board_write = writable ? 1 : 0;
  locks_.writable_ink_ids = std::move(editable);
  if (!writable && writes_ink(model.gesture)) {
    model.gesture = gesture::Idle{};
  } else if (auto* erase = std::get_if<gesture::Erase>(&model.gesture)) {
    std::erase_if(erase->pass.hits, [&](const auto& hit) {
      return locks_.shared_ink_ids.contains(hit.first) &&
             !locks_.writable_ink_ids.contains(hit.first);
    });
  }
  std::vector<Id> locked;
  std::erase_if(model.selection, [&](const Id& id) {
    if (!is_locked(id)) return false;
    locked.push_back(id);
    return true;
  });
  if (auto* one = std::get_if<gesture::MoveOne>(&model.gesture); one && is_locked(one->id)) {
    if (SceneObject* object = model.doc.objects.find_mut(one->id)) object->frame = one->start_frame;
    ++model.doc.revision;
    model.gesture = gesture::Idle{};
  } else if (auto* set = std::get_if<gesture::MoveSet>(&model.gesture)) {
    const bool withdrawn = std::ranges::any_of(set->entries, [&](const auto& entry) {
      return std::ranges::find(locked, entry.id) != locked.end();
    });
    if (withdrawn) {
      for (const auto& entry : set->entries)
        if (SceneObject* object = model.doc.objects.find_mut(entry.id))
          object->frame = entry.start_frame;
      ++model.doc.revision;
      model.gesture = gesture::Idle{};
    }
  }
  cx.notify();
}

void Board::set_text_edit_grants(bool granted, IdSet editable, IdSet shared, Cx& cx) {
  locks_.text_grant_mode = granted ? 1 : 0;
  locks_.editable_texts = std::move(editable);
  locks_.shared_texts = std::move(shared);
  texts_.grants_changed(*this, cx);
  cx.notify();
}

}  // namespace scene
