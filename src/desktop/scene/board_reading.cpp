// A board that shows one fixed frame, and PDF reading views that this participant moved away
// from the position the board follows (the class's, or a PDF's own page on a solo board).
#include "desktop/check_support/fault_points.hpp"
#include "desktop/scene/board.hpp"

namespace scene {

void Board::set_fixed_frame(std::optional<Viewport> frame, Cx& cx) {
  if (model.followed == frame) return;
  if (frame) {
    model.follow_viewport(*frame);
  } else {
    model.followed.reset();
    model.clamp_pan();
  }
  objects_changed(cx);
}

bool Board::reads_apart(const Id& id) const {
  return apart_.ids.contains(id) && model.doc.pdf_views.contains(id);
}

void Board::follow_reading(Cx& cx) {
  model.finish_gesture();
  for (const Id& id : apart_.ids) {
    const auto followed = apart_.followed.find(id);
    if (followed == apart_.followed.end()) {
      model.doc.pdf_views.erase(id);
      continue;
    }
    const PdfView& v = followed->second;
    if (!model.doc.apply_pdf_anchor(id, v.page, v.point, v.viewport, v.zoom)) {
      model.doc.pdf_views.erase(id);
    }
  }
  apart_.ids.clear();
  std::erase_if(apart_.followed, [&](const auto& entry) { return !model.doc.get(entry.first); });
  set_notice("已回到课堂", cx);
  objects_changed(cx);
}

bool Board::pdf_reading() const {
  return model.picked && model.doc.pdf_views.contains(*model.picked);
}

void Board::return_to_class_page(Cx& cx) {
  model.finish_gesture();
  if (model.picked && !PELU_FAULT("return_keeps_reading")) {
    model.doc.pdf_views.erase(*model.picked);
    apart_.ids.erase(*model.picked);
  }
  set_notice("已回到课堂页码 · 课件内滚轮为本机阅读，⌘滚轮缩放内容，手形工具移动白板", cx);
  objects_changed(cx);
}

}  // namespace scene
