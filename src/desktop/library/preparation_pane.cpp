// The right pane: the course's preparations as tabs and the open one in four stages, each with
// its minutes, goal and items, and the teacher-note editor. Only draws; the changes are the
// view's editing operations and tasks.
#include <fmt/format.h>

#include "desktop/gui/app/context_impl.hpp"
#include "desktop/library/preparation_chip.hpp"
#include "desktop/library/screen_parts.hpp"
#include "desktop/workspace/ui/buttons.hpp"

namespace library {
namespace ui = workspace::ui;
using gui::px;
using gui::rems;
using Cx = LibraryView::Cx;
using model::preparation::Stage;

namespace {

// The order of the stages on screen, and the index that PrepRow::stage and kHints share: index 2
// is teach here and its hint there. A stage added or moved here needs the same change in kHints.
// The number shown before a stage's name is this index plus one.
constexpr LessonStage kStages[] = {LessonStage::warmup, LessonStage::review, LessonStage::teach,
                                   LessonStage::wrapup};
constexpr const char* kHints[] = {"和学生聊几句，快速暖场", "复习上一次课", "新课教学",
                                  "总结收尾，布置作业"};

// Only the look of a busy view; whether a click does anything is decided in the handlers.
float dimmed(bool busy) {
  return busy ? 0.5f : 1.0f;
}

std::vector<gui::BoxShadow> medium_shadow() {
  return {{{0, 4}, 6, -1, gui::rgba(0x0000001A)}, {{0, 2}, 4, -2, gui::rgba(0x0000001A)}};
}

// What follows the pointer while an item is dragged.
struct OrderBadge {
  gui::AnyElement render(gui::Window&, gui::Context<OrderBadge>&) {
    return gui::into_element(ui::badge("调整教学顺序").p(rems(0.5f)).shadow(medium_shadow()));
  }
};

// Wraps `run` so that busy is read when the click arrives, not when the button was drawn: a task
// may have started in between. The caller chooses the opacity, which has no effect on whether the
// click runs.
gui::Div small_button(gui::ElementId id, const char* label, float opacity, Cx& cx,
                      std::function<void(LibraryView&, Cx&)> run) {
  return ui::text_button(std::move(id), label, false, cx,
                         [run](LibraryView& v, gui::Window&, Cx& c) {
                           if (!v.task.busy) run(v, c);
                         })
      .padding_x(rems(0.5f))
      .h(px(23))
      .opacity(opacity);
}

// The growing empty div pushes the button to the right edge. The button passes no id to
// choose_preparation, where a chip in the tabs passes the id of its preparation.
gui::Div title_row(LibraryView& view, Cx& cx) {
  return ui::row()
      .child(ui::text("本课备课", 14, palette::kInk).font_weight(600))
      .child(gui::div().flex_grow())
      .child(ui::text_button(gui::ElementId("new-preparation"), "＋ 新建", false, cx,
                             [](LibraryView& v, gui::Window&, Cx& c) {
                               if (!v.task.busy) v.choose_preparation(std::nullopt, c);
                             })
                 .opacity(dimmed(view.task.busy)));
}

// Dereferences the library, so the caller must have tested that there is one. Chips that do not
// fit the pane's width scroll sideways within the row.
gui::Div tabs(LibraryView& view, Cx& cx) {
  gui::Div row =
      ui::row().id(gui::ElementId("preparation-tabs")).gap(rems(0.25f)).overflow_x_scroll();
  for (const auto& summary : view.catalogue.library->preparations)
    row.child(preparation_chip(view, summary, cx));
  return row;
}

// Takes the editor's place while no draft is open and grows into the height left in the pane.
gui::Div empty_card() {
  return ui::column()
      .flex_grow()
      .p(rems(1.25f))
      .gap(rems(0.75f))
      .border(1)
      .border_color(ui::color(palette::kBorder))
      .rounded(rems(0.5f))
      .child(ui::icon("folder").size(px(30)).text_color(ui::color(palette::kMuted)))
      .child(ui::text("准备一堂课", 17, palette::kInk))
      .child(ui::text("新建或打开一份备课，按暖场、温故、新知、收尾四步放入左侧素材。", 12,
                      palette::kMuted));
}

// `n` is the number within the stage, while the element ids are built from item.id, so a card
// keeps its ids when it is moved and renumbered. The card is both drag source and drop target:
// another item dropped on it is sent to this card's stage with this card as the one to stand
// before.
gui::Div item_card(LibraryView& view, const Item& item, std::size_t n, bool first_of_all,
                   bool last_of_all, Cx& cx) {
  // Copied because the handlers run after this call, when the draft that `item` refers into may
  // have changed.
  const std::string id = item.id;
  const LessonStage stage = item.stage;
  // The drop handler is handed the app rather than the view, so it reaches the view through this
  // handle, which does not keep the view alive.
  gui::WeakEntity<LibraryView> weak = cx.weak_entity();
  gui::Div card =
      ui::column()
          .id(gui::ElementId("prep-item-" + item.id))
          .p(rems(0.5f))
          .gap(rems(0.25f))
          .bg(gui::white())
          .border(1)
          .border_color(ui::color(palette::kBorder))
          .rounded(rems(0.375f))
          .on_drag<PrepDrag>(
              PrepDrag{item.id},
              [](const PrepDrag&, gui::Point, gui::Window&, gui::App& app) -> gui::AnyView {
                return app.new_entity<OrderBadge>(OrderBadge{});
              })
          .on_drop<PrepDrag>(
              [weak, id, stage](const PrepDrag& dragged, gui::Point, gui::Window&, gui::App& app) {
                // Taken here either way, so the stage around does not move it to its end.
                if (dragged.id == id) return;
                (void)weak.update(
                    app, [&](LibraryView& v, Cx& c) { v.move_item(dragged.id, stage, id, c); });
              })
          .child(ui::row()
                     .gap(rems(0.5f))
                     .child(ui::text_string(fmt::format("⠿  {}", n), 11, palette::kMuted)
                                .line_height(px(18)))
                     .child(ui::text_string(item.label, 12, palette::kInk)
                                .line_height(px(18))
                                .flex_grow()
                                .min_w(px(0))
                                .truncate()));
  // The arrows at the two outer ends are drawn at 0.3 whether or not the view is busy; the others
  // follow this value. That is only the look: a faint arrow still calls move_item_step when the
  // view is idle.
  const float base = dimmed(view.task.busy);
  gui::Div actions = ui::row().gap(rems(0.25f)).child(gui::div().flex_grow());
  actions.child(small_button(gui::ElementId("up-" + id), "↑", first_of_all ? 0.3f : base, cx,
                             [id](LibraryView& v, Cx& c) { v.move_item_step(id, true, c); }));
  actions.child(small_button(gui::ElementId("down-" + id), "↓", last_of_all ? 0.3f : base, cx,
                             [id](LibraryView& v, Cx& c) { v.move_item_step(id, false, c); }));
  // An item without a note hands over an empty string. The handler holds this copy, so the button
  // passes a changed note only after the card is drawn again.
  const std::string note = item.teacher_note.value_or("");
  actions.child(
      small_button(gui::ElementId("note-" + id), "笔记", base, cx,
                   [id, note](LibraryView& v, Cx& c) { v.select_note_item(id, note, c); }));
  actions.child(ui::icon_label_button(
                    gui::ElementId("remove-" + id), "close", gui::SharedString("从备课移除"), false,
                    false, cx,
                    [id](LibraryView& v, gui::Window&, Cx& c) { v.remove_preparation_item(id, c); })
                    .size(px(23)));
  card.child(std::move(actions));
  // Tests the optional and not the text, so a note that is present but empty still gets its box,
  // in step with the "+" in row_key.
  if (item.teacher_note)
    card.child(gui::div().max_h(px(36)).overflow_hidden().child(
        ui::text_string(*item.teacher_note, 11, palette::kMuted)));
  return card;
}

// One row of the stages' list: a stage's head (its id is the stage's), one of its items, or its
// end. Only the rows in sight are built, so a long preparation costs a screenful per frame; each
// row carries its stage's frame and takes its stage's drops and clicks.
struct PrepRow {
  // Decides which fields below count: a head needs only its stage, an item uses the index, number
  // and first and last marks, and an end uses `empty`.
  enum Kind { head, item, end } kind;
  std::size_t stage;       // index into kStages
  // An index and not a pointer, since the draft can change between building the rows and drawing
  // them; stage_list compares it with the item count before use.
  std::size_t at = 0;      // the item's index in the draft
  std::size_t number = 0;  // within its stage, from 1
  bool first_of_all = false, last_of_all = false;
  bool empty = false;  // an end of a stage without items
};

// Each stage scans all the items, so rows follow kStages order between stages and the draft's
// order within one. One warmup item and two teach items give 11 rows: four heads, three items and
// four ends, with the ends of review and wrapup marked empty. An item whose stage is not in
// kStages gets no row.
std::vector<PrepRow> prep_rows(const Preparation& draft) {
  std::vector<PrepRow> rows;
  const auto& items = draft.items;
  for (std::size_t i = 0; i < std::size(kStages); ++i) {
    const LessonStage stage = kStages[i];
    rows.push_back({PrepRow::head, i});
    std::size_t n = 0;
    for (std::size_t k = 0; k < items.size(); ++k) {
      if (items[k].stage != stage) continue;
      // Only warmup can set this mark. The first item of a later stage keeps a bright up arrow
      // even when no item stands before it.
      const bool first = stage == LessonStage::warmup && n == 0;
      // The stage is tested first, so the search through the remaining items runs for wrapup items
      // only.
      const bool last = stage == LessonStage::wrapup &&
                        std::none_of(items.begin() + static_cast<std::ptrdiff_t>(k) + 1,
                                     items.end(), [&](const Item& x) { return x.stage == stage; });
      rows.push_back({PrepRow::item, i, k, ++n, first, last});
    }
    // n is still 0 here when no item matched, which is what marks the stage as empty.
    rows.push_back({PrepRow::end, i, 0, 0, false, false, n == 0});
  }
  return rows;
}

// What a row's height depends on, to tell when the measured heights no longer hold.
std::string row_key(const LibraryView& view, const PrepRow& row) {
  const Preparation& draft = *view.editor.draft;
  // Changes with the item's identity and with its having a note: "ia" becomes "ia+" when item a
  // gets one. The label is left out because the card cuts it to a single line.
  if (row.kind == PrepRow::item) {
    const Item& item = draft.items[row.at];
    return "i" + item.id + (item.teacher_note ? "+" : "");
  }
  // An empty end holds the drop hint and is taller for it. The key of review's end goes from
  // "e1true" to "e1false" once the stage has an item.
  if (row.kind == PrepRow::end) return fmt::format("e{}{}", row.stage, row.empty);
  // fmt writes a bool as a word, so teach with a goal and its input closed gives "h2truefalse".
  // Opening the input gives "h2truetrue", and the new key makes stage_list start the measuring
  // over.
  const auto plan = std::ranges::find(draft.stages, kStages[row.stage], &Stage::kind);
  const bool goal = plan != draft.stages.end() && plan->goal;
  return fmt::format("h{}{}{}", row.stage, goal, view.editor.editing_goal == kStages[row.stage]);
}

// The stage's frame and its drops, on each of its rows.
gui::Div stage_frame(LibraryView& view, const PrepRow& row, Cx& cx) {
  const LessonStage stage = kStages[row.stage];
  // Looked up for each row, so the rows of a stage change colour together although they are
  // separate elements.
  const bool active = view.editor.active_stage == stage;
  gui::WeakEntity<LibraryView> weak = cx.weak_entity();
  // Only the side borders are drawn here. The head adds the top edge and the end adds the bottom
  // one, so the rows of a stage look like one box.
  gui::Div frame = ui::column()
                       .items_stretch()
                       .padding_x(rems(0.5f))
                       .pb(rems(0.5f))
                       .gap(rems(0.5f))
                       .border_l(1)
                       .border_r(1)
                       .border_color(ui::color(active ? palette::kAccent : 0xD4DED6))
                       .bg(ui::color(active ? 0xFFFFFF : 0xF7FAF7))
                       .drag_over<AssetDrag>([](gui::StyleBuilder& s) {
                         s.bg(ui::color(palette::kPale)).border_color(ui::color(palette::kAccent));
                       })
                       .drag_over<PrepDrag>([](gui::StyleBuilder& s) {
                         s.bg(ui::color(palette::kPale)).border_color(ui::color(palette::kAccent));
                       })
                       .on_drop<AssetDrag>([weak, stage](const AssetDrag& dragged, gui::Point,
                                                         gui::Window&, gui::App& app) {
                         (void)weak.update(app, [&](LibraryView& v, Cx& c) {
                           // Checked on the drop, because a task may have begun while the asset
                           // was being dragged.
                           if (!v.task.busy) v.add_asset_to_stage(dragged.asset, stage, c);
                         });
                       })
                       .on_drop<PrepDrag>([weak, stage](const PrepDrag& dragged, gui::Point,
                                                        gui::Window&, gui::App& app) {
                         (void)weak.update(app, [&](LibraryView& v, Cx& c) {
                           // There is no item to stand before when the drop lands on the frame; a
                           // drop on a card passes that card's id instead.
                           v.move_item(dragged.id, stage, std::nullopt, c);
                         });
                       })
                       .on_click(cx.listener(
                           [stage](LibraryView& v, const gui::ClickEvent&, gui::Window&, Cx& c) {
                             // Writing the field draws nothing by itself, so the notify after it
                             // asks for the new frame.
                             v.editor.active_stage = stage;
                             c.notify();
                           }));
  if (row.kind == PrepRow::head)
    frame.id(gui::ElementId("stage", row.stage))
        .pt(rems(0.5f))
        .border_t(1)
        .rounded_tl(rems(0.375f))
        .rounded_tr(rems(0.375f));
  if (row.kind == PrepRow::end)
    frame.id(gui::ElementId("stage-end", row.stage))
        .pb(row.empty ? rems(0.5f) : px(0))  // the last item's row leaves the room
        .border_b(1)
        .rounded_bl(rems(0.375f))
        .rounded_br(rems(0.375f));
  return frame;
}

// A stage may lack an entry in draft.stages. Its head then shows the name and the hint without
// minutes or buttons, since the minutes and the goal are kept in that entry.
gui::Div stage_head(LibraryView& view, const PrepRow& row, Cx& cx) {
  const std::size_t i = row.stage;
  const LessonStage stage = kStages[i];
  const Preparation& draft = *view.editor.draft;
  const auto plan = std::ranges::find(draft.stages, stage, &Stage::kind);
  const bool has_plan = plan != draft.stages.end();
  gui::Div section = stage_frame(view, row, cx);
  gui::Div header =
      ui::row()
          .gap(rems(0.25f))
          .child(ui::text_string(fmt::format("{} {}", i + 1, stage_name(stage)), 13, palette::kInk)
                     .font_weight(600))
          .child(ui::text_string(has_plan ? fmt::format(" · {} 分钟", plan->minutes) : "", 12,
                                 palette::kInk))
          .child(gui::div().flex_grow());
  if (has_plan) {
    const float o = dimmed(view.task.busy);
    header.child(small_button(gui::ElementId("less", i), "−", o, cx,
                              [stage](LibraryView& v, Cx& c) { v.change_minutes(stage, -1, c); }));
    header.child(small_button(gui::ElementId("more", i), "＋", o, cx,
                              [stage](LibraryView& v, Cx& c) { v.change_minutes(stage, 1, c); }));
    header.child(small_button(gui::ElementId("goal", i), "目标", o, cx,
                              [stage](LibraryView& v, Cx& c) { v.edit_goal(stage, c); }));
  }
  section.child(std::move(header));
  // has_plan comes first because `plan` is the end iterator without it and must not be
  // dereferenced.
  if (has_plan && plan->goal)
    section.child(ui::text_string("目标：" + *plan->goal, 11, 0x77775E));
  else
    section.child(ui::text(kHints[i], 11, palette::kMuted));
  // All stages share one goal input, and editing_goal names at most one of them, so the input
  // appears in at most one head. An empty optional never equals a stage, so no head shows it while
  // no goal is edited.
  if (view.editor.editing_goal == stage) {
    section.child(view.editor.goal);
    section.child(small_button(gui::ElementId("goal-done", i), "完成目标", dimmed(view.task.busy),
                               cx, [](LibraryView& v, Cx& c) { v.finish_goal(c); })
                      .h(px(25)));
  }
  return section;
}

// Item rows index the draft with row.at, so the caller must have checked that index against the
// current draft, as stage_list does.
gui::AnyElement prep_row(LibraryView& view, const PrepRow& row, Cx& cx) {
  gui::Div out = [&] {
    switch (row.kind) {
      case PrepRow::head:
        return stage_head(view, row, cx);
      case PrepRow::item:
        return stage_frame(view, row, cx)
            .child(item_card(view, view.editor.draft->items[row.at], row.number, row.first_of_all,
                             row.last_of_all, cx));
      case PrepRow::end:
        break;
    }
    // Built for a stage with items too, because this row draws the bottom edge of the box.
    gui::Div end = stage_frame(view, row, cx);
    if (row.empty)
      end.child(ui::text("把素材拖到这里；这一步没有课件也可以", 10, palette::kMuted)
                    .padding_y(rems(0.25f)));
    return end;
  }();
  // The room between two stages.
  if (row.kind == PrepRow::end && row.stage + 1 < std::size(kStages))
    return gui::into_element(ui::column().items_stretch().pb(rems(0.5f)).child(std::move(out)));
  return gui::into_element(std::move(out));
}

gui::AnyElement stage_list(LibraryView& view, Cx& cx) {
  // Shared with the list's callback, which uses the rows after this function has returned.
  auto rows = std::make_shared<std::vector<PrepRow>>(prep_rows(*view.editor.draft));
  std::vector<std::string> keys;
  keys.reserve(rows->size());
  for (const auto& row : *rows) keys.push_back(row_key(view, row));
  // Compared with the keys of the last draw. A change that leaves them equal, such as other
  // minutes, keeps the measured heights; an added, removed or reordered item discards them all.
  if (keys != view.editor.preparation_rows) {
    // The size is read before the next line moves the keys away.
    view.editor.preparation_heights->reset(keys.size());
    view.editor.preparation_rows = std::move(keys);
  }
  gui::WeakEntity<LibraryView> weak = cx.weak_entity();
  const std::size_t count = rows->size();
  return gui::into_element(
      gui::list("preparation-scroll", count, view.editor.preparation_heights,
                [weak, rows](std::size_t begin, std::size_t end, gui::Window&, gui::App& app) {
                  std::vector<gui::AnyElement> out;
                  (void)weak.update(app, [&](LibraryView& v, Cx& c) {
                    // Rows of this frame's draft: a changed draft re-renders before it is read.
                    for (std::size_t r = begin; r < std::min(end, rows->size()); ++r) {
                      const PrepRow& row = (*rows)[r];
                      // A plain div stands in for a row whose draft or item is gone. Later rows so
                      // keep their places in the result, and row.at is not used past the end of
                      // the items.
                      if (!v.editor.draft ||
                          (row.kind == PrepRow::item && row.at >= v.editor.draft->items.size()))
                        out.push_back(gui::into_element(gui::div()));
                      else
                        out.push_back(prep_row(v, row, c));
                    }
                  });
                  return out;
                })
          .flex_grow()
          .min_h(px(0)));
}

// Needs an open draft, which preparation_pane tests before calling. The title, the counts and the
// buttons stay outside the scrolling list.
gui::Div editor(LibraryView& view, Cx& cx) {
  const Preparation& draft = *view.editor.draft;
  // Wide enough that adding up the stages' minutes does not wrap. Stages of 5, 10, 25 and 5
  // minutes show as 45.
  std::uint64_t minutes = 0;
  for (const auto& stage : draft.stages) minutes += stage.minutes;
  gui::Div column = ui::column().items_stretch().flex_grow().min_h(px(0)).gap(rems(0.75f));
  column.child(gui::div().id("preparation-title").child(view.editor.title));
  // dirty merges the texts still in the inputs into a copy before comparing, so the line can say
  // 待保存 for typed text that has not been folded into the draft yet.
  column.child(ui::row()
                   .gap(rems(0.25f))
                   .child(ui::text_string(
                       fmt::format("{} 份素材 · 共 {} 分钟 · {}", draft.items.size(), minutes,
                                   view.editor.dirty(cx.app()) ? "待保存" : "已保存"),
                       11, palette::kMuted))
                   .child(gui::div().flex_grow())
                   .child(ui::text_button(gui::ElementId("save-preparation"), "保存", true, cx,
                                          [](LibraryView& v, gui::Window&, Cx& c) {
                                            if (!v.task.busy) v.save_preparation(c);
                                          })
                              .opacity(dimmed(view.task.busy)))
                   .child(ui::text_button(gui::ElementId("publish-preparation"), "发布", false, cx,
                                          [](LibraryView& v, gui::Window&, Cx& c) {
                                            if (!v.task.busy) v.publish_preparation(c);
                                          })
                              .opacity(dimmed(view.task.busy))));
  // The zero basis and zero minimum height limit this box to the height left over, so a long list
  // scrolls inside it instead of pushing the note editor and the closing hint out of the pane.
  column.child(ui::column()
                   .items_stretch()
                   .flex_grow()
                   .flex_basis(px(0))
                   .min_h(px(0))
                   .p(rems(0.5f))
                   .bg(ui::color(0xF0F4F0))
                   .border(1)
                   .border_color(ui::color(0xD4DED6))
                   .rounded(rems(0.5f))
                   .child(stage_list(view, cx)));
  // Placed below the list and not in the item's card, so it stays put while the stages scroll;
  // opening it takes its height from the list.
  if (view.editor.editing_note) {
    column.child(
        ui::column()
            .items_stretch()
            .gap(rems(0.5f))
            .child(ui::text("课前备注 · 学生不可见", 12, palette::kInk))
            .child(view.editor.note)
            .child(ui::text_button(gui::ElementId("apply-note"), "完成备注", false, cx,
                                   [](LibraryView& v, gui::Window&, Cx& c) { v.finish_note(c); })
                       .opacity(dimmed(view.task.busy))));
  }
  column.child(ui::text("上课时打开「本课备课」，点击或拖入白板。", 11, palette::kMuted));
  return column;
}

}  // namespace

float preparation_pane_width(bool wide) {
  return wide ? 340 : 305;
}

// The tabs depend on the library and the part below them on the draft, tested separately, so an
// open draft is drawn even without tabs. The pane does not shrink, so it holds its width when its
// neighbours need room.
gui::Div preparation_pane(LibraryView& view, bool wide, Cx& cx) {
  gui::Div pane = ui::column()
                      .id(gui::ElementId("library-preparation"))
                      .items_stretch()
                      .flex_shrink_0()
                      .w(px(preparation_pane_width(wide)))
                      .h_full()
                      .p(rems(1))
                      .gap(rems(0.75f))
                      .bg(gui::white())
                      .border(1)
                      .border_color(ui::color(palette::kBorder))
                      .rounded(rems(0.5f))
                      .child(title_row(view, cx));
  if (view.catalogue.library) pane.child(tabs(view, cx));
  // Must stay ahead of the editor call: editor, stage_list and the row builders dereference the
  // draft.
  if (!view.editor.draft) return std::move(pane).child(empty_card());
  return std::move(pane).child(editor(view, cx));
}

}  // namespace library
