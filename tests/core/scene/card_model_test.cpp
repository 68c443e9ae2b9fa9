/*
 * Drives the card board through pointer input, page changes and undo, and checks the cards,
 * strokes and revision that result. A gesture is pointer_down, then moves, then finish_gesture,
 * and lands in the document of the current page. Each page has its own cards, strokes, history and
 * revision; doc() reads the current one and doc_mut() changes it. Tool, pen colour, zoom, pan and
 * the shown PDF page belong to the model as a whole.
 */
#include "core/scene/card_model.hpp"

#include <gtest/gtest.h>

namespace scene {
namespace {

TEST(CardModel, Initial) {
  CardModel m;
  ASSERT_EQ(m.pages.size(), 3u);
  EXPECT_EQ(m.doc().cards.size(), 3u);
  EXPECT_EQ(m.doc().cards[0], (Card{{50, 38}, {465, 510}}));
  EXPECT_EQ(m.pen_color, 0xD36555u);
  EXPECT_EQ(m.tool, Tool::Pen);
  // Each size gives one page holding a single card of that size; an empty list falls back to the
  // three default pages.
  auto sized = CardModel::with_page_sizes({{600, 800}, {800, 600}});
  ASSERT_EQ(sized.pages.size(), 2u);
  EXPECT_EQ(sized.pages[1].cards, (std::vector<Card>{{{50, 38}, {800, 600}}}));
  EXPECT_EQ(CardModel::with_page_sizes({}).pages.size(), 3u);
}

TEST(CardModel, PenOnOverlapDrawsOnTheLaterCard) {
  CardModel m;
  m.doc_mut().cards.push_back({{560, 95}, {100, 100}});  // over card 1
  m.pdf_page = 4;
  m.pointer_down(600, 120);
  m.pointer_move(610, 130);
  m.pointer_move(610, 130);  // the same point once
  m.finish_gesture();
  ASSERT_EQ(m.doc().strokes.size(), 1u);
  const CardStroke& s = m.doc().strokes[0];
  EXPECT_EQ(s.card, 3u);
  EXPECT_EQ(s.pdf_page, 4u);
  // Points are stored relative to the card's corner: 600 - 560 = 40 and 120 - 95 = 25. The
  // repeated move adds none.
  EXPECT_EQ(s.points, (std::vector<Vec2>{{40, 25}, {50, 35}}));
  // Off the cards: a free stroke, one point for a tap.
  m.pointer_down(5, 5);
  m.finish_gesture();
  EXPECT_FALSE(m.doc().strokes[1].card);
  // A free stroke records no PDF page, although the model still shows page 4.
  EXPECT_FALSE(m.doc().strokes[1].pdf_page);
  EXPECT_EQ(m.doc().strokes[1].points.size(), 1u);
  EXPECT_EQ(m.doc().undo_list.size(), 2u);
}

TEST(CardModel, DragCardRecordsOnlyAMove) {
  CardModel m;
  m.set_tool(Tool::Select);
  m.pointer_down(100, 100);
  EXPECT_EQ(m.selection, 0u);
  m.pointer_move(120, 110);
  m.pointer_move(100, 100);
  m.finish_gesture();
  // Both moves raised the revision, but the card ended where it began, so there is nothing to
  // undo.
  EXPECT_EQ(m.doc().revision, 2u);
  EXPECT_TRUE(m.doc().undo_list.empty());
  m.pointer_down(100, 100);
  m.pointer_move(130, 140);
  m.finish_gesture();
  // The card moves by the pointer's travel, 30 and 40, from (50, 38).
  EXPECT_EQ(m.doc().cards[0].position, (Vec2{80, 78}));
  m.doc_mut().undo();
  EXPECT_EQ(m.doc().cards[0].position, (Vec2{50, 38}));
  m.doc_mut().redo();
  EXPECT_EQ(m.doc().cards[0].position, (Vec2{80, 78}));
  m.pointer_down(1000, 1000);  // no card: selection cleared, nothing starts
  EXPECT_FALSE(m.selection);
  EXPECT_TRUE(std::holds_alternative<card_gesture::Idle>(m.gesture));
}

TEST(CardModel, UndoRedoClear) {
  CardModel m;
  for (int i = 0; i < 3; ++i) {
    m.pointer_down(100 + i, 100);
    m.finish_gesture();
  }
  // Clearing is a single history step: one undo brings all three strokes back.
  m.doc_mut().clear_strokes();
  EXPECT_TRUE(m.doc().strokes.empty());
  m.doc_mut().undo();
  EXPECT_EQ(m.doc().strokes.size(), 3u);
  m.doc_mut().redo();
  EXPECT_TRUE(m.doc().strokes.empty());
  m.doc_mut().undo();
  m.doc_mut().undo();  // the third stroke
  EXPECT_EQ(m.doc().strokes.size(), 2u);
  m.pointer_down(300, 300);
  m.finish_gesture();
  // A new stroke drops what could have been redone.
  EXPECT_TRUE(m.doc().redo_list.empty());
  const auto rev = m.doc().revision;
  m.doc_mut().clear_strokes();
  m.doc_mut().clear_strokes();  // nothing left: no entry
  EXPECT_EQ(m.doc().revision, rev + 1);
  // History belongs to its page.
  m.set_page(1);
  // Page 1 has no history, so this does nothing. Had it reached page 0, the cleared strokes would
  // be back there.
  m.doc_mut().undo();
  EXPECT_EQ(m.pages[0].strokes.size(), 0u);
}

TEST(CardModel, ZoomKeepsThePointAndClamps) {
  // Zoom starts at 1 and is held between 0.35 and 2.5, so the first two factors hit the limits and
  // the third applies as it is. The point under the pointer must stay put even when the zoom is
  // clamped.
  const std::pair<float, float> cases[] = {{100, 2.5f}, {0.01f, 0.35f}, {1.15f, 1.15f}};
  for (const auto& [factor, zoom] : cases) {
    CardModel m;
    m.pan = {20, -10};
    const Vec2 before = m.to_model({300, 200});
    m.zoom_at(300, 200, factor);
    EXPECT_FLOAT_EQ(m.zoom, zoom);
    const Vec2 after = m.to_model({300, 200});
    EXPECT_NEAR(after.x, before.x, 1e-3);
    EXPECT_NEAR(after.y, before.y, 1e-3);
  }
}

TEST(CardModel, PagesAndPdfCards) {
  CardModel m;
  // Undo with an empty history is harmless and leaves the revision at 0.
  m.doc_mut().undo();
  m.set_page(99);
  EXPECT_EQ(m.page, 2u);
  EXPECT_FALSE(m.ensure_card(600, 800));  // the page holds cards
  m.pages[2].cards.clear();
  EXPECT_TRUE(m.ensure_card(600, 800));
  EXPECT_EQ(m.doc().cards, (std::vector<Card>{{{100, 90}, {600, 800}}}));
  EXPECT_EQ(m.pdf_page, 0u);
  EXPECT_FALSE(m.ensure_card(600, 800));
  m.show_pdf_page(3, 800, 600);
  EXPECT_EQ(m.pdf_page, 3u);
  EXPECT_EQ(m.doc().cards[0].size, (Vec2{800, 600}));
  // One step for the card that was created and one for its new size; the refused ensure_card calls
  // add none.
  EXPECT_EQ(m.doc().revision, 2u);
  m.pages[1].cards.clear();
  m.set_page(1);
  m.show_pdf_page(1, 10, 10);  // no card to show it on: nothing changes
  EXPECT_EQ(m.doc().revision, 0u);
}

TEST(CardModel, StressStrokes) {
  CardModel m;
  m.add_stress_strokes();
  ASSERT_EQ(m.doc().strokes.size(), 100u);
  EXPECT_EQ(m.doc().undo_list.size(), 100u);
  EXPECT_EQ(m.doc().revision, 100u);
  // Stroke 40 stands for the rest: 80 points in each of 100 strokes give the 8000 counted below.
  // Its index sets the phase of the wave, 0.35 * 40 = 14 radians at the first point.
  const CardStroke& s = m.doc().strokes[40];
  EXPECT_EQ(s.points.size(), 80u);
  EXPECT_EQ(s.card, 0u);
  EXPECT_EQ(s.color, 0x6D90B0u);
  EXPECT_FLOAT_EQ(s.width, 1.3f);
  EXPECT_FLOAT_EQ(s.points[0].x, 24);
  EXPECT_FLOAT_EQ(s.points[0].y, 80 + 8 * std::sin(0.35f * 40));
  const CardStats stats = card_stats(m.doc());
  EXPECT_EQ(stats.stroke_count, 100u);
  EXPECT_EQ(stats.point_count, 8000u);
  EXPECT_EQ(card_stats(m.pages[1]).point_count, 0u);
}

}  // namespace
}  // namespace scene
