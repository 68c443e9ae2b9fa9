/*
 * Runs a small board of pages, each a CardDoc with cards, strokes and its own history. A press
 * starts a gesture according to the tool, moves update it, and finish_gesture turns it into at
 * most one undoable edit. Operations that change the tool, the view or the page finish the gesture
 * first, because it refers to the current page and view. Strokes on a card are stored relative to
 * it, so they follow when it moves.
 */
#include "core/scene/card_model.hpp"

#include <algorithm>
#include <cmath>

namespace scene {

namespace {

CardDoc starter_page() {
  CardDoc doc;
  doc.cards = {{{50, 38}, {465, 510}}, {{560, 95}, {235, 170}}, {{560, 315}, {235, 160}}};
  return doc;
}

Vec2 minus(Vec2 a, Vec2 b) {
  return {a.x - b.x, a.y - b.y};
}

}  // namespace

// Records a change the caller has already made. The redo list is dropped because its edits were
// undone from a state that no longer exists.
void CardDoc::push_edit(CardEdit edit) {
  undo_list.push_back(std::move(edit));
  redo_list.clear();
  ++revision;
}

void CardDoc::add_stroke(const CardStroke& stroke) {
  strokes.push_back(stroke);
  push_edit(card_edit::AddStroke{stroke});
}

// Works because edits are undone newest first: by the time an AddStroke is reached, its stroke is
// the last one in the list. The entry then moves to the redo list whole, ready for redo to apply
// it again.
void CardDoc::undo() {
  if (undo_list.empty()) return;
  CardEdit entry = std::move(undo_list.back());
  undo_list.pop_back();
  if (std::holds_alternative<card_edit::AddStroke>(entry)) {
    if (!strokes.empty()) strokes.pop_back();
  } else if (const auto* move = std::get_if<card_edit::MoveCard>(&entry)) {
    if (move->card < cards.size()) cards[move->card].position = move->from;
  } else if (const auto* clear = std::get_if<card_edit::ClearStrokes>(&entry)) {
    strokes = clear->strokes;
  }
  redo_list.push_back(std::move(entry));
  ++revision;
}

void CardDoc::redo() {
  if (redo_list.empty()) return;
  CardEdit entry = std::move(redo_list.back());
  redo_list.pop_back();
  if (const auto* add = std::get_if<card_edit::AddStroke>(&entry)) {
    strokes.push_back(add->stroke);
  } else if (const auto* move = std::get_if<card_edit::MoveCard>(&entry)) {
    if (move->card < cards.size()) cards[move->card].position = move->to;
  } else if (std::holds_alternative<card_edit::ClearStrokes>(entry)) {
    strokes.clear();
  }
  undo_list.push_back(std::move(entry));
  ++revision;
}

void CardDoc::clear_strokes() {
  if (strokes.empty()) return;
  // The strokes move into the edit in one step, which empties the page and keeps what undo needs.
  push_edit(card_edit::ClearStrokes{std::exchange(strokes, {})});
}

CardModel::CardModel() : pages(3, starter_page()) {}

CardModel CardModel::with_page_sizes(const std::vector<Vec2>& sizes) {
  CardModel model;
  // A model never has no pages; without sizes it keeps its starter pages.
  if (sizes.empty()) return model;
  model.pages.clear();
  for (Vec2 size : sizes) {
    CardDoc doc;
    doc.cards.push_back({{50, 38}, size});
    model.pages.push_back(std::move(doc));
  }
  return model;
}

// Inverts screen = model * zoom + pan. With pan 100 and zoom 2, screen 300 is model 100.
Vec2 CardModel::to_model(Vec2 s) const {
  const float inverse = 1.0f / zoom;
  return {(s.x - pan.x) * inverse, (s.y - pan.y) * inverse};
}

std::optional<std::uint64_t> CardModel::card_at(Vec2 m) const {
  const auto& cards = doc().cards;
  // From last to first, so that where cards overlap the later one wins.
  for (std::size_t i = cards.size(); i-- > 0;) {
    if (cards[i].contains(m)) return i;
  }
  return std::nullopt;
}

void CardModel::pointer_down(float x, float y) {
  // A press that comes without an end to the previous gesture still commits that gesture.
  finish_gesture();
  const Vec2 s{x, y};
  const Vec2 m = to_model(s);
  switch (tool) {
    case Tool::Pen: {
      CardStroke stroke{std::nullopt, std::nullopt, {m}, pen_color, pen_width};
      if (auto card = card_at(m)) {
        stroke.card = card;
        stroke.pdf_page = pdf_page;
        // With the card at (50, 38), a press at model (60, 48) is stored as (10, 10).
        stroke.points = {minus(m, doc().cards[*card].position)};
      }
      gesture = card_gesture::Draw{std::move(stroke)};
      return;
    }
    case Tool::Select:
      // A press on empty board clears the selection and leaves the gesture idle.
      selection = card_at(m);
      if (selection) {
        const Vec2 position = doc().cards[*selection].position;
        gesture = card_gesture::DragCard{*selection, position, minus(m, position)};
      }
      return;
    case Tool::Pan:
      gesture = card_gesture::Pan{pan, s};
      return;
    default:
      return;
  }
}

void CardModel::pointer_move(float x, float y) {
  if (!std::isfinite(x) || !std::isfinite(y)) return;
  const Vec2 s{x, y};
  const Vec2 m = to_model(s);
  if (auto* draw = std::get_if<card_gesture::Draw>(&gesture)) {
    CardStroke& stroke = draw->stroke;
    Vec2 p = m;
    if (stroke.card) {
      if (*stroke.card >= doc().cards.size()) return;
      p = minus(m, doc().cards[*stroke.card].position);
    }
    if (stroke.points.empty() || !(stroke.points.back() == p)) stroke.points.push_back(p);
  } else if (auto* drag = std::get_if<card_gesture::DragCard>(&gesture)) {
    CardDoc& page_doc = doc_mut();
    if (drag->card >= page_doc.cards.size()) return;
    // Subtracting the grab offset keeps the same spot of the card under the pointer: pressed at 60
    // on a card at 50, a move to 100 puts it at 90. The card moves at once, but history gets its
    // entry only when the gesture ends.
    page_doc.cards[drag->card].position = minus(m, drag->grab);
    ++page_doc.revision;
  } else if (auto* panning = std::get_if<card_gesture::Pan>(&gesture)) {
    // Measured in screen units from the press, not from the last move, so rounding does not add
    // up.
    pan = {panning->start_pan.x + (s.x - panning->start.x),
           panning->start_pan.y + (s.y - panning->start.y)};
  }
}

void CardModel::finish_gesture() {
  // The gesture becomes idle before anything is committed, so a second call does nothing.
  CardGesture done = std::exchange(gesture, card_gesture::Idle{});
  if (auto* draw = std::get_if<card_gesture::Draw>(&done)) {
    doc_mut().add_stroke(draw->stroke);
  } else if (auto* drag = std::get_if<card_gesture::DragCard>(&done)) {
    CardDoc& page_doc = doc_mut();
    if (drag->card >= page_doc.cards.size()) return;
    const Vec2 now = page_doc.cards[drag->card].position;
    // A card brought back to where it started leaves no entry in the history.
    if (now == drag->start_position) return;
    page_doc.push_edit(card_edit::MoveCard{drag->card, drag->start_position, now});
  }
}

void CardModel::set_tool(Tool next) {
  finish_gesture();
  tool = next;
}

void CardModel::zoom_at(float x, float y, float factor) {
  finish_gesture();
  if (!std::isfinite(factor) || !(factor > 0) || !std::isfinite(x) || !std::isfinite(y)) return;
  const float next = std::clamp(zoom * factor, 0.35f, 2.5f);
  const float inverse = 1.0f / zoom;
  // Keeps the model point under (x, y) in place. From pan 0 and zoom 1, doubling at x = 100 gives
  // pan -100, and (100 + 100) / 2 is 100 again. It must use the clamped zoom, or the point would
  // drift at the limits.
  pan = {x - (x - pan.x) * inverse * next, y - next * (inverse * (y - pan.y))};
  zoom = next;
}

void CardModel::set_page(std::uint64_t index) {
  // Must come before `page` changes: the gesture is committed to whichever page is current.
  finish_gesture();
  page = static_cast<std::size_t>(std::min<std::uint64_t>(index, pages.size() - 1));
  // The selection is a card index and would point at an unrelated card on the new page.
  selection.reset();
}

bool CardModel::ensure_card(float width, float height) {
  if (pdf_page || !doc().cards.empty()) return false;
  finish_gesture();
  CardDoc& page_doc = doc_mut();
  // The card is added without an entry in the history, so undo does not take it away.
  page_doc.cards.push_back({{100, 90}, {width, height}});
  pdf_page = 0;
  ++page_doc.revision;
  return true;
}

void CardModel::show_pdf_page(std::uint64_t page_index, float width, float height) {
  finish_gesture();
  CardDoc& page_doc = doc_mut();
  // Without a card there is nothing to show the page on.
  if (page_doc.cards.empty()) return;
  pdf_page = page_index;
  page_doc.cards.front().size = {width, height};
  ++page_doc.revision;
}

void CardModel::add_stress_strokes() {
  finish_gesture();
  static constexpr std::uint32_t kColors[] = {0x648C77, 0x6D90B0, 0xC7A36C};
  CardDoc& page_doc = doc_mut();
  for (int i = 0; i < 100; ++i) {
    CardStroke stroke{0, pdf_page, {}, kColors[i % 3], 1.3f};
    stroke.points.reserve(80);
    // 40 rows, 9 units apart, from 80 to 431, then over again from the 41st stroke. With x from 24
    // to 419 and a wave of 8 units, the strokes fit on a starter page's first card of 465 by 510.
    // Each is a separate undo step.
    const auto y0 = static_cast<float>((i % 40) * 9 + 80);
    for (int k = 0; k < 80; ++k) {
      const float fk = static_cast<float>(k);
      stroke.points.push_back(
          {24 + 5 * fk, y0 + 8 * std::sin(0.18f * fk + 0.35f * static_cast<float>(i))});
    }
    page_doc.add_stroke(stroke);
  }
}

CardStats card_stats(const CardDoc& doc) {
  CardStats stats{doc.strokes.size(), 0};
  for (const auto& stroke : doc.strokes) stats.point_count += stroke.points.size();
  return stats;
}

}  // namespace scene
