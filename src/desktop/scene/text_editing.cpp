// Writing texts on the board: opening the editor on a new or existing text, moving it by its
// bands and toolbar, finishing it into the model, the classroom's text grants withdrawn, and
// pasting a text.
#include <algorithm>
#include <cmath>

#include "desktop/scene/board.hpp"
#include "desktop/scene/text_writing.hpp"
#include "desktop/workspace/input/board_font.hpp"

namespace scene {

using workspace::input::TextInput;

namespace text_edit {

// Applies the change in place and returns whether the code belongs to it. Size moves by 2 between
// 12 and 96, width by 60 between 120 and 1200, so a press at a limit changes nothing yet still
// returns true. kDone and kFontMenu fall through to false, and release and apply_action deal with
// them.
bool apply_to_text(std::uint8_t action, TextContent& text, float& width) {
  switch (action) {
    case kSmaller:
      text.size = std::max(text.size - 2, kMinSize);
      return true;
    case kLarger:
      text.size = std::min(text.size + 2, kMaxSize);
      return true;
    // Bold exists only in the Sans typeface: in another face this leaves it off. The typeface
    // branch below clears bold for the same reason.
    case kBold:
      text.bold = !text.bold && text.font == TextFont::Sans;
      return true;
    case kNarrower:
      width = std::max(width - 60, kMinWidth);
      return true;
    case kWider:
      width = std::min(width + 60, kMaxWidth);
      return true;
    default:
      break;
  }
  // Colour codes run from 16 and typeface codes from 32, and each is an offset into its array: 18
  // picks kPalette[2], 33 picks kFonts[1]. A palette of more than 16 entries would run into the
  // typeface codes.
  if (action >= kFirstColor && action < kFirstColor + kPalette.size()) {
    text.color = kPalette[action - kFirstColor];
    return true;
  }
  if (action >= kFirstFont && action < kFirstFont + kFonts.size()) {
    text.font = kFonts[action - kFirstFont];
    if (text.font != TextFont::Sans) text.bold = false;
    return true;
  }
  return false;
}

// Shapes each paragraph between newlines on its own and sums the wrapped rows. The result is in
// the units of text.size and wrap_width, which must match. At size 24 a row is 33.6, so "a\n\nb"
// with no wrapping gives 3 rows and 100.8.
float measure_height(gui::TextSystem& shaper, const TextContent& text, float wrap_width) {
  const float row = kLineFactor * text.size;
  const gui::FontSpec font = workspace::input::board_font(text.font, text.bold, text.size);
  const std::string_view all = text.text;
  int rows = 0;
  std::size_t start = 0;
  for (;;) {
    const std::size_t nl = all.find('\n', start);
    const std::size_t end = nl == std::string_view::npos ? all.size() : nl;
    auto shaped =
        shaper.shape_wrapped(all.substr(start, end - start), font, std::max(wrap_width, 1.f), {});
    // An empty paragraph, or one that failed to shape, still takes one row, so blank lines and a
    // trailing newline keep their height.
    rows += std::max(shaped ? shaped->row_count() : 0, 1);
    if (nl == std::string_view::npos) break;
    start = nl + 1;
  }
  return std::max(static_cast<float>(rows) * row, row);
}

}  // namespace text_edit

namespace {
// A null object gives false, so the caller can pass the result of a failed lookup.
bool is_plain_page(const SceneObject* o) {
  const auto* web = o ? o->as<WebContent>() : nullptr;
  return web && std::holds_alternative<PlainAddress>(web->source);
}
}  // namespace

// Either opens the pressed text for editing or builds a new one at the point. The new object stays
// out of the model until finish adds it. Each refusal sets a notice and leaves no editor open,
// which is how paste learns that nothing was opened.
void TextWriting::tool_press(Board& board, float x, float y, std::optional<Id> hit,
                             gui::Window& window, Cx& cx) {
  // The earlier text has to be stored first, because open overwrites editor_. This may also remove
  // an object, so the hit is looked up only afterwards.
  finish(board, cx);
  const SceneModel& model = board.model;
  if (board.locks().text_grant_mode == 0 || board.locks().board_write == 0) {
    board.set_notice(text_edit::kNotGranted, cx);
    return;
  }
  const SceneObject* pressed = hit ? model.doc.get(*hit) : nullptr;
  if (pressed && pressed->as<TextContent>()) {
    if (board.is_locked(pressed->id)) {
      board.set_notice(text_edit::kLocked, cx);
      return;
    }
    // The object is passed twice: one copy to edit, and one as the committed state, which tells
    // finish and grants_changed that the text is already in the model.
    open(board, *pressed, *pressed, window, cx);
    return;
  }
  const Vec2 p = model.to_board({x, y});
  const std::optional<Id> under = model.doc.object_at(p, false);
  const SceneObject* parent = under ? model.doc.get(*under) : nullptr;
  if (is_plain_page(parent)) {
    board.set_notice(text_edit::kPlainPageText, cx);
    return;
  }
  std::optional<Attachment> attachment;
  // Without a parent, or with a press outside every PDF page, the text stays unattached, in board
  // coordinates and with a factor of 1.
  Vec2 local = p;
  Vec2 m{1, 1};
  if (parent) {
    if (const auto* pdf = parent->as<PdfContent>()) {
      for (const PdfPageRect& page : model.doc.pdf_pages_on_board(*parent)) {
        const Rect& r = page.rect;
        if (p.x < r.position.x || p.x > r.right() || p.y < r.position.y || p.y > r.bottom())
          continue;
        // A page without a known size or with an empty rectangle cannot give a scale, so the text
        // is left unattached instead of dividing by zero.
        if (!pdf->page_sizes || page.page >= pdf->page_sizes->size() || !(r.size.x > 0) ||
            !(r.size.y > 0))
          break;
        const Vec2 base = (*pdf->page_sizes)[static_cast<std::size_t>(page.page)];
        // Text on a PDF page is stored in the page's own units. If a page 600 wide is shown 300
        // wide, m.x is 2: a press 30 from its left edge is stored at 60, and the new width of 360
        // as 720, which still shows as 360.
        m = {base.x / r.size.x, base.y / r.size.y};
        local = {(p.x - r.position.x) * m.x, (p.y - r.position.y) * m.y};
        attachment = Attachment{page.page, parent->id, base};
        break;
      }
    } else if (parent->as<ImageContent>() || parent->as<VideoContent>() ||
               parent->as<WebContent>()) {
      std::optional<std::uint64_t> page;
      if (parent->as<WebContent>()) {
        if (auto it = model.doc.web_pages.find(parent->id); it != model.doc.web_pages.end())
          page = it->second;
      }
      // Here the parent's current frame size becomes the base, so the offset needs no scaling. A
      // web parent also records its current page, if one is known.
      attachment = Attachment{page, parent->id, parent->frame.size};
      local = {p.x - parent->frame.position.x, p.y - parent->frame.position.y};
    }
  }
  SceneObject created{
      attachment, text_edit::kLabel,
      TextContent{"", text_edit::kNewSize, text_edit::kNewColor, false, next_font_},
      base::Uuid::new_v4(),
      make_rect(local.x, local.y, text_edit::kNewWidth * m.x, text_edit::kNewHeight * m.y)};
  open(board, std::move(created), std::nullopt, window, cx);
}

// Board units per unit of the object's own frame: a frame 720 wide that shows as 360 gives 0.5. A
// missing frame or a zero width gives 1, so callers can multiply without checking.
float TextWriting::scale(const SceneModel& model, const SceneObject& object) {
  const auto r = model.doc.frame(object);
  if (!r || !(object.frame.size.x > 0) || !(r->size.x > 0)) return 1;
  return r->size.x / object.frame.size.x;
}

// Must run after each change of the style, since the input holds its own. The size is in window
// pixels: 24 at zoom 1.5 and scale 0.5 becomes 18.
void TextWriting::refresh_style(const Board& board, Cx& cx) {
  if (!editor_) return;
  const auto* text = editor_->object.as<TextContent>();
  if (!text) return;
  const float size = text->size * board.model.zoom * scale(board.model, editor_->object);
  const TextContent style = *text;
  cx.update(editor_->input, [&](TextInput& t, TextInput::Cx& c) {
    t.set_text_style(size, style.color, style.bold, style.font, c);
  });
}

// Replaces editor_ without storing what it held, so callers finish first. The caret starts behind
// the existing text.
void TextWriting::open(Board& board, SceneObject object, std::optional<SceneObject> committed,
                       gui::Window& window, Cx& cx) {
  const auto* text = object.as<TextContent>();
  const std::string initial = text ? text->text : std::string();
  auto input = cx.new_entity<TextInput>([&](TextInput::Cx& c) {
    TextInput t = TextInput::with_text(c, initial, text_edit::kPlaceholder);
    t.multiline = true;
    t.selected_range = {initial.size(), initial.size()};
    return t;
  });
  TextEditor editor;
  editor.object = std::move(object);
  editor.committed = std::move(committed);
  editor.input = input;
  const gui::WeakEntity<Board> weak = cx.weak_entity();
  const gui::FocusHandle handle = cx.read(input).focus_handle;
  editor.focus_subscription =
      window.on_focus_out(handle, [weak, handle](gui::Window&, gui::App& app) {
        (void)weak.update(app, [&](Board& b, Cx& c) {
          // Only the editor that owns this input finishes on its focus loss.
          TextWriting& texts = b.texts();
          if (texts.editor_ && c.read(texts.editor_->input).focus_handle == handle)
            texts.finish(b, c);
        });
      });
  board.model.picked = editor.object.id;
  editor_ = std::move(editor);
  // Reads editor_, so it has to follow the assignment above.
  refresh_style(board, cx);
  window.focus(handle);
  cx.notify();
}

// Only records the press. drag_band measures from these start values, and release decides whether
// it was a click. local_scale is the inverse of scale, kept per axis, and turns board distances
// into the units of the object's frame.
void TextWriting::start_band_drag(Board& board, bool clickable, std::uint8_t action, float x,
                                  float y, Cx& cx) {
  if (!editor_) return;
  const auto r = board.model.doc.frame(editor_->object);
  if (!r) return;
  TextEditor& ed = *editor_;
  ed.press_offset = {x - board.bounds.origin.x, y - board.bounds.origin.y};
  ed.start_position = ed.object.frame.position;
  ed.local_scale = {r->size.x > 0 ? ed.object.frame.size.x / r->size.x : 1,
                    r->size.y > 0 ? ed.object.frame.size.y / r->size.y : 1};
  ed.clickable = clickable;
  ed.action = action;
  ed.drag = 0;
  cx.notify();
}

// Returns true when the move belonged to a press on the editor, even if nothing moved.
bool TextWriting::drag_band(const Board& board, const gui::MouseMoveEvent& e, Cx& cx) {
  if (!editor_ || editor_->drag == 2) return false;
  TextEditor& ed = *editor_;
  // The button is no longer held, so the press ends here and a later release will not run its
  // action.
  if (!e.dragging()) {
    ed.drag = 2;
    return true;
  }
  const float dx = e.position.x - board.bounds.origin.x - ed.press_offset.x;
  const float dy = e.position.y - board.bounds.origin.y - ed.press_offset.y;
  // The threshold is in window pixels, whatever the zoom: a move of (3, 2) is 3.6 and still a
  // click, (3, 3) is 4.2 and a drag. Once dragging, the text also follows smaller distances back
  // to the start.
  if (ed.drag != 1 && std::hypot(dx, dy) < text_edit::kDragThreshold) return true;
  ed.drag = 1;
  const float z = board.model.zoom;
  // Computed from the start position each time, so clamped moves don't add up. 30 pixels at zoom
  // 1.5 and local scale 2 move the text by 40.
  Vec2 q{ed.start_position.x + dx / z * ed.local_scale.x,
         ed.start_position.y + dy / z * ed.local_scale.y};
  // An attached text stays inside its parent: 360 wide on a base of 600 allows x from 0 to 240. A
  // text larger than the base is pinned to 0.
  if (ed.object.attachment) {
    const Vec2 base = ed.object.attachment->base_size;
    const Vec2 size = ed.object.frame.size;
    q = {std::min(std::max(base.x - size.x, 0.f), std::max(q.x, 0.f)),
         std::min(std::max(base.y - size.y, 0.f), std::max(q.y, 0.f))};
  }
  ed.object.frame.position = q;
  cx.notify();
  return true;
}

// Returns true only if a press was pending. Action and click flag are copied first because finish
// clears editor_, and drag goes back to 2 so that one press cannot act twice.
bool TextWriting::release(Board& board, const gui::MouseUpEvent& e, gui::Window& window, Cx& cx) {
  if (e.button != gui::MouseButton::Left || !editor_) return false;
  const bool clickable = editor_->clickable;
  const std::uint8_t action = editor_->action;
  const std::uint8_t drag = std::exchange(editor_->drag, std::uint8_t{2});
  if (drag == 2) return false;
  if (clickable && drag == 0) {
    if (action == text_edit::kDone) {
      finish(board, cx);
      window.focus(board.focus);
    } else {
      apply_action(board, action, cx);
      // Gives the keyboard back to the input so typing can go on after a toolbar click.
      if (editor_) window.focus(cx.read(editor_->input).focus_handle);
    }
  }
  cx.notify();
  return true;
}

// The only place where the edit reaches the model. It also switches to the Select tool, so a
// caller that wants another tool must restore it, as paste does.
void TextWriting::finish(Board& board, Cx& cx) {
  if (!editor_) return;
  TextEditor ed = std::move(*editor_);
  // Cleared before anything else, together with the focus subscription, so a focus loss during the
  // steps below finds no editor and cannot store the text twice.
  editor_.reset();
  SceneModel& model = board.model;
  ed.focus_subscription.reset();
  const std::string typed = cx.read(ed.input).text();
  const bool blank = std::all_of(typed.begin(), typed.end(), [](char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v';
  });
  // An empty string counts as blank too. Blanking an existing text deletes it, while a new one was
  // never added and just disappears.
  if (blank) {
    if (ed.committed) model.doc.remove_object(ed.object.id);
    if (model.picked == ed.object.id) model.picked.reset();
  } else if (auto* text = ed.object.as<TextContent>()) {
    text->text = typed;
    ed.object.frame.size.y =
        text_edit::measure_height(cx.app().text_system(), *text, ed.object.frame.size.x);
    // A committed text that has left the model in the meantime is added again under its id.
    if (ed.committed && model.doc.get(ed.object.id)) {
      model.doc.replace_object(ed.object);
    } else {
      model.doc.add_object(ed.object);
    }
    model.picked = ed.object.id;
  }
  pressed_ = true;
  model.set_tool(Tool::Select);
  board.objects_changed(cx);
}

// A new text needs only the grant mode, an existing one must also be listed as editable. Dropping
// the editor without finish discards the typing and leaves the model's version as it was.
void TextWriting::grants_changed(Board& board, Cx& cx) {
  if (!editor_) return;
  const locks::Locks& locks = board.locks();
  const bool keep = locks.text_grant_mode != 0 &&
                    (!editor_->committed || locks.editable_texts.contains(editor_->object.id));
  if (keep) return;
  editor_.reset();
  board.set_notice(text_edit::kWithdrawn, cx);
}

void TextWriting::apply_action(const Board& board, std::uint8_t action, Cx& cx) {
  if (!editor_) return;
  TextEditor& ed = *editor_;
  auto* text = ed.object.as<TextContent>();
  if (!text) return;
  if (action == text_edit::kFontMenu) {
    ed.font_menu = !ed.font_menu;
  } else if (text_edit::apply_to_text(action, *text, ed.object.frame.size.x) &&
             action >= text_edit::kFirstFont) {
    ed.font_menu = false;
    next_font_ = text->font;
  }
  refresh_style(board, cx);
  cx.notify();
}

void TextWriting::paste(Board& board, std::string_view text, std::optional<gui::Point> at,
                        gui::Window& window, Cx& cx) {
  SceneModel& model = board.model;
  const float z = model.zoom;
  const float w = board.bounds.size.width;
  const float h = board.bounds.size.height;
  const float inset = board.left_inset;
  // Without a point, the new 360 by 70 box is centred in the area right of the inset. Width 1000,
  // inset 200 and zoom 1 give x = 600 - 180 = 420.
  const gui::Point p = at.value_or(
      gui::Point{inset + (w - inset) * 0.5f + 0.5f * z * -360.f, h * 0.5f + 0.5f * z * -70.f});
  // Saved before tool_press and finish, which switch to Select.
  const Tool tool = model.tool;
  // A paste onto a text goes into that text.
  std::optional<Id> hit = model.doc.object_at(model.to_board({p.x, p.y}), true);
  if (hit && !model.doc.get(*hit)->as<TextContent>()) hit.reset();
  tool_press(board, p.x, p.y, hit, window, cx);
  if (!editor_) return;
  // Into an existing text the paste goes in at the caret, so a mis-aimed paste loses nothing;
  // the finish below makes it one undo step.
  const bool existing = editor_->committed.has_value();
  cx.update(editor_->input, [&](TextInput& t, TextInput::Cx& c) {
    if (existing) {
      t.replace_text_in_range(std::nullopt, text, window, c);
    } else {
      t.set_text(text, c);
    }
  });
  finish(board, cx);
  model.set_tool(tool);
  window.focus(board.focus);
  cx.notify();
}

}  // namespace scene
