// Courseware state patches. The input is a JSON array [state, patch, body?]. The canonical text
// reads back as the same value and is its own canonical text; a merge patch made from two values
// turns the first into the second; a change applied with the right hash either lands (a valid
// state, its hash, the next revision) or leaves the entry unchanged, and so does any body.
#include <string>

#include "core/base/json.hpp"
#include "core/courseware/state.hpp"
#include "support.hpp"

namespace {

using base::json::Json;

bool has_null_member(const Json& value) {
  if (value.is_object()) {
    for (const auto& [key, child] : value.items())
      if (child.is_null() || has_null_member(child)) return true;
  }
  return false;
}

void check_canonical(const Json& value) {
  const std::string text = courseware::canonical_json(value);
  const auto again = base::json::parse(text);
  fuzz::expect(again.has_value(), "the canonical text parses", text);
  fuzz::expect(courseware::canonical_json(*again) == text, "the canonical text is canonical", text);
  fuzz::expect(courseware::state_hash(*again) == courseware::state_hash(value),
               "a value and its canonical text hash alike", text);
}

const Json& participants() {
  static const Json value = *base::json::parse(R"([
      {"id": "t", "role": "teacher"},
      {"id": "s1", "role": "student", "status": "present", "canWriteBoard": true,
       "canEditMaterials": true}])");
  return value;
}

void apply_checked(const Json& entry, const Json& body, bool teacher) {
  Json changed = entry;
  const auto result = courseware::apply_patch(changed, body, teacher ? "t" : "s1", teacher,
                                              participants(), "2024-03-01T10:00:00Z");
  if (!result) {
    fuzz::expect(base::json::dump(changed) == base::json::dump(entry),
                 "a refused change leaves the entry unchanged", result.error());
    return;
  }
  const Json& state = changed["state"];
  fuzz::expect(!courseware::check_state(state), "a landed change holds a valid state");
  fuzz::expect(changed["hash"] == courseware::state_hash(state), "a landed change holds its hash");
  fuzz::expect(base::json::counter_or_zero(changed["revision"]) ==
                   base::json::counter_or_zero(entry["revision"]) + 1,
               "a landed change takes the next revision");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const auto input = base::json::parse(fuzz::text_of(data, size));
  if (!input) return 0;
  check_canonical(*input);
  if (!input->is_array() || input->size() < 2) return 0;
  const Json& state = (*input)[0];
  const Json& patch = (*input)[1];

  const Json merged = courseware::merge_state(state, patch);
  if (!has_null_member(patch) && !patch.is_null()) {
    const Json made = courseware::make_patch(state, patch);
    fuzz::expect(base::json::strict_equal(courseware::merge_state(state, made), patch),
                 "a made patch turns the old value into the new", base::json::dump(made));
  }

  Json entry = courseware::states_from_snapshot(Json::object());
  if (!courseware::check_state(state)) {
    entry["state"] = state;
    entry["hash"] = courseware::state_hash(state);
    entry["revision"] = "7";
  }
  Json body = Json::object();
  body["expectedRevision"] = entry["revision"];
  body["patch"] = patch;
  body["hash"] = courseware::state_hash(courseware::merge_state(entry["state"], patch));
  apply_checked(entry, body, true);
  apply_checked(entry, body, false);
  if (input->size() > 2) apply_checked(entry, (*input)[2], data[0] % 2 == 0);
  return 0;
}
