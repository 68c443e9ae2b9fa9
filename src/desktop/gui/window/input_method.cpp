// The input-method bridge: the focused element's handler answers Qt's input-method queries and
// receives its events (commits and compositions) in UTF-16 ranges.
#include <QGuiApplication>
#include <QInputMethod>
#include <QInputMethodEvent>

#include "core/base/log.hpp"
#include "desktop/gui/window/surface.hpp"
#include "desktop/gui/window/window.hpp"

namespace gui::inline window {

// Entries are appended without looking for an earlier one with the same id. Registering twice for
// one focus handle is therefore allowed, and the later handler wins because the lookup runs from
// the back.
void Window::handle_input(const FocusHandle& handle, std::shared_ptr<InputHandler> handler) {
  input_handlers_.emplace_back(handle.id(), std::move(handler));
}

// Scans from the newest registration to the oldest and returns the first match for the focused id.
// Null means either that nothing has focus or that the focused element registered no handler;
// callers treat both as "no text input here".
std::shared_ptr<InputHandler> Window::focused_input_handler() const {
  if (!focused_) return nullptr;
  for (auto it = input_handlers_.rbegin(); it != input_handlers_.rend(); ++it)
    if (it->first == *focused_) return it->second;
  return nullptr;
}

// Keeps the widget attribute in step with whether the focused element takes text, touching it only
// on a change. The input method is asked to query again only while the surface itself has focus.
void Window::sync_input_method() {
  const bool enabled = focused_input_handler() != nullptr;
  if (surface_->testAttribute(Qt::WA_InputMethodEnabled) != enabled)
    surface_->setAttribute(Qt::WA_InputMethodEnabled, enabled);
  if (enabled && surface_->hasFocus()) {
    // Qt queries back synchronously: let the current update end first.
    app_.foreground().post([] { QGuiApplication::inputMethod()->update(Qt::ImQueryInput); });
  }
}

// Applies one input-method event to the focused handler, commit first and preedit second. An event
// can carry both: the commit settles the old composition before the new marked text goes in.
// Without a handler the event is dropped.
void Window::dispatch_ime(const ImeEvent& e, App& app) {
  auto handler = focused_input_handler();
  if (!handler) return;
  if (!e.commit.empty() || e.preedit.empty()) {
    std::optional<Utf16Range> range;
    // Both values zero means the event names no text to replace; the range then stays unset and
    // the handler is left to choose the target.
    if (e.replacement_length != 0 || e.replacement_start != 0) {
      if (auto sel = handler->selected_text_range(*this, app)) {
        // The replacement start is relative to the caret, which sits at the front of a reversed
        // selection and at the back otherwise. With the caret at 5, a start of -2 and a length of
        // 2, the range becomes 3 to 5.
        const auto caret = static_cast<long>(sel->reversed ? sel->range.start : sel->range.end);
        const long s = std::max(0L, caret + e.replacement_start);
        range = Utf16Range{static_cast<std::size_t>(s),
                           static_cast<std::size_t>(s + std::max(0, e.replacement_length))};
      }
    }
    // An empty event ends a composition without text: its marked text goes.
    if (!e.commit.empty() || handler->marked_text_range(*this, app))
      handler->replace_text_in_range(range, e.commit, *this, app);
  }
  if (!e.preedit.empty()) {
    std::optional<Utf16Range> sel;
    // The cursor offset counts within the preedit text, not the document, and is passed as an
    // empty range: a caret with nothing selected.
    if (e.preedit_cursor) sel = Utf16Range{*e.preedit_cursor, *e.preedit_cursor};
    handler->replace_and_mark_text_in_range(std::nullopt, e.preedit, sel, *this, app);
  }
  refresh();
}

void Window::show_character_palette() {
  // X11 and Wayland desktops offer no call for this; input methods bring their own pickers.
  base::log::debug("gui::window", "no character palette on this platform");
}

void Surface::inputMethodEvent(QInputMethodEvent* event) {
  ImeEvent e;
  // The strings become UTF-8 here, while the replacement and cursor numbers stay in Qt's UTF-16
  // units. Don't use those numbers to index the converted strings.
  e.commit = event->commitString().toStdString();
  e.preedit = event->preeditString().toStdString();
  e.replacement_start = event->replacementStart();
  e.replacement_length = event->replacementLength();
  for (const auto& a : event->attributes())
    if (a.type == QInputMethodEvent::Cursor) e.preedit_cursor = static_cast<std::size_t>(a.start);
  (void)app_.update_window(window_.handle(), [&](Window& w, App& app) { w.dispatch_ime(e, app); });
  event->accept();
}

QVariant Surface::inputMethodQuery(Qt::InputMethodQuery query) const {
  // Qt may ask while the window is in its own update: answer from the handler directly; it
  // answers nothing while its entity is busy.
  auto handler = window_.focused_input_handler();
  // With no handler, the enabled query must be answered with an explicit false; other queries fall
  // back to the widget's defaults.
  if (!handler) return query == Qt::ImEnabled ? QVariant(false) : QWidget::inputMethodQuery(query);
  Window& w = window_;
  App& app = app_;
  switch (query) {
    case Qt::ImEnabled:
      return true;
    case Qt::ImHints:
      return handler->hides_text(w, app)
                 ? static_cast<int>(Qt::ImhHiddenText | Qt::ImhSensitiveData |
                                    Qt::ImhNoPredictiveText | Qt::ImhNoAutoUppercase)
                 : static_cast<int>(Qt::ImhNone);
    case Qt::ImCursorRectangle: {
      // The rectangle covers the whole selection range, so for a plain caret it is the bounds of
      // an empty range. A missing selection or missing bounds gives an empty rectangle.
      auto sel = handler->selected_text_range(w, app);
      if (!sel) return QRectF();
      auto b = handler->bounds_for_range(sel->range, w, app);
      return b ? QRectF(b->left(), b->top(), b->size.width, b->size.height) : QRectF();
    }
    case Qt::ImSurroundingText: {
      // Hidden text is withheld here and in the selection query below, so the input method gets an
      // empty string instead of the content.
      if (handler->hides_text(w, app)) return QString();
      // The range starts at 0 and has a huge end to ask for all the text. Starting at 0 matters:
      // the cursor and anchor positions below are offsets into this same string.
      auto text = handler->text_for_range({0, SIZE_MAX / 2}, nullptr, w, app);
      return text ? QString::fromStdString(*text) : QString();
    }
    case Qt::ImCursorPosition:
    case Qt::ImAnchorPosition: {
      auto sel = handler->selected_text_range(w, app);
      if (!sel) return 0;
      const bool caret_at_start = sel->reversed;
      const bool want_caret = query == Qt::ImCursorPosition;
      // One comparison serves both queries. For a selection from 3 to 7 that is reversed, the
      // cursor query gives 3 and the anchor query 7; when it is not reversed, they swap.
      return static_cast<int>(want_caret == caret_at_start ? sel->range.start : sel->range.end);
    }
    case Qt::ImCurrentSelection: {
      auto sel = handler->selected_text_range(w, app);
      if (!sel || handler->hides_text(w, app)) return QString();
      auto text = handler->text_for_range(sel->range, nullptr, w, app);
      return text ? QString::fromStdString(*text) : QString();
    }
    default:
      return QWidget::inputMethodQuery(query);
  }
}

}  // namespace gui::inline window
