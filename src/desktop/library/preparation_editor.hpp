#pragma once
// The preparation open in the editor: the draft as last changed, the text it was saved as, the
// active stage, the goal and note being edited with their inputs, and the measured rows of the
// stages' list.
#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "desktop/gui/app/app.hpp"
#include "desktop/gui/elements/lists.hpp"
#include "desktop/library/draft.hpp"
#include "desktop/workspace/input/text_input.hpp"

namespace library {

using workspace::input::TextInput;

struct PreparationEditor {
  std::optional<Preparation> draft;
  std::string saved;
  LessonStage active_stage = LessonStage::teach;
  std::optional<LessonStage> editing_goal;
  std::optional<std::string> editing_note;
  // The open preparation's rows (stage heads, items, stage ends) as a measured list; the heights
  // start over when the rows stop being the ones they were measured as.
  std::shared_ptr<gui::ListHeights> preparation_heights = std::make_shared<gui::ListHeights>(60);
  std::vector<std::string> preparation_rows;
  gui::Entity<TextInput> title;
  gui::Entity<TextInput> note;
  gui::Entity<TextInput> goal;

  // The draft with the texts still in its inputs folded in.
  std::optional<Preparation> edited_draft(const gui::App& app) const;
  bool dirty(const gui::App& app) const;
  void fold_inputs(const gui::App& app);
  void set_inputs_enabled(bool enabled, gui::App& app);
  // Moves an item to `stage`, before `before` when given (and not the only item), else last.
  void move_item(const std::string& id, LessonStage stage,
                 const std::optional<std::string>& before);
  // "−" (-1) and "＋" (+1): the stage's minutes kept within 1 to 240.
  void change_minutes(LessonStage stage, int delta);
  // The goal a stage has, empty without one.
  std::string goal_text(LessonStage stage) const;
};

}  // namespace library
