#pragma once
// The studio test window's simpler board: pages of rectangular cards and free-hand strokes,
// each page with its own undo and redo history.
#include <cstdint>
#include <optional>
#include <variant>
#include <vector>

#include "core/scene/model.hpp"
#include "core/scene/types.hpp"

namespace scene {

struct Card {
  Vec2 position;
  Vec2 size;
  bool contains(Vec2 p) const {
    return position.x <= p.x && p.x <= position.x + size.x && position.y <= p.y &&
           p.y <= position.y + size.y;
  }
  friend bool operator==(const Card&, const Card&) = default;
};

struct CardStroke {
  std::optional<std::uint64_t> card;      // the card it was drawn on
  std::optional<std::uint64_t> pdf_page;  // the PDF page that card showed then
  std::vector<Vec2> points;               // relative to the card, or model units when free
  std::uint32_t color = 0;
  float width = 0;
  friend bool operator==(const CardStroke&, const CardStroke&) = default;
};

namespace card_edit {
struct AddStroke {
  CardStroke stroke;
};
struct MoveCard {
  std::uint64_t card = 0;
  Vec2 from;
  Vec2 to;
};
struct ClearStrokes {
  std::vector<CardStroke> strokes;
};
}  // namespace card_edit
using CardEdit = std::variant<card_edit::AddStroke, card_edit::MoveCard, card_edit::ClearStrokes>;

class CardDoc {
 public:
  std::vector<Card> cards;
  std::vector<CardStroke> strokes;
  std::vector<CardEdit> undo_list;  // newest last
  std::vector<CardEdit> redo_list;  // newest last
  std::uint64_t revision = 0;

  void add_stroke(const CardStroke& stroke);
  void push_edit(CardEdit edit);
  void undo();
  void redo();
  void clear_strokes();
};

namespace card_gesture {
struct Idle {};
struct Draw {
  CardStroke stroke;
};
struct DragCard {
  std::uint64_t card = 0;
  Vec2 start_position;
  Vec2 grab;  // model point minus card position at the press
};
struct Pan {
  Vec2 start_pan;
  Vec2 start;  // screen point of the press
};
}  // namespace card_gesture
using CardGesture =
    std::variant<card_gesture::Idle, card_gesture::Draw, card_gesture::DragCard, card_gesture::Pan>;

class CardModel {
 public:
  CardModel();
  // One page per size, each with one card of that size; an empty list gives one starter page.
  static CardModel with_page_sizes(const std::vector<Vec2>& sizes);

  void pointer_down(float x, float y);
  void pointer_move(float x, float y);
  void finish_gesture();
  void set_tool(Tool next);
  void zoom_at(float x, float y, float factor);
  void set_page(std::uint64_t index);
  bool ensure_card(float width, float height);
  void show_pdf_page(std::uint64_t page_index, float width, float height);
  void add_stress_strokes();

  const CardDoc& doc() const { return pages[page]; }
  CardDoc& doc_mut() { return pages[page]; }
  Vec2 to_model(Vec2 screen) const;

  std::optional<std::uint64_t> selection;
  std::optional<std::uint64_t> pdf_page;
  CardGesture gesture = card_gesture::Idle{};
  std::vector<CardDoc> pages;
  std::size_t page = 0;
  Vec2 pan;
  std::uint32_t pen_color = 0xD36555;
  float pen_width = 3.0f;
  float zoom = 1.0f;
  Tool tool = Tool::Pen;

 private:
  std::optional<std::uint64_t> card_at(Vec2 m) const;
};

struct CardStats {
  std::uint64_t stroke_count = 0;
  std::uint64_t point_count = 0;
};
// Counted afresh each time; the model keeps no totals.
CardStats card_stats(const CardDoc& doc);

}  // namespace scene
