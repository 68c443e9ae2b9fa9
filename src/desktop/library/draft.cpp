/*
 * Folds typed texts into a preparation, writes it as text for comparison, and sorts, trims or
 * queries its items. Nothing here holds state: with_pending_texts works on its own copy and
 * returns it, while sort_by_stage and remove_item change the caller's list in place.
 */
#include "desktop/library/draft.hpp"

#include <QString>
#include <algorithm>
#include <variant>

#include "core/base/json.hpp"

namespace library {

std::optional<std::string> goal_text(std::string_view typed) {
  const QString trimmed =
      QString::fromUtf8(typed.data(), static_cast<qsizetype>(typed.size())).trimmed();
  // Characters, not UTF-16 units: a character outside the BMP counts once.
  const std::u32string chars = trimmed.toStdU32String();
  // White space alone trims to nothing and so removes the goal.
  if (chars.empty()) return std::nullopt;
  // Cutting in UTF-32 cannot split a surrogate pair; 600 characters become 500, a shorter goal
  // stays whole.
  const std::u32string kept = chars.substr(0, kMaxGoalChars);
  return QString::fromStdU32String(kept).toStdString();
}

Preparation with_pending_texts(Preparation draft, const PendingTexts& texts) {
  draft.title = texts.title;
  if (texts.note_item) {
    auto item = std::ranges::find(draft.items, *texts.note_item, &Item::id);
    // An item no longer in the draft is skipped and its note text dropped.
    if (item != draft.items.end())
      item->teacher_note = texts.note.empty() ? std::nullopt : std::optional(texts.note);
  }
  if (texts.goal_stage) {
    auto stage =
        std::ranges::find(draft.stages, *texts.goal_stage, &model::preparation::Stage::kind);
    if (stage != draft.stages.end()) stage->goal = goal_text(texts.goal);
  }
  return draft;
}

std::string draft_json(const Preparation& preparation) {
  base::json::Json stages = base::json::Json::array();
  for (const auto& stage : preparation.stages) stages.push_back(stage.serialize());
  base::json::Json items = base::json::Json::array();
  for (const auto& item : preparation.items) items.push_back(item.serialize());
  base::json::Json out = base::json::Json::object();
  out["title"] = preparation.title;
  out["stages"] = std::move(stages);
  out["items"] = std::move(items);
  return base::json::dump(out);
}

void sort_by_stage(std::vector<Item>& items) {
  // The order is the numeric order of the LessonStage values, which next_stage also steps along.
  std::ranges::stable_sort(items, {},
                           [](const Item& item) { return static_cast<int>(item.stage); });
}

void remove_item(std::vector<Item>& items, std::string_view id) {
  std::erase_if(items, [id](const Item& item) { return item.id == id; });
}

bool uses_asset(const Preparation& preparation, std::string_view asset_id) {
  return std::ranges::any_of(preparation.items, [asset_id](const Item& item) {
    // One lambda serves every source kind, so each kind has to carry an `asset_id`.
    return std::visit([asset_id](const auto& source) { return source.asset_id == asset_id; },
                      item.source.value);
  });
}

std::string_view stage_name(LessonStage stage) {
  switch (stage) {
    case LessonStage::warmup:
      return "暖场";
    case LessonStage::review:
      return "温故";
    case LessonStage::teach:
      return "新知";
    case LessonStage::wrapup:
      return "收尾";
  }
  // Reached only by a value outside the enumerators, which is shown as the teach stage.
  return "新知";
}

}  // namespace library
