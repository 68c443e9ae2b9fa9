// PDF reading views moved apart from the position the board follows: scrolled, zoomed and turned
// here, and brought back to the class.
#include "desktop/scene/pdf_reading.hpp"

#include <algorithm>

#include "desktop/check_support/fault_points.hpp"
#include "desktop/scene/board.hpp"

namespace scene {

bool PdfReading::scroll_pdf(Board& board, const Id& id, float dx, float dy,
                            std::optional<PdfZoomRequest> zoom, Cx& cx) {
  if (!board.locks().pdf_paging) return false;
  // A gesture under way is ended before the view moves, even if the document then refuses the
  // scroll.
  board.model.finish_gesture();
  if (!board.model.doc.scroll_pdf(id, {dx, dy}, zoom)) return false;
  if (PELU_FAULT("scroll_moves_pdf"))
    if (SceneObject* o = board.model.doc.objects.find_mut(id)) o->frame.position.y += 1;
  // From here the PDF counts as read apart, so follow_reading will bring it back; picking it makes
  // it the one return_to_class_page acts on.
  apart_.insert(id);
  board.model.picked = id;
  board.notice = "PDF 阅读 · 滚轮翻阅，Ctrl+滚轮缩放内容";
  if (auto view = board.model.doc.pdf_views.find(id); view != board.model.doc.pdf_views.end()) {
    cx.emit(PdfViewChanged{id, view->second});
  }
  board.objects_changed(cx);
  return true;
}

void PdfReading::turn_pdf_page(Board& board, const Id& id, std::int64_t delta, Cx& cx) {
  if (!board.locks().pdf_paging) return;
  if (board.locks().shared_ids.contains(id) && !board.model.doc.pdf_views.contains(id)) {
    // A scroll by nothing asks for a reading view of a shared PDF that has none, so that the turn
    // can move this view instead of the document's own page.
    board.model.doc.scroll_pdf(id, {0, 0}, std::nullopt);
  }
  const auto info = board.pdf_page_info(id);
  // With no pages, `count - 1` below would wrap to a huge number.
  if (!info || info->second == 0) return;
  const auto [current, count] = *info;
  std::uint64_t next = current;
  if (delta < 0) {
    // Adding 1 before negating and again after lets even the smallest int64 be negated without
    // overflow: -3 gives 2 + 1 = 3. From page 1 that is more than `current`, so the turn stops at
    // page 0.
    const auto back = static_cast<std::uint64_t>(-(delta + 1)) + 1;
    next = back > current ? 0 : current - back;
  } else {
    const auto forward = static_cast<std::uint64_t>(delta);
    // Compared with the pages left rather than added first, so a huge step cannot wrap: on page 7
    // of 10, a step of 5 exceeds the 3 left and lands on page 9.
    next = forward >= count - current ? count - 1 : current + forward;
  }
  // Covers a current page at or past the count, where the steps above could still end beyond the
  // last page.
  next = std::min(next, count - 1);
  if (auto view = board.model.doc.pdf_views.find(id); view != board.model.doc.pdf_views.end()) {
    if (!PELU_FAULT("page_turn_keeps_stroke")) board.model.finish_gesture();
    const SceneObject* object = board.model.doc.get(id);
    view->second.go_to_page(next, object->frame);
    apart_.insert(id);
    cx.emit(PdfViewChanged{id, view->second});
    board.objects_changed(cx);
    return;
  }
  // Only this path changes the document's own page, so the lock is asked here and not for a
  // reading view.
  if (board.is_locked(id)) return;
  board.model.finish_gesture();
  board.model.doc.set_pdf_page(id, next);
  board.objects_changed(cx);
}

void PdfReading::set_reading_view(Board& board, const Id& id, const PdfView& view, Cx& cx) {
  const SceneObject* object = board.model.doc.get(id);
  const auto* pdf = object ? object->as<PdfContent>() : nullptr;
  // Refused before anything is recorded, so a page out of range leaves the last followed position
  // in place.
  if (!pdf || !pdf->page_sizes || view.page >= pdf->page_sizes->size()) return;
  apart_.erase(id);
  // Remembered even when the view already stands there, because follow_reading returns to it
  // later.
  followed_.insert_or_assign(id, view);
  if (auto current = board.model.doc.pdf_views.find(id);
      current != board.model.doc.pdf_views.end() && current->second.same_position(view)) {
    // Nothing would move, so a gesture under way is not cut short.
    return;
  }
  board.model.finish_gesture();
  if (!board.model.doc.apply_pdf_anchor(id, view.page, view.point, view.viewport, view.zoom))
    return;
  board.objects_changed(cx);
}

bool PdfReading::reads_apart(const Board& board, const Id& id) const {
  // Both are needed: an id can stay in `apart_` after its view was erased elsewhere.
  return apart_.contains(id) && board.model.doc.pdf_views.contains(id);
}

void PdfReading::follow_reading(Board& board, Cx& cx) {
  board.model.finish_gesture();
  for (const Id& id : apart_) {
    const auto followed = followed_.find(id);
    if (followed == followed_.end()) {
      // With no followed position to go to, the local view is dropped; a position the document
      // refuses ends the same way below.
      board.model.doc.pdf_views.erase(id);
      continue;
    }
    const PdfView& v = followed->second;
    if (!board.model.doc.apply_pdf_anchor(id, v.page, v.point, v.viewport, v.zoom)) {
      board.model.doc.pdf_views.erase(id);
    }
  }
  apart_.clear();
  // Followed positions outlive the return for the next time; only those whose object has left the
  // document go.
  std::erase_if(followed_, [&](const auto& entry) { return !board.model.doc.get(entry.first); });
  board.set_notice("已回到课堂", cx);
  board.objects_changed(cx);
}

bool PdfReading::pdf_reading(const Board& board) const {
  return board.model.picked && board.model.doc.pdf_views.contains(*board.model.picked);
}

void PdfReading::return_to_class_page(Board& board, Cx& cx) {
  board.model.finish_gesture();
  if (board.model.picked && !PELU_FAULT("return_keeps_reading")) {
    // Only the picked PDF returns, and its view is dropped even when a followed position is held,
    // unlike in follow_reading.
    board.model.doc.pdf_views.erase(*board.model.picked);
    apart_.erase(*board.model.picked);
  }
  board.set_notice("已回到课堂页码 · 课件内滚轮为本机阅读，⌘滚轮缩放内容，手形工具移动白板", cx);
  board.objects_changed(cx);
}

}  // namespace scene
