#pragma once
// The lesson plan as the library edits it: the open preparation with the texts still in its
// inputs folded in, its snapshot text for the unsaved-changes check, and the stage order its
// items keep.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/model/preparation.hpp"
#include "core/model/service/preparation.hpp"

namespace library {

using model::preparation::Item;
using model::preparation::LessonStage;
using model::service::Preparation;

inline constexpr std::size_t kMaxGoalChars = 500;

// What the title, note and goal inputs hold, and which item and stage they edit.
struct PendingTexts {
  std::string title;
  std::optional<std::string> note_item;
  std::string note;
  std::optional<LessonStage> goal_stage;
  std::string goal;
};

// The title as typed; the note as typed (empty removes it); the goal trimmed of Unicode white
// space at both ends and cut to its first 500 characters (empty removes it).
Preparation with_pending_texts(Preparation draft, const PendingTexts& texts);
// The goal rule alone.
std::optional<std::string> goal_text(std::string_view typed);
// {"title", "stages", "items"} as compact JSON, members in the records' order: equal drafts give
// equal text, any difference in a title, stage or item gives another.
std::string draft_json(const Preparation& preparation);
// Warm-up, review, teach, wrap-up; items of one stage keep their order.
void sort_by_stage(std::vector<Item>& items);
void remove_item(std::vector<Item>& items, std::string_view id);
// Any item, of either source kind, whose material is this asset.
bool uses_asset(const Preparation& preparation, std::string_view asset_id);
std::string_view stage_name(LessonStage stage);

}  // namespace library
