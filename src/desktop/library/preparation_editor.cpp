/*
 * Keeps the open draft apart from the texts still being typed. edited_draft merges the inputs into
 * a copy, dirty compares that copy's JSON with the saved text, and fold_inputs makes the copy the
 * new draft. Moving items and changing minutes edit the draft directly and do nothing without one.
 */
#include "desktop/library/preparation_editor.hpp"

#include <algorithm>

#include "desktop/gui/app/context_impl.hpp"

namespace library {
namespace {

constexpr std::int32_t kMinMinutes = 1;
constexpr std::int32_t kMaxMinutes = 240;

}  // namespace

std::optional<Preparation> PreparationEditor::edited_draft(const gui::App& app) const {
  if (!draft) return std::nullopt;
  PendingTexts texts;
  texts.title = app.read(title).text();
  texts.note_item = editing_note;
  if (editing_note) texts.note = app.read(note).text();
  texts.goal_stage = editing_goal;
  if (editing_goal) texts.goal = app.read(goal).text();
  return with_pending_texts(*draft, texts);
}

bool PreparationEditor::dirty(const gui::App& app) const {
  auto edited = edited_draft(app);
  return edited && draft_json(*edited) != saved;
}

void PreparationEditor::fold_inputs(const gui::App& app) {
  if (auto edited = edited_draft(app)) draft = std::move(*edited);
}

void PreparationEditor::set_inputs_enabled(bool enabled, gui::App& app) {
  for (auto* field : {&title, &note, &goal})
    app.update(*field, [&](TextInput& t, TextInput::Cx& c) { t.set_enabled(enabled, c); });
}

void PreparationEditor::move_item(const std::string& id, LessonStage stage,
                                  const std::optional<std::string>& before) {
  if (!draft) return;
  auto& items = draft->items;
  auto found = std::ranges::find(items, id, &Item::id);
  if (found == items.end()) return;
  const bool several = items.size() > 1;
  // Taken out before the erase, which destroys the element and invalidates iterators; the target
  // is therefore searched afterwards. Moving c before a in [a, b, c] leaves [a, b], then gives [c,
  // a, b]. An unknown `before` leaves the item at the end for the sort.
  Item moving = std::move(*found);
  items.erase(found);
  moving.stage = stage;
  auto at = items.end();
  if (before && several) at = std::ranges::find(items, *before, &Item::id);
  items.insert(at, std::move(moving));
  sort_by_stage(items);
}

void PreparationEditor::change_minutes(LessonStage stage, int delta) {
  if (!draft) return;
  auto plan = std::ranges::find(draft->stages, stage, &model::preparation::Stage::kind);
  if (plan == draft->stages.end()) return;
  // Signed and wider than the field, so a step below zero cannot wrap before the clamp: 1 - 1
  // gives 0, kept at 1.
  const std::int64_t wanted = static_cast<std::int64_t>(plan->minutes) + delta;
  plan->minutes =
      static_cast<std::uint32_t>(std::clamp<std::int64_t>(wanted, kMinMinutes, kMaxMinutes));
}

std::string PreparationEditor::goal_text(LessonStage stage) const {
  if (!draft) return {};
  auto plan = std::ranges::find(draft->stages, stage, &model::preparation::Stage::kind);
  if (plan != draft->stages.end() && plan->goal) return *plan->goal;
  return {};
}

}  // namespace library
