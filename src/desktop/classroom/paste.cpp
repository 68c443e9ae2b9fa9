// Ctrl+V on the classroom's board: pictures and files prepared off the UI thread and sent into
// the class by the teacher, texts placed with the board's text tool.
#include <utility>
#include <variant>

#include "desktop/check_support/fault_points.hpp"
#include "desktop/classroom/classroom_view.hpp"
#include "desktop/native/clipboard.hpp"
#include "desktop/workspace/paste/paste_input.hpp"
#include "desktop/workspace/paste/prepare.hpp"

namespace classroom {

namespace paste = workspace::paste;

namespace {

// Waits for the preparation and hands its outcome to the view, if it is still there.
gui::Task<void> paste_task(gui::Task<PasteOutcome> job, gui::WeakEntity<ClassroomView> weak,
                           gui::App& app, gui::Point board_point) {
  // The weak handle and the board point are taken by value, so the coroutine keeps its own copies
  // across this wait.
  PasteOutcome outcome = std::move(co_await job);
  (void)weak.update(app, [&](ClassroomView& v, ClassroomView::Cx& cx) {
    v.finish_paste(std::move(outcome), board_point, cx);
  });
}

}  // namespace

// The result says whether the key was consumed. It is false for another key or an unfocused board;
// every later path returns true, even where it just posts a notice.
bool ClassroomView::paste_from_clipboard(const gui::KeyDownEvent& e, gui::Window& window, Cx& cx) {
  if (!paste::is_paste_key(e.keystroke)) return false;
  const scene::Board& b = cx.read(board);
  if (!b.focus.is_focused(window)) return false;
  const auto notify_board = [&](std::string_view text) {
    cx.update(board, [&](scene::Board& bd, scene::Board::Cx& bcx) {
      bd.set_notice(std::string(text), bcx);
    });
  };
  // Tested before the clipboard is read, so a board that can't be edited gives the same notice
  // whatever was copied.
  if (!b.editable()) {
    notify_board(paste::kNotEditable);
    return true;
  }
  // May be empty. Files replace an empty point below, pictures leave that to check_paste_allowed,
  // and texts hand it on to the text tool.
  const std::optional<gui::Point> point = paste::paste_point(window.mouse_position(), b.bounds);
  native::ClipboardContent content = native::clipboard_read();
  if (content.bytes.empty()) {
    notify_board(paste::kNothingToPaste);
    return true;
  }
  switch (content.kind) {
    case native::ClipboardKind::Files: {
      // Settled once for the whole batch, so the cascade starts from one base.
      const gui::Point base = point.value_or(paste::default_paste_point(
          b.bounds.size.width, b.bounds.size.height, b.left_inset, b.model.zoom));
      float offset = 0;
      // Each path becomes its own payload, with its own checks and its own background job. The
      // third file lands 2 × kFileCascade from the base in both x and y, measured in the view
      // before the conversion to board coordinates.
      for (auto& path : paste::pasted_paths(content.bytes)) {
        check_paste_allowed(paste::PastedFile{std::move(path)}, base + gui::Point{offset, offset},
                            cx);
        offset += paste::kFileCascade;
      }
      return true;
    }
    case native::ClipboardKind::Picture:
    case native::ClipboardKind::Bitmap: {
      const auto encoding = content.kind == native::ClipboardKind::Picture
                                ? paste::PictureEncoding::Encoded
                                : paste::PictureEncoding::Bitmap;
      // The bytes are moved out, so content.bytes must not be read after this.
      check_paste_allowed(paste::PastedPicture{encoding, std::move(content.bytes)}, point, cx);
      return true;
    }
    case native::ClipboardKind::Text: {
      auto text = paste::pasted_text(content.bytes);
      // On failure the error is itself the text to show.
      if (!text) {
        notify_board(text.error());
        return true;
      }
      cx.update(board, [&](scene::Board& bd, scene::Board::Cx& bcx) {
        bd.texts().paste(bd, *text, point, window, bcx);
      });
      return true;
    }
    case native::ClipboardKind::None:
      break;
  }
  notify_board(paste::kNothingToPaste);
  return true;
}

// The checks run in order and the first that fails decides the outcome: a class that can take
// files, then the teacher's role, then the connection. Only after all three is any work started.
void ClassroomView::check_paste_allowed(workspace::paste::PastePayload payload,
                                        std::optional<gui::Point> point, Cx& cx) {
  // Outside a live class a picture or file has nowhere to go, and nothing is said.
  if (!cloud || !cloud->send_local_file) return;
  const auto notify_board = [&](std::string_view text) {
    cx.update(board, [&](scene::Board& bd, scene::Board::Cx& bcx) {
      bd.set_notice(std::string(text), bcx);
    });
  };
  // A missing state callback counts as not being the teacher.
  if (!cloud->state || !cloud->state(cx.app()).is_teacher) {
    notify_board(paste::kTeacherOnly);
    return;
  }
  if (!room_state || !room_state->connected) {
    notify_board(paste::kNotConnected);
    return;
  }
  const scene::Board& b = cx.read(board);
  gui::Point view = point.value_or(paste::default_paste_point(
      b.bounds.size.width, b.bounds.size.height, b.left_inset, b.model.zoom));
  // A fault of the checks: a picture pasted without a pointer lands beside the view's centre.
  if (!point && std::holds_alternative<paste::PastedPicture>(payload) &&
      PELU_FAULT("pasted-picture-off-centre"))
    view = view + gui::Point{40, 0};
  // Converted now, with the pan and zoom of the moment of pasting; scrolling the board during the
  // preparation therefore doesn't shift where the file lands.
  const gui::Point board_point =
      paste::to_board_point(view, {b.model.pan.x, b.model.pan.y}, b.model.zoom);
  // The payload moves into the job, so its bytes aren't copied; the lambda is mutable because it
  // moves them on again.
  gui::Task<PasteOutcome> job = cx.background().spawn([payload = std::move(payload)]() mutable {
    return paste::prepare_pasted_file(std::move(payload));
  });
  // Nobody keeps this task's handle, hence detach; the outcome comes back through finish_paste.
  cx.spawn([job = std::move(job), board_point](gui::WeakEntity<ClassroomView> weak,
                                               gui::App& app) mutable {
      return paste_task(std::move(job), weak, app, board_point);
    }).detach();
}

void ClassroomView::finish_paste(PasteOutcome outcome, gui::Point board_point, Cx& cx) {
  // A failed preparation carries its message as the error, which becomes the board's notice, and
  // nothing is sent.
  if (!outcome) {
    cx.update(board, [&](scene::Board& bd, scene::Board::Cx& bcx) {
      bd.set_notice(outcome.error(), bcx);
    });
    return;
  }
  // A class left while the file was prepared: the file goes nowhere.
  if (cloud && cloud->send_local_file) cloud->send_local_file(*outcome, board_point, cx.app());
}

}  // namespace classroom
