// Editing the open preparation (moving items, minutes, goals, notes, removing items) and the
// screen's two key maps. Every change folds the texts still in the inputs in first, so nothing
// typed is lost when the preparation changes under an open editor.
#include <algorithm>

#include "desktop/gui/app/context_impl.hpp"
#include "desktop/library/library_view.hpp"

namespace library {
namespace {

constexpr std::int32_t kMinMinutes = 1;
constexpr std::int32_t kMaxMinutes = 240;

std::optional<LessonStage> next_stage(LessonStage stage, bool up) {
  const int n = static_cast<int>(stage) + (up ? -1 : 1);
  if (n < static_cast<int>(LessonStage::warmup) || n > static_cast<int>(LessonStage::wrapup))
    return std::nullopt;
  return static_cast<LessonStage>(n);
}

}  // namespace

void LibraryView::fold_inputs(Cx& cx) {
  if (auto edited = edited_draft(cx.app())) draft = std::move(*edited);
}

void LibraryView::move_item(const std::string& id, LessonStage stage,
                            const std::optional<std::string>& before, Cx& cx) {
  if (busy) return;
  fold_inputs(cx);
  if (draft) {
    auto& items = draft->items;
    auto found = std::ranges::find(items, id, &Item::id);
    if (found != items.end()) {
      const bool several = items.size() > 1;
      Item moving = std::move(*found);
      items.erase(found);
      moving.stage = stage;
      auto at = items.end();
      if (before && several) at = std::ranges::find(items, *before, &Item::id);
      items.insert(at, std::move(moving));
      sort_by_stage(items);
    }
  }
  active_stage = stage;
  cx.notify();
}

void LibraryView::move_item_step(const std::string& id, bool up, Cx& cx) {
  if (!draft) return;
  const auto& items = draft->items;
  auto found = std::ranges::find(items, id, &Item::id);
  if (found == items.end()) return;
  const auto at = static_cast<std::size_t>(found - items.begin());
  const LessonStage s = found->stage;
  auto stage_at = [&](std::size_t i) -> std::optional<LessonStage> {
    if (i >= items.size()) return std::nullopt;
    return items[i].stage;
  };
  if (up) {
    if (at > 0 && items[at - 1].stage == s) return move_item(id, s, items[at - 1].id, cx);
    if (auto previous = next_stage(s, true)) return move_item(id, *previous, std::nullopt, cx);
    return;
  }
  if (stage_at(at + 1) == s) {
    if (stage_at(at + 2) == s) return move_item(id, s, items[at + 2].id, cx);
    return move_item(id, s, std::nullopt, cx);
  }
  const auto t = next_stage(s, false);
  if (!t) return;
  auto first = std::ranges::find(items, *t, &Item::stage);
  if (first != items.end()) return move_item(id, *t, first->id, cx);
  move_item(id, *t, std::nullopt, cx);
}

void LibraryView::edit_goal(LessonStage stage, Cx& cx) {
  if (busy) return;
  fold_inputs(cx);
  std::string text;
  if (draft) {
    auto plan = std::ranges::find(draft->stages, stage, &model::preparation::Stage::kind);
    if (plan != draft->stages.end() && plan->goal) text = *plan->goal;
  }
  editing_goal = stage;
  active_stage = stage;
  cx.update(goal, [&](TextInput& t, TextInput::Cx& c) { t.set_text(text, c); });
  cx.notify();
}

void LibraryView::select_note_item(const std::string& id, const std::string& text, Cx& cx) {
  if (busy) return;
  fold_inputs(cx);
  editing_note = id;
  cx.update(note, [&](TextInput& t, TextInput::Cx& c) { t.set_text(text, c); });
  cx.notify();
}

void LibraryView::remove_preparation_item(const std::string& id, Cx& cx) {
  if (busy) return;
  fold_inputs(cx);
  if (draft) remove_item(draft->items, id);
  editing_note.reset();
  cx.notify();
}

void LibraryView::change_minutes(LessonStage stage, int delta, Cx& cx) {
  if (busy) return;
  fold_inputs(cx);
  if (draft) {
    auto plan = std::ranges::find(draft->stages, stage, &model::preparation::Stage::kind);
    if (plan != draft->stages.end()) {
      const std::int64_t wanted = static_cast<std::int64_t>(plan->minutes) + delta;
      plan->minutes =
          static_cast<std::uint32_t>(std::clamp<std::int64_t>(wanted, kMinMinutes, kMaxMinutes));
    }
  }
  active_stage = stage;
  cx.notify();
}

void LibraryView::finish_goal(Cx& cx) {
  if (busy) return;
  fold_inputs(cx);
  editing_goal.reset();
  cx.notify();
}

void LibraryView::finish_note(Cx& cx) {
  if (busy) return;
  fold_inputs(cx);
  editing_note.reset();
  cx.notify();
}

bool LibraryView::screen_key(const std::string& key, gui::Window& window, Cx& cx) {
  if (key == "escape") {
    if (!dialog && !card_menu && !add_menu_open) return false;
    dialog.reset();
    card_menu.reset();
    add_menu_open = false;
    cx.notify();
    return true;
  }
  // Only the grid itself: arrows typed in the search box move its caret.
  if (!grid_focus.is_focused(window)) return false;
  if (key == "left" || key == "right") {
    if (auto next = neighbour_asset(selected, key == "left" ? -1 : 1, cx.app())) {
      selected = next->id;
      cx.notify();
    }
    return true;
  }
  if (key == "enter" || key == "space") {
    // Among all materials: one the filter hides now may still be the selection.
    if (library && selected) {
      if (const Asset* asset = find_asset(*selected)) {
        const Asset chosen = *asset;
        open_viewer(chosen, cx);
        viewer_focus.focus(window);
      }
    }
    return true;
  }
  return false;
}

bool LibraryView::viewer_key(const std::string& key, Cx& cx) {
  if (key == "up" || key == "pageup") {
    turn_viewer_page(-1, cx);
  } else if (key == "down" || key == "pagedown") {
    turn_viewer_page(1, cx);
  } else if (key == "left") {
    step_viewer(-1, cx);
  } else if (key == "right") {
    step_viewer(1, cx);
  } else if (key == "escape") {
    close_viewer(cx);
  } else {
    return false;
  }
  return true;
}

}  // namespace library
