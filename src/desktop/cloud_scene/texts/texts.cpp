/*
 * Keeps the stored texts in step with incoming snapshots and remembers what was last worked out
 * from them, so that idle refreshes can be skipped. `merge` replaces records by revision and
 * raises `generation_` when one changed; that count is part of the inputs `grants_stale` compares,
 * which is how a merged text leads to new grants. `built` stores what the header's `memo` compares
 * later.
 */
#include "desktop/cloud_scene/texts/texts.hpp"

#include "core/control/scene_replica/replica.hpp"

namespace cloud_scene::texts {

namespace {

using base::json::member_or_null;

// A revision as the merges compare it: invalid or missing is 0.
std::uint64_t revision_or_zero(const Json& record) {
  const Json& given = member_or_null(record, "revision");
  if (!given.is_string()) return 0;
  return control::scene_replica::read_revision(given.get_ref<const std::string&>()).value_or(0);
}

}  // namespace

bool Texts::merge(const Json& snapshot) {
  const std::uint64_t candidate = revision_or_zero(snapshot);
  // An equal revision passes, so a snapshot of the same revision can still bring records in. An
  // unreadable one counts as 0 and passes only while `revision` is 0.
  if (candidate < revision) return false;
  const Json& list = member_or_null(snapshot, "texts");
  if (!list.is_array()) return false;
  // Taken only once the list proved to be an array; a malformed snapshot must not raise the bar
  // for the next one.
  revision = candidate;
  bool changed = false;
  // Each place remembers the id text it held and what it read as, so that an unchanged list
  // is not parsed again.
  ids_.resize(list.size());
  // Only adds or replaces: a stored text that the list lacks stays in `shared`.
  for (std::size_t i = 0; i < list.size(); ++i) {
    const Json& text = list[i];
    const Json& given = member_or_null(text, "id");
    const auto* id_text = given.is_string() ? given.get_ptr<const std::string*>() : nullptr;
    auto& known = ids_[i];
    std::optional<Uuid> id;
    if (id_text && known && known->first == *id_text) {
      id = known->second;
    } else {
      if (id_text) id = Uuid::parse(*id_text);
      if (id && id_text) {
        known.emplace(*id_text, *id);
      } else {
        known.reset();
      }
    }
    if (!id) continue;
    const auto stored = shared.find(*id);
    if (stored == shared.end()) {
      shared.emplace(*id, text);
      changed = true;
      continue;
    }
    // With revision 5 stored, a differing 5 replaces it and a 4 is skipped. Equal records are
    // skipped too, so `generation_` stays put.
    if (stored->second == text || revision_or_zero(text) < revision_or_zero(stored->second))
      continue;
    stored->second = text;
    changed = true;
  }
  if (changed) ++generation_;
  return changed;
}

bool Texts::grants_stale(bool teacher, const std::optional<Uuid>& own) const {
  // `last_inputs_` starts empty and so differs from any inputs: the first call reports stale.
  return last_inputs_ != GrantInputs{generation_, teacher, own, enabled} || !pending.empty();
}

void Texts::grants_worked_out(bool teacher, const std::optional<Uuid>& own) {
  last_inputs_ = GrantInputs{generation_, teacher, own, enabled};
}

bool Texts::hand_grants(Grants grants) {
  if (last_grants_ == grants) return false;
  last_grants_ = std::move(grants);
  return true;
}

void Texts::built(const Uuid& id, const Json& record, std::optional<ParentPages> parent,
                  std::optional<Json> made, bool unreadable) {
  built_.insert_or_assign(id, Built{record, std::move(parent), std::move(made), unreadable});
}

void Texts::keep_revision(const Uuid& id, const Json& record) {
  const Json& given = member_or_null(record, "revision");
  const std::string_view now =
      given.is_string() ? std::string_view(given.get_ref<const std::string&>()) : "0";
  std::string& held = revisions[id];
  if (held != now) held = now;
}

Json Texts::status_json() const {
  Json queued = Json::array();
  for (const auto& [id, _] : pending) queued.push_back(id.to_string());
  return Json{{"active", saving}, {"pending", std::move(queued)}, {"error", failure}};
}

std::uint64_t Texts::object_revision(const Uuid& id) const {
  const auto found = shared.find(id);
  return found == shared.end() ? 0 : revision_number(found->second);
}

}  // namespace cloud_scene::texts
