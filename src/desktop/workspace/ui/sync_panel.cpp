/*
 * Picks the panel's wording from the values passed in, keeping no state, and supplies the sideways
 * scrolling row that holds its lists.
 */
#include "desktop/workspace/ui/sync_panel.hpp"

namespace workspace::ui {

std::string ink_message(const SyncPanelInputs& in) {
  // Only one message is returned, so a save error hides a load error, and either hides the pending
  // text.
  if (!in.ink_save_error.empty()) return "笔迹尚未保存：" + in.ink_save_error;
  if (!in.ink_load_error.empty()) return "笔迹加载失败：" + in.ink_load_error;
  if (in.ink_pending) return "笔迹正在保存，未获授权时将保留在本机";
  return {};
}

const char* sync_panel_title(bool teacher) {
  return teacher ? "本课备课" : "同步问题";
}

const char* layout_line(const SyncPanelInputs& in) {
  // One remaining local placement, or one operation in flight, is enough to show the saving text.
  return !in.operation_in_flight && in.local_placements == 0 ? "共享课件的位置、大小、页码已保存"
                                                             : "本机已更新 · 正在保存";
}

namespace detail {

gui::Div scrolling_row(const char* id) {
  return row().id(id).items_center().gap(gui::rems(0.5f)).overflow_x_scroll();
}

}  // namespace detail

}  // namespace workspace::ui
