// The open preparation: its service tasks (open, save, add a material, publish, save before
// leaving) and its edits (moving items, minutes, goals, notes, removing items). Every edit folds
// the texts still in the inputs in first, so nothing typed is lost when the preparation changes
// under an open editor.
#include <algorithm>

#include "desktop/gui/app/context_impl.hpp"
#include "desktop/library/library_view.hpp"

namespace library {
namespace {

// Works on the numeric values, so the stages must stay consecutive from warmup to wrapup. Up from
// warmup and down from wrapup give nothing.
std::optional<LessonStage> next_stage(LessonStage stage, bool up) {
  const int n = static_cast<int>(stage) + (up ? -1 : 1);
  if (n < static_cast<int>(LessonStage::warmup) || n > static_cast<int>(LessonStage::wrapup))
    return std::nullopt;
  return static_cast<LessonStage>(n);
}

}  // namespace

void LibraryView::move_item(const std::string& id, LessonStage stage,
                            const std::optional<std::string>& before, Cx& cx) {
  // A running task works on its own copy of the draft, and its result may replace `editor.draft`,
  // so an edit made meanwhile could be lost.
  if (task.busy) return;
  editor.fold_inputs(cx.app());
  editor.move_item(id, stage, before);
  editor.active_stage = stage;
  cx.notify();
}

// Turns one step up or down into a stage and the item to stand before, relying on the items being
// grouped by stage. The busy check is left to move_item.
void LibraryView::move_item_step(const std::string& id, bool up, Cx& cx) {
  if (!editor.draft) return;
  const auto& items = editor.draft->items;
  auto found = std::ranges::find(items, id, &Item::id);
  if (found == items.end()) return;
  const auto at = static_cast<std::size_t>(found - items.begin());
  const LessonStage s = found->stage;
  auto stage_at = [&](std::size_t i) -> std::optional<LessonStage> {
    // Positions past the end give nothing, which never equals a stage, so `at + 1` and `at + 2`
    // need no check of their own.
    if (i >= items.size()) return std::nullopt;
    return items[i].stage;
  };
  if (up) {
    // Passing the neighbour's id as an optional copies it, so it stays valid while move_item
    // changes the list.
    if (at > 0 && items[at - 1].stage == s) return move_item(id, s, items[at - 1].id, cx);
    if (auto previous = next_stage(s, true)) return move_item(id, *previous, std::nullopt, cx);
    return;
  }
  if (stage_at(at + 1) == s) {
    // To pass the next item, this one must stand before the one after it: with A B C in one stage,
    // A down goes before C and gives B A C.
    if (stage_at(at + 2) == s) return move_item(id, s, items[at + 2].id, cx);
    return move_item(id, s, std::nullopt, cx);
  }
  const auto t = next_stage(s, false);
  if (!t) return;
  // Crossing into the next stage lands ahead of its first item, so the list order stays and only
  // the stage changes.
  auto first = std::ranges::find(items, *t, &Item::stage);
  if (first != items.end()) return move_item(id, *t, first->id, cx);
  move_item(id, *t, std::nullopt, cx);
}

void LibraryView::edit_goal(LessonStage stage, Cx& cx) {
  if (task.busy) return;
  editor.fold_inputs(cx.app());
  // Read after the fold, so reopening the goal being edited shows what was just typed. The fold
  // also has to come before `editing_goal` changes, while the input's text still belongs to the
  // old stage.
  const std::string text = editor.goal_text(stage);
  editor.editing_goal = stage;
  editor.active_stage = stage;
  cx.update(editor.goal, [&](TextInput& t, TextInput::Cx& c) { t.set_text(text, c); });
  cx.notify();
}

void LibraryView::select_note_item(const std::string& id, const std::string& text, Cx& cx) {
  if (task.busy) return;
  editor.fold_inputs(cx.app());
  editor.editing_note = id;
  cx.update(editor.note, [&](TextInput& t, TextInput::Cx& c) { t.set_text(text, c); });
  cx.notify();
}

void LibraryView::remove_preparation_item(const std::string& id, Cx& cx) {
  if (task.busy) return;
  editor.fold_inputs(cx.app());
  if (editor.draft) remove_item(editor.draft->items, id);
  // Closes the note editor whichever item was removed; its text has been folded in by then.
  editor.editing_note.reset();
  cx.notify();
}

void LibraryView::change_minutes(LessonStage stage, int delta, Cx& cx) {
  if (task.busy) return;
  editor.fold_inputs(cx.app());
  editor.change_minutes(stage, delta);
  editor.active_stage = stage;
  cx.notify();
}

void LibraryView::finish_goal(Cx& cx) {
  if (task.busy) return;
  editor.fold_inputs(cx.app());
  // Only after the fold, which needs to know the stage the text belongs to.
  editor.editing_goal.reset();
  cx.notify();
}

void LibraryView::finish_note(Cx& cx) {
  if (task.busy) return;
  editor.fold_inputs(cx.app());
  editor.editing_note.reset();
  cx.notify();
}

void LibraryView::choose_preparation(std::optional<std::string> id, Cx& cx) {
  std::optional<Preparation> unsaved;
  // Stays empty when nothing changed, so open_preparation can tell whether there are edits to look
  // after.
  if (editor.dirty(cx.app())) unsaved = editor.edited_draft(cx.app());
  run_task(
      "正在打开备课…",
      [course = course, id = std::move(id), unsaved = std::move(unsaved)] {
        return open_preparation(course, id, unsaved);
      },
      cx);
}

void LibraryView::save_preparation(Cx& cx) {
  // The texts still in the inputs are saved too, through a copy; the open draft is replaced only
  // when finish_task gets the result.
  auto edited = editor.edited_draft(cx.app());
  if (!edited) return;
  run_task(
      "正在保存备课…",
      [course = course, edited = std::move(*edited)] { return save_and_reload(course, edited); },
      cx);
}

void LibraryView::close_library(Cx& cx) {
  // run_task has its own busy check, but the unchanged case below closes without going through it.
  if (task.busy) return;
  if (!editor.dirty(cx.app())) {
    cx.emit(CloseLibrary{});
    return;
  }
  run_task(
      "保存后返回课程…",
      [course = course, edited = std::move(*editor.edited_draft(cx.app()))] {
        return save_for_return(course, edited);
      },
      cx);
}

void LibraryView::add_asset_to_stage(const Asset& asset, LessonStage stage, Cx& cx) {
  auto edited = editor.edited_draft(cx.app());
  if (!edited) {
    task.refuse("先新建或打开一份备课");
    return cx.notify();
  }
  // Tested before the item is added: with the limit of 200, a draft of 199 goes through and one of
  // 200 is refused.
  if (edited->items.size() >= kMaxItems) {
    task.refuse("每份备课最多 200 项");
    return cx.notify();
  }
  editor.active_stage = stage;
  run_task(
      "正在加入备课…",
      [course = course, asset, stage, edited = std::move(*edited)] {
        return add_to_preparation(course, asset, stage, edited);
      },
      cx);
}

void LibraryView::publish_preparation(Cx& cx) {
  // Unsaved changes are refused first, so the draft sent to be published is the one last saved or
  // opened.
  if (editor.dirty(cx.app())) {
    task.refuse("请先保存当前修改，再发布课堂快照");
    return cx.notify();
  }
  auto edited = editor.edited_draft(cx.app());
  if (!edited) return;
  run_task(
      "正在发布备课快照…",
      [course = course, edited = std::move(*edited)] { return publish_snapshot(course, edited); },
      cx);
}

}  // namespace library
