/*
 * Carries text edits from the board to the document: queue_edits turns the differences between two
 * board states into pending saves, write_text sends one, and complete_save works its answer into
 * the book. The book is what they share: pending saves, last known revisions and the shared
 * records. Each save names the revision it expects to replace, so a save that has reached the
 * document must leave its new revision behind. settle_landed does this for saves found in the
 * document without an answer.
 */
#include "desktop/cloud_scene/texts/saves.hpp"

#include <set>

namespace cloud_scene::texts {

namespace {

using base::json::member;

// The stored record of `id` in a scene copy's "texts".
std::optional<Json> stored_text(const Json& scene, const Uuid& id) {
  const Json* list = member(scene, "texts");
  if (!list || !list->is_array()) return std::nullopt;
  for (const Json& record : *list) {
    const Json* given = member(record, "id");
    if (!given || !given->is_string()) continue;
    if (Uuid::parse(given->get_ref<const std::string&>()) == id) return record;
  }
  return std::nullopt;
}

// An older record never replaces a newer one.
void store(TextBook& book, const Uuid& id, const Json& record) {
  const auto held = book.shared.find(id);
  // Only a strictly newer record holds its place: revision 7 stays against 6, but another 7
  // replaces it.
  if (held != book.shared.end() && revision_number(held->second) > revision_number(record)) return;
  book.shared[id] = record;
}

// The pending save of `id` is done with `sent` at `revision`: it goes when it still holds what
// was sent, else the newer edit expects that revision.
void confirm(TextBook& book, const Uuid& id, const Json& sent, const std::string& revision) {
  book.revisions[id] = revision;
  const auto pending = book.pending.find(id);
  if (pending == book.pending.end()) return;
  // Say "a" was sent expecting revision 4 and the board now has "ab". The answer brings 5, so the
  // entry for "ab" stays queued and expects 5, since 4 is no longer the stored revision.
  if (same_value(pending->second.record, sent)) {
    book.pending.erase(pending);
  } else {
    pending->second.expected_revision = revision;
  }
}

}  // namespace

void queue_edits(const std::map<Uuid, Json>& now, const std::map<Uuid, Json>& board_texts,
                 const std::function<bool(const Uuid&)>& on_board, TextBook book) {
  std::set<Uuid> ids;
  for (const auto& [id, _] : now) ids.insert(id);
  for (const auto& [id, _] : board_texts) ids.insert(id);
  for (const Uuid& id : ids) {
    const auto current = now.find(id);
    const auto known = board_texts.find(id);
    if (current != now.end() && known != board_texts.end() &&
        same_value(current->second, known->second))
      continue;
    Json desired;
    if (current != now.end()) {
      desired = current->second;
    } else {
      // A text gone from the board becomes a save of its last known record marked deleted. If its
      // parent is gone too, nothing is sent for it and an earlier queued save is dropped.
      desired = known->second;
      desired["deleted"] = true;
      if (const auto parent = parent_of(desired); parent && !(on_board && on_board(*parent))) {
        book.pending.erase(id);
        continue;
      }
    }
    // An entry already queued keeps its expected revision, because the new edit only replaces a
    // record not yet confirmed. Otherwise the last known revision is used.
    std::string expected = "0";
    if (const auto queued = book.pending.find(id); queued != book.pending.end()) {
      expected = queued->second.expected_revision;
    } else if (const auto revision = book.revisions.find(id); revision != book.revisions.end()) {
      expected = revision->second;
    }
    book.pending[id] = PendingTextSave{std::move(expected), std::move(desired)};
  }
}

std::size_t settle_landed(TextBook book) {
  std::size_t settled = 0;
  for (auto it = book.pending.begin(); it != book.pending.end();) {
    const auto stored = book.shared.find(it->first);
    if (stored == book.shared.end() || !same_content(it->second.record, stored->second)) {
      ++it;
      continue;
    }
    // Noted before the entry goes, so that the next edit of this text expects the stored revision.
    book.revisions[it->first] = revision_text(stored->second);
    it = book.pending.erase(it);
    ++settled;
  }
  return settled;
}

SaveAnswer write_text(const ink::Submitter& submitter, const Uuid& id,
                      const PendingTextSave& save) {
  SaveAnswer result{submitter.submit("texts/" + id.to_string(),
                                     Json{{"expectedObjectRevision", save.expected_revision},
                                          {"object", save.record}}),
                    std::nullopt};
  // After a refusal the scene is read again, so that complete_save can tell a write that did
  // arrive from one that failed.
  if (!result.answer && submitter.read_scene) {
    if (auto scene = submitter.read_scene()) result.stored_after_refusal = stored_text(*scene, id);
  }
  return result;
}

SaveOutcome complete_save(const SaveStart& start, const SaveAnswer& answer, bool parent_on_board,
                          TextBook book) {
  const Uuid& id = start.id;
  const Json& sent = start.save.record;
  // Tested before the answer: a text whose parent has left the board loses its queued save whether
  // the write succeeded or not.
  if (parent_of(sent) && !parent_on_board) {
    book.pending.erase(id);
    return SaveOutcome::dropped;
  }
  if (!answer.answer) {
    // The record read after the refusal goes into the book first, so the comparison below sees the
    // newest copy.
    if (answer.stored_after_refusal) store(book, id, *answer.stored_after_refusal);
    const auto stored = book.shared.find(id);
    if (stored != book.shared.end() && same_content(sent, stored->second)) {
      confirm(book, id, sent, revision_text(stored->second));
      return SaveOutcome::landed;
    }
    return SaveOutcome::failed;
  }
  const Json& record = *answer.answer;
  confirm(book, id, sent, revision_text(record));
  store(book, id, record);
  return SaveOutcome::saved;
}

Json failure_fields(const SaveStart& start, const std::string& error, bool in_room) {
  const Json& record = start.save.record;
  const auto copy = [&](std::string_view key) {
    const Json* v = member(record, key);
    return v ? *v : Json(nullptr);
  };
  const Json* text = member(record, "text");
  Json length = nullptr;
  if (text && text->is_string()) {
    std::size_t characters = 0;
    // Counts UTF-8 characters by skipping continuation bytes, whose top bits are 10: "文字" has 6
    // bytes and counts as 2.
    for (const unsigned char c : text->get_ref<const std::string&>())
      if ((c & 0xC0) != 0x80) ++characters;
    length = characters;
  }
  return Json{{"object", start.id.to_string()},
              {"revision", start.save.expected_revision},
              {"error", error},
              {"fontSize", copy("fontSize")},
              {"placement", copy("placement")},
              {"deleted", copy("deleted")},
              {"attached", member(record, "parentId") && member(record, "parentId")->is_string()},
              {"textLength", length},
              {"inRoom", in_room}};
}

}  // namespace cloud_scene::texts
