#pragma once
// The shared board's side panel: what is not yet saved or failed to load, with the buttons that
// retry or discard it; for the teacher also the lesson's preparation. It holds no state: the
// shared board view fills the record on each drawing and its operations answer the buttons.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "desktop/gui/gui.hpp"
#include "desktop/workspace/ui/basics.hpp"
#include "desktop/workspace/ui/buttons.hpp"

namespace workspace::ui {

struct SyncPanelInputs {
  bool teacher = false;
  std::string preparation_hint;
  // Ink: strokes waiting to upload or be deleted, or an upload or deletion in progress.
  bool ink_pending = false;
  std::string ink_save_error, ink_load_error;
  std::string text_problem;
  std::string preparation_error;
  // The scene replica: an operation handed out, local placements left, the refusal's message.
  bool operation_in_flight = false;
  std::uint64_t local_placements = 0;
  bool refused = false;
  std::string refusal;
  std::uint64_t image_failures = 0;
};

// The view's operations behind the buttons, each run inside an update of view V.
template <class V>
struct SyncPanelActions {
  using Run = std::function<void(V&, gui::Context<V>&)>;
  Run refresh_preparation, retry_ink, discard_ink, retry_text, discard_text, retry_scene,
      discard_scene, retry_images;
};

// "笔迹尚未保存：…" over "笔迹加载失败：…" over the pending text; empty when nothing is shown.
std::string ink_message(const SyncPanelInputs& in);
// "本课备课" for the teacher, "同步问题" otherwise.
const char* sync_panel_title(bool teacher);
// Saved only with no operation handed out and no local placement left.
const char* layout_line(const SyncPanelInputs& in);

namespace detail {
gui::Div scrolling_row(const char* id);
}  // namespace detail

// The panel; `preparations` and `items` are the rows of the two lists, drawn by the caller.
template <class V>
gui::Div sync_problem_panel(const SyncPanelInputs& in, const SyncPanelActions<V>& act,
                            std::vector<gui::Div> preparations, std::vector<gui::Div> items,
                            gui::Context<V>& cx) {
  using gui::rems;
  constexpr std::uint32_t kMuted = 0x718195, kRed = 0xB13D37;
  const auto button = [&](const char* id, const char* label, bool filled,
                          const typename SyncPanelActions<V>::Run& run) {
    return text_button(id, label, filled, cx, [run](V& v, gui::Window&, gui::Context<V>& vcx) {
      if (run) run(v, vcx);
    });
  };
  gui::Div panel =
      column().id("sync-panel").gap(rems(0.5f)).items_stretch().text_color(color(0x26374B));
  gui::Div header =
      row().items_center().gap(rems(0.5f)).child(text(sync_panel_title(in.teacher), 14, 0x26374B));
  header.child(gui::div().flex_1());
  if (in.teacher) header.child(button("refresh-prep", "刷新", false, act.refresh_preparation));
  panel.child(std::move(header));
  if (in.teacher) panel.child(text_string(in.preparation_hint, 12, kMuted));
  if (const std::string ink = ink_message(in); !ink.empty()) {
    panel.child(text_string(ink, 12, kMuted).id("ink-message"));
    panel.child(button("retry-ink", "重试笔迹同步", false, act.retry_ink));
    panel.child(button("discard-ink", "放弃未保存笔迹改动", false, act.discard_ink));
  }
  if (!in.text_problem.empty()) {
    panel.child(text_string(in.text_problem, 12, kRed));
    panel.child(button("retry-text", "重试文字同步", false, act.retry_text));
    panel.child(button("discard-text", "放弃未保存文字改动", false, act.discard_text));
  }
  if (!in.preparation_error.empty()) panel.child(text_string(in.preparation_error, 12, kRed));
  gui::Div preps = detail::scrolling_row("cloud-preps");
  for (gui::Div& r : preparations) preps.child(std::move(r));
  panel.child(std::move(preps));
  gui::Div listed = detail::scrolling_row("cloud-items");
  for (gui::Div& r : items) listed.child(std::move(r));
  panel.child(std::move(listed));
  if (in.teacher) panel.child(text(layout_line(in), 11, kMuted).id("layout-line"));
  if (in.refused) {
    panel.child(text_string("改动仍在本机：" + in.refusal, 12, kRed).id("scene-refusal"));
    panel.child(row()
                    .items_center()
                    .gap(rems(0.5f))
                    .child(button("retry-scene", "重试保存", true, act.retry_scene))
                    .child(button("discard-scene", "放弃这项改动", false, act.discard_scene)));
  }
  if (in.image_failures > 0) {
    panel.child(text_string(std::to_string(in.image_failures) + " 份课件未能加载", 12, kRed));
    panel.child(button("retry-images", "重新加载课件", false, act.retry_images));
  }
  return panel;
}

}  // namespace workspace::ui
