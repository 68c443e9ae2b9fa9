#include <gtest/gtest.h>

#include <fmt/format.h>

#include <algorithm>
#include <random>

#include "core/scene/model.hpp"
#include "fixtures.hpp"

namespace scene {
namespace {

using testing::attached;
using testing::id_of;
using testing::order;

const Rect kBox = make_rect(100, 100, 400, 300);

// The whole visible state of the object list as text, for exact comparisons.
std::string describe(const SceneDocument& doc) {
  std::string out;
  for (const SceneObject& o : doc.objects) {
    out += fmt::format("{} {} [{} {} {} {}] k{}", o.id.to_string(), o.title, o.frame.position.x,
                       o.frame.position.y, o.frame.size.x, o.frame.size.y, o.content.index());
    if (const auto* t = o.as<TextContent>()) out += fmt::format(" '{}' {}", t->text, t->size);
    if (const auto* p = o.as<PdfContent>()) out += fmt::format(" p{}", p->page);
    if (o.attachment) out += " on " + o.attachment->parent.to_string();
    out += "\n";
  }
  return out;
}

TEST(SceneHistory, RemovingAPdfTakesItsInkAndUndoRestoresPlaces) {
  SceneDocument doc;
  doc.add_object(testing::pdf(1, kBox, {{600, 800}}));
  doc.add_object(attached(testing::ink(2, kBox, {{1, 1}}), id_of(1), {600, 800}, 0));
  doc.add_object(testing::video(3, kBox));
  const std::string before = describe(doc);
  doc.remove_object(id_of(1));
  EXPECT_EQ(order(doc), std::vector<Id>{id_of(3)});
  ASSERT_EQ(doc.undo_list.size(), 4u);
  EXPECT_EQ(std::get<edit::Remove>(doc.undo_list.back()).objects.size(), 2u);
  doc.undo();
  EXPECT_EQ(describe(doc), before);
}

// A lesson of removals on a long board: each keeps what it took and where, never the rest of the
// list (which made the history grow as the square of the lesson), and undoing them all in turn
// gives back the board as it was.
TEST(SceneHistory, RemovalsOnALongBoardKeepOnlyWhatTheyTook) {
  SceneDocument doc;
  for (std::uint8_t n = 1; n <= 200; ++n) doc.add_object(testing::ink(n, kBox, {{1, 1}}));
  const std::string full = describe(doc);
  for (std::uint8_t n = 2; n <= 200; n += 3) {
    doc.remove_object(id_of(n));
    const auto& removal = std::get<edit::Remove>(doc.undo_list.back());
    ASSERT_EQ(removal.objects.size(), 1u);
    EXPECT_EQ(removal.after.size(), 1u);
  }
  while (std::holds_alternative<edit::Remove>(doc.undo_list.back())) doc.undo();
  EXPECT_EQ(describe(doc), full);
}

// A removal keeps the list as it stands (its indexes must stay valid for undo); the next
// history step lays the objects out again.
TEST(SceneHistory, RemovalLeavesLayersUntilTheNextStep) {
  SceneDocument doc;
  doc.add_object(testing::pdf(1, kBox, {{600, 800}}));
  doc.add_object(testing::picture(2, kBox));
  doc.add_object(testing::text(3, kBox));
  EXPECT_EQ(order(doc), (std::vector<Id>{id_of(3), id_of(1), id_of(2)}));
  doc.remove_object(id_of(1));
  EXPECT_EQ(order(doc), (std::vector<Id>{id_of(3), id_of(2)}));
  doc.undo();
  EXPECT_EQ(order(doc), (std::vector<Id>{id_of(3), id_of(1), id_of(2)}));
  doc.redo();  // now the picture leads and is laid out as background
  EXPECT_EQ(order(doc), (std::vector<Id>{id_of(2), id_of(3)}));
}

TEST(SceneHistory, RemoveObjectsLeavesAttachments) {
  SceneDocument doc;
  doc.add_object(testing::picture(1, kBox));
  doc.add_object(attached(testing::ink(2, kBox, {{1, 1}}), id_of(1), {400, 300}));
  doc.remove_objects({id_of(1), id_of(9)});
  EXPECT_EQ(order(doc), std::vector<Id>{id_of(2)});
  const auto rev = doc.revision;
  doc.remove_objects({id_of(9)});  // nothing listed: no record
  EXPECT_EQ(doc.revision, rev);
}

TEST(SceneHistory, RaiseRecordsEvenWhenTopmost) {
  SceneDocument doc;
  doc.add_object(testing::video(1, kBox));
  doc.add_object(attached(testing::text(2, kBox), id_of(1), {400, 300}));
  doc.add_object(testing::web(3, kBox));
  doc.raise_object(id_of(1));
  EXPECT_EQ(order(doc), (std::vector<Id>{id_of(3), id_of(1), id_of(2)}));
  const auto rev = doc.revision;
  doc.raise_object(id_of(1));
  EXPECT_EQ(doc.revision, rev + 1);
  EXPECT_TRUE(std::holds_alternative<edit::Reorder>(doc.undo_list.back()));
  doc.undo();
  doc.undo();
  EXPECT_EQ(order(doc), (std::vector<Id>{id_of(1), id_of(2), id_of(3)}));
}

TEST(SceneHistory, ReplaceOnlyChangedTexts) {
  SceneDocument doc;
  doc.add_object(testing::text(1, kBox, "一"));
  doc.add_object(testing::picture(2, kBox));
  const auto rev = doc.revision;
  doc.replace_object(doc.objects[1]);  // identical text
  SceneObject moved_picture = doc.objects[0];
  moved_picture.frame.position.x += 5;
  doc.replace_object(moved_picture);  // pictures are not replaced
  EXPECT_EQ(doc.revision, rev);
  SceneObject edited = *doc.get(id_of(1));
  edited.as<TextContent>()->font = TextFont::Kai;
  doc.replace_object(edited);
  EXPECT_EQ(doc.revision, rev + 1);
  EXPECT_EQ(doc.get(id_of(1))->as<TextContent>()->font, TextFont::Kai);
  doc.undo();
  EXPECT_EQ(doc.get(id_of(1))->as<TextContent>()->font, TextFont::Sans);
}

TEST(SceneHistory, ScaleTable) {
  struct Case {
    SceneObject object;
    float factor;
    Rect frame;
    float text_size;
  };
  const Case cases[] = {
      {testing::text(1, make_rect(0, 0, 100, 50), "字", 100), 2, make_rect(0, 0, 144, 72), 144},
      {testing::text(1, make_rect(0, 0, 100, 50), "字", 10), 0.1f, make_rect(0, 0, 80, 40), 8},
      {testing::picture(1, make_rect(5, 5, 3000, 1000)), 2, make_rect(5, 5, 4000, 1333.3334f), 0},
      {testing::picture(1, make_rect(5, 5, 20, 10)), 0.1f, make_rect(5, 5, 12, 6), 0},
      {testing::picture(1, make_rect(5, 5, 20, 10)), 0, make_rect(5, 5, 20, 10), 0},
      {testing::picture(1, make_rect(5, 5, 20, 10)), NAN, make_rect(5, 5, 20, 10), 0},
  };
  for (const Case& c : cases) {
    SceneDocument doc;
    testing::put(doc, {c.object});
    doc.scale_object(id_of(1), c.factor);
    EXPECT_FLOAT_EQ(doc.objects[0].frame.size.x, c.frame.size.x) << c.factor;
    EXPECT_FLOAT_EQ(doc.objects[0].frame.size.y, c.frame.size.y) << c.factor;
    EXPECT_EQ(doc.objects[0].frame.position, c.frame.position);
    if (const auto* t = doc.objects[0].as<TextContent>()) {
      EXPECT_FLOAT_EQ(t->size, c.text_size);
    }
  }
}

TEST(SceneHistory, UndoOfInkOnAPdfPageTurnsThePdf) {
  SceneDocument doc;
  testing::put(doc, {testing::pdf(1, kBox, {{600, 800}, {600, 800}, {600, 800}, {600, 800}})});
  doc.add_object(attached(testing::ink(2, kBox, {{1, 1}}), id_of(1), {1, 1}, 3));
  doc.undo();
  EXPECT_EQ(doc.get(id_of(1))->as<PdfContent>()->page, 3u);
  EXPECT_FALSE(doc.get(id_of(2)));
}

TEST(SceneHistory, NewEditEmptiesRedo) {
  SceneDocument doc;
  doc.add_object(testing::text(1, kBox));
  doc.undo();
  EXPECT_EQ(doc.redo_list.size(), 1u);
  doc.add_object(testing::text(2, kBox));
  EXPECT_TRUE(doc.redo_list.empty());
  const auto rev = doc.revision;
  doc.redo();  // empty: nothing
  EXPECT_EQ(doc.revision, rev);
}

TEST(SceneHistory, UndoOfRemoveBeyondTheEndAppends) {
  SceneDocument doc;
  doc.add_object(testing::video(1, kBox));
  doc.add_object(testing::video(2, kBox));
  doc.add_object(testing::video(3, kBox));
  doc.remove_object(id_of(3));                         // recorded at index 2
  doc.objects.erase(*doc.objects.index_of(id_of(1)));  // shared state took one away
  doc.undo();
  EXPECT_EQ(order(doc), (std::vector<Id>{id_of(2), id_of(3)}));
}

TEST(SceneHistory, RetainHistoryForgetsTouchedEntries) {
  SceneDocument doc;
  doc.add_object(testing::picture(1, kBox));
  doc.add_object(attached(testing::ink(2, kBox, {{1, 1}}), id_of(1), {400, 300}));
  doc.add_object(testing::video(3, kBox));
  doc.remove_object(id_of(1));
  doc.retain_history(IdSet{id_of(1)});
  ASSERT_EQ(doc.undo_list.size(), 1u);  // only the video's Add is left
  doc.undo();
  doc.undo();
  EXPECT_TRUE(doc.objects.empty());
}

// The reported case: the PDF's removal lets the picture lead, the next step lays it out as
// background, and undoing back past both must put the picture above the PDF again.
TEST(SceneHistory, UndoPastARelaidRemovalRestoresTheOrder) {
  SceneDocument doc;
  doc.add_object(testing::pdf(1, kBox, {{600, 800}}));
  doc.add_object(testing::picture(2, kBox));
  doc.add_object(testing::text(3, kBox));
  const std::vector<Id> start{id_of(3), id_of(1), id_of(2)};
  ASSERT_EQ(order(doc), start);
  doc.remove_object(id_of(1));
  doc.add_object(testing::text(4, kBox));
  EXPECT_EQ(order(doc), (std::vector<Id>{id_of(2), id_of(3), id_of(4)}));
  doc.undo();
  doc.undo();
  EXPECT_EQ(order(doc), start);
  EXPECT_TRUE(doc.background_images().empty());
  doc.redo();
  doc.redo();
  EXPECT_EQ(order(doc), (std::vector<Id>{id_of(2), id_of(3), id_of(4)}));
}

// Parents removed alone one after the other: their strokes become orphans in the order the
// list held, which redo has to reproduce from the re-laid list undo left.
TEST(SceneHistory, RedoOfParentRemovalsKeepsTheOrphansOrder) {
  SceneDocument doc;
  doc.add_object(testing::pdf(9, kBox, {{600, 800}}));
  doc.add_object(attached(testing::ink(1, kBox, {{1, 1}}), id_of(9), {600, 800}, 0));
  doc.add_object(testing::pdf(8, kBox, {{600, 800}}));
  doc.add_object(attached(testing::ink(2, kBox, {{1, 1}}), id_of(8), {600, 800}, 0));
  doc.remove_objects({id_of(9)});
  doc.remove_objects({id_of(8)});
  const std::vector<Id> orphans{id_of(1), id_of(2)};
  ASSERT_EQ(order(doc), orphans);
  doc.undo();
  doc.undo();
  doc.redo();
  doc.redo();
  EXPECT_EQ(order(doc), orphans);
}

// Objects the removal never saw (put there by shared state since) keep their places.
TEST(SceneHistory, UndoOfRemoveLeavesObjectsItNeverSawInPlace) {
  SceneDocument doc;
  doc.add_object(testing::video(1, kBox));
  doc.add_object(testing::video(2, kBox));
  doc.remove_object(id_of(1));
  testing::put(doc, {testing::video(3, kBox)});
  doc.objects.permute({1, 0});  // now 3, 2
  doc.undo();
  EXPECT_EQ(order(doc), (std::vector<Id>{id_of(1), id_of(3), id_of(2)}));
}

// Cuts a stroke in two (or wholly away) as an eraser pass would, through the gesture commit.
void erase_stroke(SceneModel& model, const Id& stroke, bool whole) {
  EraserPass pass(1);
  pass.hits[stroke] = whole ? std::vector<Interval>{} : std::vector<Interval>{{0, 0.3}, {0.6, 1}};
  model.gesture = gesture::Erase{std::move(pass)};
  model.finish_gesture();
}

// The list as every history step leaves it: laid out into drawing layers. A removal or erase
// pass leaves the list as it stands until the next step, so a step that comes back to that
// state shows it laid out.
std::string describe_laid_out(const SceneDocument& doc) {
  SceneDocument laid;
  laid.objects = doc.objects;
  laid.restore_order();
  return describe(laid);
}

// Random edit sequences: undoing everything and redoing everything gives back exact documents,
// whatever the removals did to the drawing layers.
TEST(SceneHistory, RandomSequencesRoundTrip) {
  std::mt19937 rng(7);
  for (int round = 0; round < 400; ++round) {
    SceneModel model;
    SceneDocument& doc = model.doc;
    std::vector<std::string> states{describe(doc)};
    std::uint8_t next = 1;
    for (int step = 0; step < 40; ++step) {
      const auto before = doc.undo_list.size();
      auto pick = [&]() -> Id {
        if (doc.objects.empty()) return id_of(250);
        return doc.objects[rng() % doc.objects.size()].id;
      };
      const Rect r = make_rect(float(rng() % 500), float(rng() % 500), 10 + float(rng() % 300),
                               10 + float(rng() % 300));
      switch (rng() % 11) {
        case 0:
          doc.add_object(testing::picture(next++, r));
          break;
        case 1:
          doc.add_object(testing::pdf(next++, r, {{600, 800}, {600, 400}}));
          break;
        case 2: {
          SceneObject stroke = testing::ink(next++, r, {{1, 1}, {5, 5}, {9, 2}});
          // Some on other annotations or on nothing: those end with the orphans.
          doc.add_object(rng() % 3 == 0 ? stroke : attached(stroke, pick(), {400, 300}));
          break;
        }
        case 3:
          doc.add_object(testing::text(next++, r));
          break;
        case 4:
          doc.remove_object(pick());
          break;
        case 5:
          doc.raise_object(pick());
          break;
        case 6:
          doc.scale_object(pick(), 0.5f + float(rng() % 20) / 10.0f);
          break;
        case 7:
        case 8:
          // Any objects: parents without their attachments, PDFs before pictures, annotations.
          doc.remove_objects({pick(), pick()});
          break;
        case 9:
        case 10: {
          std::vector<Id> strokes;
          for (const SceneObject& o : doc.objects) {
            if (o.as<InkContent>()) strokes.push_back(o.id);
          }
          if (!strokes.empty())
            erase_stroke(model, strokes[rng() % strokes.size()], rng() % 3 == 0);
          break;
        }
      }
      if (doc.undo_list.size() != before) states.push_back(describe_laid_out(doc));
    }
    const std::size_t entries = doc.undo_list.size();
    ASSERT_EQ(entries + 1, states.size());
    for (std::size_t i = entries; i-- > 0;) {
      doc.undo();
      ASSERT_EQ(describe(doc), states[i]) << "round " << round << " undo to " << i;
    }
    for (std::size_t i = 1; i <= entries; ++i) {
      doc.redo();
      ASSERT_EQ(describe(doc), states[i]) << "round " << round << " redo to " << i;
    }
  }
}

}  // namespace
}  // namespace scene
