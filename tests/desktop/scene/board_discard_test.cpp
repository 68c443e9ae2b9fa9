// Work the board is told to drop: the objects leave the list with the others in their order, no
// undo or redo brings them back while the other entries stay, and the selection lets go of them
// only.
#include <gtest/gtest.h>

#include "board_fixture.hpp"
#include "core/scene/edit_touches.hpp"

namespace scene {
namespace {

using testing::BoardFixture;

TextContent text(const char* t) {
  return {t, 24, 0x92B9DF, false, TextFont::Sans};
}

struct Three {
  Id kept;
  Id dropped;
  Id last;
};

Three three_texts(BoardFixture& f) {
  return f.with([](Board& b, Board::Cx&) {
    SceneDocument& doc = b.model.doc;
    Three t;
    t.kept = doc.insert_object(text("留下"), "文字", make_rect(10, 10, 100, 40), std::nullopt);
    t.dropped =
        doc.insert_object(text("太大的字"), "文字", make_rect(10, 60, 100, 40), std::nullopt);
    t.last = doc.insert_object(text("最后"), "文字", make_rect(10, 110, 100, 40), std::nullopt);
    return t;
  });
}

void discard(BoardFixture& f, const Id& id) {
  const IdSet ids{id};
  f.with([&](Board& b, Board::Cx& cx) {
    b.discard_objects([&](const SceneEdit& e) { return !edit_touches(e, ids); }, ids, cx);
  });
  f.settle();
}

TEST(BoardDiscard, TheObjectGoesForGoodAndTheRestOfTheHistoryStays) {
  BoardFixture f;
  const Three t = three_texts(f);
  // The last insert undone, its redo waiting: it stays, the discarded text's insert goes.
  f.with([&](Board& b, Board::Cx&) { b.model.doc.undo(); });
  discard(f, t.dropped);
  const SceneDocument& doc = f.b().model.doc;
  EXPECT_EQ(doc.objects.ids(), (std::vector<Id>{t.kept}));
  EXPECT_EQ(doc.undo_list.size(), 1u);
  EXPECT_EQ(doc.redo_list.size(), 1u);
  // Undo everything that is left: the discarded text never comes back.
  while (!f.b().model.doc.undo_list.empty())
    f.with([&](Board& b, Board::Cx&) { b.model.doc.undo(); });
  EXPECT_TRUE(f.b().model.doc.objects.empty());
  while (!f.b().model.doc.redo_list.empty())
    f.with([&](Board& b, Board::Cx&) { b.model.doc.redo(); });
  EXPECT_EQ(f.b().model.doc.objects.ids(), (std::vector<Id>{t.kept, t.last}));
}

TEST(BoardDiscard, TheSelectionLetsGoOfTheDiscardedObjectOnly) {
  struct Case {
    const char* name;
    bool pick_dropped;
    bool selection_left;
  };
  const Case cases[] = {{"the discarded text selected", true, false},
                        {"another text selected", false, true}};
  for (const Case& c : cases) {
    BoardFixture f;
    const Three t = three_texts(f);
    const Id picked = c.pick_dropped ? t.dropped : t.kept;
    f.with([&](Board& b, Board::Cx&) {
      b.model.picked = picked;
      b.model.selection = {picked};
    });
    discard(f, t.dropped);
    EXPECT_EQ(f.b().model.picked.has_value(), c.selection_left) << c.name;
    EXPECT_EQ(f.b().model.selection.size(), c.selection_left ? 1u : 0u) << c.name;
  }
}

}  // namespace
}  // namespace scene
