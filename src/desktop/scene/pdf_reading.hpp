#pragma once
// The board's PDF reading views: the pages this participant scrolls, zooms and turns in a view of
// its own, apart from the position the board follows (the class's, or a PDF's own page on a solo
// board), and the way back to it. It keeps which views were moved apart and what each followed;
// the views themselves are the model's, and each move is told as the board's `PdfViewChanged`.
#include <cstdint>
#include <optional>
#include <unordered_map>

#include "core/scene/model.hpp"
#include "desktop/gui/gui.hpp"

namespace scene {

class Board;

class PdfReading {
 public:
  using Cx = gui::Context<Board>;

  // Scrolls (and zooms) the PDF's reading view; false when paging is off or nothing moved.
  bool scroll_pdf(Board& board, const Id& id, float dx, float dy,
                  std::optional<PdfZoomRequest> zoom, Cx& cx);
  void turn_pdf_page(Board& board, const Id& id, std::int64_t delta, Cx& cx);
  // The position the board follows for the PDF; a view not moved apart goes there.
  void set_reading_view(Board& board, const Id& id, const PdfView& view, Cx& cx);
  // This participant moved the PDF's reading view away from the position the board follows.
  bool reads_apart(const Board& board, const Id& id) const;
  // Every view moved apart goes back to the followed position, notice "已回到课堂".
  void follow_reading(Board& board, Cx& cx);
  // The selected PDF object is read in a view of its own.
  bool pdf_reading(const Board& board) const;
  // The selected object drops its reading view and shows its classroom page again.
  void return_to_class_page(Board& board, Cx& cx);

 private:
  IdSet apart_;
  std::unordered_map<Id, PdfView, IdHash> followed_;
};

}  // namespace scene
