// The edits a user can take back, and the two history steps.
#include <algorithm>
#include <cmath>
#include <unordered_map>

#include "core/scene/document.hpp"
#include "core/scene/edit_touches.hpp"

namespace scene {

namespace {

// Both objects must hold text, since the pointers are used unchecked; replace_object tests that
// first. Title and attachment are not compared.
bool same_text(const SceneObject& a, const SceneObject& b) {
  const auto* x = a.as<TextContent>();
  const auto* y = b.as<TextContent>();
  return x->text == y->text && x->size == y->size && x->color == y->color && x->bold == y->bold &&
         x->font == y->font && a.frame == b.frame;
}

IdSet id_set(const std::vector<IndexedObject>& items) {
  IdSet ids;
  for (const auto& item : items) ids.insert(item.object.id);
  return ids;
}

// Objects are matched by id and not by index, so this still works after the list has been laid out
// anew.
void remove_listed(ObjectList& objects, const std::vector<IndexedObject>& items) {
  if (items.empty()) return;
  const IdSet ids = id_set(items);
  objects.erase_if([&](const SceneObject& o) { return ids.contains(o.id); });
}

void insert_listed(ObjectList& objects, const std::vector<IndexedObject>& items) {
  objects.insert_all(items);
}

// The ids in list order right after a removal or erase pass: `before` without the removed
// objects, with the added ones at their indexes.
std::vector<Id> order_after(const std::vector<Id>& before,
                            const std::vector<IndexedObject>& removed,
                            const std::vector<IndexedObject>& added) {
  // Added indexes count in the finished list. With A B C before, B removed and B1, B2 added at 1
  // and 2, the result is A B1 B2 C.
  const IdSet gone = id_set(removed);
  std::vector<Id> after;
  after.reserve(before.size() + added.size());
  std::size_t next = 0;
  auto place_added = [&] {
    // An added object is due once the new list has grown to its index. The loop also places
    // neighbours that follow one another directly.
    while (next < added.size() && added[next].index <= after.size()) {
      after.push_back(added[next++].object.id);
    }
  };
  for (const Id& id : before) {
    if (gone.contains(id)) continue;
    place_added();
    after.push_back(id);
  }
  // Pieces that belong behind the last kept object are still waiting here.
  for (; next < added.size(); ++next) after.push_back(added[next].object.id);
  return after;
}

// Undo (or redo) of a removal or erase pass. Objects go back by index, then every object the
// step saw returns to the order it had: a later step may have re-laid the list since (a removal
// can change the layers), and the indexes alone would then put them in the wrong layer.
void step_exchange(ObjectList& objects, const std::vector<IndexedObject>& take,
                   const std::vector<IndexedObject>& put, const std::vector<Id>& order) {
  // The taken objects leave first, because the stored indexes of the others count in a list
  // without them.
  remove_listed(objects, take);
  insert_listed(objects, put);
  objects.arrange(order);
}

// What each removed object followed in the list before the removal.
std::vector<std::optional<Id>> followed(const ObjectList& objects,
                                        const std::vector<IndexedObject>& items) {
  // Must run while the items are still in the list, since their indexes are used to look up the
  // neighbour in front. An item at index 0 gets no id.
  std::vector<std::optional<Id>> after;
  after.reserve(items.size());
  for (const IndexedObject& item : items)
    after.push_back(item.index == 0 ? std::nullopt : std::optional<Id>(objects[item.index - 1].id));
  return after;
}

// Undo of a removal: each object goes back right after the one it followed, which is still
// there or was put back before it (they go in list order); by its index when that one went.
void put_back(ObjectList& objects, const std::vector<IndexedObject>& items,
              const std::vector<std::optional<Id>>& after) {
  for (std::size_t i = 0; i < items.size(); ++i) {
    std::size_t at = items[i].index;
    // No id to follow means the object was first, so it goes to the front.
    if (i >= after.size() || !after[i]) {
      at = 0;
    } else if (auto before = objects.index_of(*after[i])) {
      at = *before + 1;
    }
    // Objects go in one at a time so that the next lookup can find them. If B and C were removed
    // from A B C D, B returns after A, and C then returns after B.
    objects.insert_all({IndexedObject{at, items[i].object}});
  }
}

// An object that is no longer in the list is skipped.
void set_frame(ObjectList& objects, const Id& id, const Rect& frame) {
  if (SceneObject* object = objects.find_mut(id)) object->frame = frame;
}

// Stable sort by position in `ids`; objects not listed go last in their present order.
void reorder(ObjectList& objects, const std::vector<Id>& ids) {
  std::unordered_map<Id, std::size_t, IdHash> rank;
  // For an id listed twice, the first position counts.
  for (std::size_t i = 0; i < ids.size(); ++i) rank.try_emplace(ids[i], i);
  std::vector<std::size_t> order(objects.size());
  std::vector<std::size_t> key(objects.size());
  for (std::size_t i = 0; i < objects.size(); ++i) {
    order[i] = i;
    auto it = rank.find(objects[i].id);
    // Objects not listed share a key beyond every listed one, and the stable sort keeps them in
    // their present order.
    key[i] = it == rank.end() ? ids.size() : it->second;
  }
  std::stable_sort(order.begin(), order.end(),
                   [&](std::size_t a, std::size_t b) { return key[a] < key[b]; });
  // order holds, for each new place, the old index of the object that goes there.
  objects.permute(order);
}

// An object also counts as touched when its parent is listed, so a stroke is matched through the
// object it is attached to.
bool touches(const SceneObject& object, const IdSet& ids) {
  return ids.contains(object.id) || (object.attachment && ids.contains(object.attachment->parent));
}

bool touches(const std::vector<IndexedObject>& items, const IdSet& ids) {
  return std::any_of(items.begin(), items.end(),
                     [&](const IndexedObject& item) { return touches(item.object, ids); });
}

bool touches(const SceneEdit& entry, const IdSet& ids) {
  return std::visit(
      [&](const auto& e) -> bool {
        using T = std::decay_t<decltype(e)>;
        if constexpr (std::is_same_v<T, edit::Add>) {
          return touches(e.object, ids);
        } else if constexpr (std::is_same_v<T, edit::Remove>) {
          return touches(e.objects, ids);
        } else if constexpr (std::is_same_v<T, edit::SetFrame>) {
          // This edit stores only an id and frames, so unlike the edits that hold whole objects it
          // cannot be matched through a parent. The same goes for moves and reorders.
          return ids.contains(e.id);
        } else if constexpr (std::is_same_v<T, edit::Move>) {
          return std::any_of(e.changes.begin(), e.changes.end(),
                             [&](const FrameChange& c) { return ids.contains(c.id); });
        } else if constexpr (std::is_same_v<T, edit::Erase>) {
          return touches(e.removed, ids) || touches(e.added, ids);
        } else if constexpr (std::is_same_v<T, edit::Change>) {
          return touches(e.before, ids) || touches(e.after, ids);
        } else {
          auto listed = [&](const Id& id) { return ids.contains(id); };
          return std::any_of(e.before.begin(), e.before.end(), listed) ||
                 std::any_of(e.after.begin(), e.after.end(), listed);
        }
      },
      entry);
}

}  // namespace

// Call this before the objects leave the list, since both the neighbours and the full order are
// read from it. step_history takes an empty order as the sign to restore by neighbours.
void SceneDocument::keep_order(edit::Remove& removal) const {
  removal.after = followed(objects, removal.objects);
  // Annotations taken from a laid-out list leave every other object's layer as it was: the
  // list after the step is laid out too, and the steps after it give it back as it was.
  const bool annotations = std::ranges::all_of(
      removal.objects, [](const IndexedObject& item) { return item.object.is_annotation(); });
  if (!annotations || !laid_out()) removal.order = objects.ids();
}

// Expects the change to be applied already and only stores it. A new edit clears the redo list,
// because those steps were to be replayed on a state that no longer follows.
void SceneDocument::record(SceneEdit entry) {
  undo_list.push_back(std::move(entry));
  redo_list.clear();
  ++revision;
}

// The object goes to the end of the list and restore_order then settles the layers. The edit keeps
// a full copy, from which redo can add the object again under the same id.
Id SceneDocument::add_object(const SceneObject& object) {
  objects.push_back(object);
  restore_order();
  record(edit::Add{object});
  return object.id;
}

Id SceneDocument::insert_object(Content content, std::string title, Rect frame,
                                std::optional<Attachment> attachment) {
  SceneObject object{attachment, std::move(title), std::move(content), base::Uuid::new_v4(), frame};
  return add_object(object);
}

// Removes the object together with those attached directly to it, as one edit, so a single undo
// brings them all back.
void SceneDocument::remove_object(const Id& id) {
  pdf_views.erase(id);
  edit::Remove removal;
  for (std::size_t i = 0; i < objects.size(); ++i) {
    const SceneObject& object = objects[i];
    if (object.id == id || (object.attachment && object.attachment->parent == id)) {
      // Scanning from the front stores the items in rising index order, which put_back depends on.
      removal.objects.push_back({i, object});
    }
  }
  if (removal.objects.empty()) return;
  keep_order(removal);
  remove_listed(objects, removal.objects);
  record(std::move(removal));
}

// Takes exactly the listed ids: an attached object goes only when it is listed itself. Repeated
// and unknown ids make no difference, and a call that matches nothing records nothing.
void SceneDocument::remove_objects(const std::vector<Id>& ids) {
  IdSet wanted(ids.begin(), ids.end());
  edit::Remove removal;
  for (std::size_t i = 0; i < objects.size(); ++i) {
    if (wanted.contains(objects[i].id)) removal.objects.push_back({i, objects[i]});
  }
  if (removal.objects.empty()) return;
  keep_order(removal);
  remove_listed(objects, removal.objects);
  record(std::move(removal));
}

// Moves the object and those attached to it to the end of the list, keeping their order among
// themselves. With p attached to A, the list A p B becomes B A p before the layers are restored.
void SceneDocument::raise_object(const Id& id) {
  if (!objects.index_of(id)) return;
  std::vector<Id> before = objects.ids();
  std::vector<std::size_t> order;
  std::vector<std::size_t> raised;
  order.reserve(objects.size());
  for (std::size_t i = 0; i < objects.size(); ++i) {
    const SceneObject& object = objects[i];
    const bool lifted = object.id == id || (object.attachment && object.attachment->parent == id);
    (lifted ? raised : order).push_back(i);
  }
  order.insert(order.end(), raised.begin(), raised.end());
  objects.permute(order);
  restore_order();
  // The second order is read after restore_order, so redo returns to the list as it really ended
  // up.
  record(edit::Reorder{std::move(before), objects.ids()});
}

// Only text objects are replaced. An unknown id, other content or an edit that same_text finds
// equal leaves the document and the history alone.
void SceneDocument::replace_object(const SceneObject& edited) {
  auto index = objects.index_of(edited.id);
  if (!index) return;
  const SceneObject& current = objects[*index];
  if (!current.as<TextContent>() || !edited.as<TextContent>()) return;
  if (same_text(current, edited)) return;
  // current refers into the list, so the old state must be copied before the next line overwrites
  // it.
  SceneObject before = current;
  objects.at_mut(*index) = edited;
  record(edit::Change{std::move(before), edited});
}

// Text scales through its font size, and other objects through their frame. A factor that is zero,
// negative or not finite is ignored.
void SceneDocument::scale_object(const Id& id, float factor) {
  if (!std::isfinite(factor) || !(factor > 0)) return;
  const SceneObject* object = get(id);
  if (!object) return;
  if (const auto* text = object->as<TextContent>()) {
    if (!(text->size > 0)) return;
    SceneObject edited = *object;
    auto* edited_text = edited.as<TextContent>();
    edited_text->size = std::clamp(text->size * factor, 8.0f, 144.0f);
    // The frame follows the ratio really applied after the clamp: size 100 with factor 2 stops at
    // 144, so the frame grows by 1.44 and not by 2.
    const float ratio = edited_text->size / text->size;
    edited.frame.size = {edited.frame.size.x * ratio, edited.frame.size.y * ratio};
    // Going through replace_object means that text already at its size limit makes no undo step.
    replace_object(edited);
    return;
  }
  const Rect before = object->frame;
  const float longest = std::max(before.size.x, before.size.y);
  // A frame without a positive size has no scale to keep.
  if (!(longest > 0) || !std::isfinite(longest)) return;
  // The longer side is held between 12 and 4000, and both sides take the same factor. A 3000 by
  // 1500 frame with factor 2 becomes 4000 by 2000.
  const float applied = std::clamp(factor * longest, 12.0f, 4000.0f) / longest;
  Rect after = before;
  after.size = {before.size.x * applied, before.size.y * applied};
  objects.find_mut(id)->frame = after;
  record(edit::SetFrame{id, before, after});
}

void SceneDocument::undo() {
  step_history(true);
}
void SceneDocument::redo() {
  step_history(false);
}

// One body serves both directions: the newest entry of one list is applied and then moved to the
// other. It is pushed directly and not through record(), which would clear the redo list.
void SceneDocument::step_history(bool backwards) {
  auto& from = backwards ? undo_list : redo_list;
  auto& to = backwards ? redo_list : undo_list;
  if (from.empty()) return;
  SceneEdit entry = std::move(from.back());
  from.pop_back();
  std::visit(
      [&](const auto& e) {
        using T = std::decay_t<decltype(e)>;
        if constexpr (std::is_same_v<T, edit::Add>) {
          if (backwards) {
            // The object is found by id, since later steps may have moved it within the list.
            if (auto i = objects.index_of(e.object.id)) objects.erase(*i);
          } else {
            objects.push_back(e.object);
          }
          // Show the page the stroke was made on.
          const auto& at = e.object.attachment;
          // This runs for undo as well as redo. A parent that has an entry in pdf_views is left as
          // it is.
          if (at && at->page && !pdf_views.contains(at->parent))
            set_pdf_page(at->parent, *at->page);
        } else if constexpr (std::is_same_v<T, edit::Remove>) {
          // A filled order means keep_order stored the whole list, so every object can be put in
          // its old place. Otherwise the neighbours stored in after are enough.
          if (!e.order.empty()) {
            // Removal keeps the others' order, so the order before still applies.
            step_exchange(objects, backwards ? std::vector<IndexedObject>{} : e.objects,
                          backwards ? e.objects : std::vector<IndexedObject>{}, e.order);
          } else if (backwards) {
            put_back(objects, e.objects, e.after);
          } else {
            remove_listed(objects, e.objects);
          }
        } else if constexpr (std::is_same_v<T, edit::SetFrame>) {
          set_frame(objects, e.id, backwards ? e.before : e.after);
        } else if constexpr (std::is_same_v<T, edit::Move>) {
          for (const FrameChange& c : e.changes) {
            set_frame(objects, c.id, backwards ? c.before : c.after);
          }
        } else if constexpr (std::is_same_v<T, edit::Erase>) {
          if (backwards) {
            step_exchange(objects, e.added, e.removed, e.order);
          } else {
            // The edit stores only the order before the pass, so the order for redo is worked out
            // from the removed and added objects.
            step_exchange(objects, e.removed, e.added, order_after(e.order, e.removed, e.added));
          }
        } else if constexpr (std::is_same_v<T, edit::Change>) {
          const SceneObject& target = backwards ? e.before : e.after;
          // The whole object is replaced, not just its text, and only when it is still in the
          // list.
          if (SceneObject* object = objects.find_mut(target.id)) *object = target;
        } else {
          reorder(objects, backwards ? e.before : e.after);
        }
      },
      entry);
  // Runs after every kind of step, so the layers are settled again whatever the entry did to the
  // list.
  restore_order();
  to.push_back(std::move(entry));
  ++revision;
}

// Drops from both lists the entries that touch one of the ids and keeps the rest in their order.
// The document and its revision stay as they are.
void SceneDocument::retain_history(const IdSet& ids) {
  if (ids.empty()) return;
  auto drop = [&](const SceneEdit& entry) { return touches(entry, ids); };
  std::erase_if(undo_list, drop);
  std::erase_if(redo_list, drop);
}

// Gives code outside this file the same test that retain_history uses, parents included.
bool edit_touches(const SceneEdit& entry, const IdSet& ids) {
  return touches(entry, ids);
}

}  // namespace scene
