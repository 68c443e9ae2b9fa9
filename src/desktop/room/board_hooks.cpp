/*
 * Drives the classroom's board with numbered steps and reads back its ink. The steps go through
 * on_board, which finds the board by way of the classroom view and changes it within one update.
 * The PDF steps work on the first PDF in document order. Callers count the steps upward from 0,
 * because what one call begins, such as a pen stroke, is continued and finished by later calls.
 */
#include "desktop/room/board_hooks.hpp"

#include <cmath>

#include "desktop/check_support/failure.hpp"
#include "desktop/gui/app/context_impl.hpp"
#include "desktop/room/room_view.hpp"
#include "desktop/scene/check_probe.hpp"

namespace room {

namespace {

// The first object of the board's document whose content is a PDF.
const scene::SceneObject* first_pdf(const scene::Board& board) {
  // The result points into the document's object list, so it is good only until that list changes.
  for (const scene::SceneObject& object : board.model.doc.objects) {
    if (object.as<scene::PdfContent>() != nullptr) return &object;
  }
  return nullptr;
}

// The board handle is copied out before the update starts, and the notify comes after the step, so
// a step does not have to ask for a redraw itself.
template <class F>
void on_board(RoomView& view, RoomView::Cx& cx, F step) {
  const auto board = cx.read(view.classroom).board;
  cx.update(board, [&](scene::Board& b, scene::Board::Cx& bcx) {
    step(b, bcx);
    bcx.notify();
  });
}

}  // namespace

void RoomView::scroll_first_pdf(Cx& cx) {
  on_board(*this, cx, [](scene::Board& b, scene::Board::Cx& bcx) {
    // Without a PDF on the board, unwrap stops the check here; draw_test_stroke has a fallback
    // instead.
    const scene::Id pdf = check_support::unwrap(first_pdf(b))->id;
    (void)b.reading().scroll_pdf(b, pdf, 0, -4, std::nullopt, bcx);
  });
}

void RoomView::draw_test_stroke(std::uint64_t step, Cx& cx) {
  on_board(*this, cx, [step](scene::Board& b, scene::Board::Cx& bcx) {
    const scene::SceneObject* pdf = first_pdf(b);
    // The stroke starts a little inside the PDF's top left corner, so that it begins on the page,
    // or at a fixed board point when there is no PDF.
    const scene::Vec2 origin =
        pdf ? scene::Vec2{pdf->frame.position.x + 40, pdf->frame.position.y + 30}
            : scene::Vec2{60, 60};
    if (step == 0) {
      b.model.set_tool(scene::Tool::Pen);
      b.model.pointer_down(origin.x, origin.y);
    } else if (step <= 50) {
      // Steps 1 to 50 trace a sine wave 3 units to the right at a time: step 10 lies 30 right of
      // the origin and 20 * sin(2.5), about 12, below it. Any later step ends the gesture.
      const float s = static_cast<float>(step);
      b.model.pointer_move(origin.x + 3 * s, origin.y + 20 * std::sin(0.25f * s));
    } else {
      b.finish_gesture(bcx);
    }
  });
}

void RoomView::set_board_marker(std::optional<scene::Vec2> at, Cx& cx) {
  on_board(*this, cx, [&](scene::Board& b, scene::Board::Cx& bcx) {
    scene::CheckProbe::set_pointer_marker(b, at, bcx);
  });
}

void RoomView::drive_pdf_test(std::uint64_t step, Cx& cx) {
  on_board(*this, cx, [step](scene::Board& b, scene::Board::Cx& bcx) {
    const scene::SceneObject* pdf = check_support::unwrap(first_pdf(b));
    // Id and frame are copied before the steps below change the board, so they do not depend on
    // the object pointer staying good.
    const scene::Id id = pdf->id;
    const scene::Rect frame = pdf->frame;
    b.model.picked = id;
    switch (step) {
      case 0:
        b.reading().turn_pdf_page(b, id, 1, bcx);
        break;
      case 1:
        b.reading().turn_pdf_page(b, id, -1, bcx);
        break;
      case 2: {
        b.model.set_tool(scene::Tool::Select);
        // Presses 10 units inside the lower right corner of the PDF, which is already picked,
        // drags 80 right and 25 down, and finishes the gesture within the same step.
        const float x = frame.right() - 10;
        const float y = frame.bottom() - 10;
        b.model.pointer_down(x, y);
        b.model.pointer_move(x + 80, y + 25);
        b.finish_gesture(bcx);
        break;
      }
      // Every step from 3 on lands here and commits an erase that is still pending.
      default:
        b.commit_pending_erase(bcx);
        break;
    }
  });
}

namespace ink_live {

InkSummary pdf_page_ink_summary(const RoomView& view, const gui::App& app) {
  const scene::Board& board = app.read(app.read(view.classroom).board);
  InkSummary out;
  for (const scene::SceneObject& object : board.model.doc.objects) {
    if (object.as<scene::InkContent>() == nullptr) continue;
    // Ink lying free on the board fails this as well as ink on a later page: both the attachment
    // and page 0 are required.
    check_support::require(object.attachment && object.attachment->page == 0u,
                           "ink escaped original PDF page");
    ++out.strokes;
    // Adds 1 when the stroke has a rectangle on the board and 0 when it has none, so on_board is
    // at most strokes.
    out.on_board += board.model.doc.frame(object).has_value();
  }
  out.stroke_in_progress = std::holds_alternative<scene::gesture::Ink>(board.model.gesture);
  return out;
}

}  // namespace ink_live

}  // namespace room
