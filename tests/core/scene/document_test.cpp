/*
 * Pins down how SceneDocument orders, places, finds and changes its objects. A case fills a
 * document either through add_object, which lays the list out into drawing layers and records
 * history, or through testing::put, which appends in the given order without history. It then
 * queries or edits and compares exact ids and rectangles. Frame cases go from an object's stored
 * frame through the parent's area and scale to board coordinates, and the hit cases build on those
 * frames and clips. A reading view comes into being through scroll_pdf or apply_pdf_anchor and
 * from then on decides where the pages lie.
 */
#include "core/scene/document.hpp"

#include <gtest/gtest.h>

#include "fixtures.hpp"

namespace scene {
namespace {

using testing::attached;
using testing::id_of;
using testing::order;

// Spans x 100..500 and y 100..400; the hit and clip cases below count on these edges.
const Rect kBox = make_rect(100, 100, 400, 300);

// The layering rule: each case adds objects in order and expects the resulting drawing order.
TEST(SceneDocumentOrder, Layers) {
  struct Case {
    const char* name;
    std::vector<SceneObject> added;
    std::vector<std::uint8_t> expected;
  };
  const Id p2 = id_of(2);
  const Id pic1 = id_of(1);
  // Together the cases give the order: leading pictures with their annotations, free annotations,
  // other objects each followed by its annotations, then orphans. So picture 1, pdf 2, free text 5
  // and ink 3 on the picture come out as 1, 3, 5, 2.
  const std::vector<Case> cases = {
      {"picture after a pdf ends above it",
       {testing::pdf(2, kBox, {{600, 800}}), testing::picture(1, kBox)},
       {2, 1}},
      {"first picture stays below free ink",
       {testing::ink(3, kBox, {{1, 1}}), testing::picture(1, kBox)},
       {1, 3}},
      {"free ink after a pdf is drawn below it",
       {testing::pdf(2, kBox, {{600, 800}}), testing::ink(3, kBox, {{1, 1}})},
       {3, 2}},
      {"ink attached to a pdf follows it",
       {testing::pdf(2, kBox, {{600, 800}}), testing::video(4, kBox),
        attached(testing::ink(3, kBox, {{1, 1}}), p2, {600, 800}, 0)},
       {2, 3, 4}},
      {"background picture keeps its annotations",
       {testing::picture(1, kBox), testing::pdf(2, kBox, {{600, 800}}), testing::text(5, kBox),
        attached(testing::ink(3, kBox, {{1, 1}}), pic1, {400, 300})},
       {1, 3, 5, 2}},
      {"annotations of a missing parent go last",
       {attached(testing::ink(3, kBox, {{1, 1}}), id_of(99), {1, 1}), testing::video(4, kBox),
        testing::text(5, kBox)},
       {5, 4, 3}},
  };
  for (const Case& c : cases) {
    SceneDocument doc;
    for (const auto& o : c.added) doc.add_object(o);
    std::vector<Id> expected;
    for (auto n : c.expected) expected.push_back(id_of(n));
    EXPECT_EQ(order(doc), expected) << c.name;
    // Laying out moves objects to other indexes, so the lookup by id has to lead to the very
    // element in the list, not to an old slot or a copy.
    for (std::size_t i = 0; i < doc.objects.size(); ++i) {
      EXPECT_EQ(doc.get(doc.objects[i].id), &doc.objects[i]) << c.name;
    }
  }
}

TEST(SceneDocumentOrder, BackgroundImagesAreTheLeadingPictures) {
  SceneDocument doc;
  testing::put(doc, {testing::text(5, kBox), testing::picture(1, kBox), testing::picture(2, kBox),
                     testing::video(3, kBox), testing::picture(4, kBox)});
  // The free text in front does not end the run of leading pictures, but the video does, so
  // picture 4 stays out of the set.
  const IdSet bg = doc.background_images();
  EXPECT_EQ(bg, (IdSet{id_of(1), id_of(2)}));
}

TEST(SceneDocumentFrame, FreeAndHidden) {
  SceneDocument doc;
  EXPECT_FALSE(doc.object_at({1, 1}, true));
  // An attached object has no place of its own: without its parent in the document there is no
  // frame to compute.
  EXPECT_FALSE(doc.frame(attached(testing::text(3, kBox), id_of(1), {1, 1})));
  testing::put(
      doc, {testing::picture(1, kBox),
            attached(testing::ink(3, make_rect(0, 0, 40, 30), {{1, 1}}), id_of(1), {400, 300})});
  EXPECT_EQ(doc.frame(doc.objects[0]), kBox);
  // The base {400, 300} equals the picture's size, so the scale is 1 and the stored frame is only
  // shifted by the parent's corner, from (0, 0) to (100, 100).
  EXPECT_EQ(doc.frame(doc.objects[1]), make_rect(100, 100, 40, 30));
  doc.hidden.push_back(id_of(1));
  EXPECT_FALSE(doc.frame(doc.objects[0]));
  // Hiding the parent is enough to take away the ink's frame; the ink's own id is not in the
  // hidden list.
  EXPECT_FALSE(doc.frame(doc.objects[1]));
  EXPECT_FALSE(doc.object_at({120, 110}, true));
}

// Parent areas and attached frames for every kind of parent.
TEST(SceneDocumentFrame, ParentAreas) {
  SceneDocument doc;
  testing::put(doc, {testing::pdf(1, kBox, {{600, 800}, {600, 400}}, 1), testing::web(2, kBox),
                     testing::picture(3, kBox)});
  // The page a web object shows is kept in the document by id, not in the object's content.
  doc.web_pages[id_of(2)] = 4;
  struct Case {
    std::uint8_t parent;
    std::optional<std::uint64_t> page;
    std::optional<Rect> area;
  };
  const Case cases[] = {
      {1, std::nullopt, std::nullopt},  // a pdf needs a page
      {1, 1, kBox},                     // the page shown
      {1, 0, std::nullopt},             // another page
      {2, std::nullopt, kBox},
      {2, 4, kBox},  // the web object's current page
      {2, 3, std::nullopt},
      {3, std::nullopt, kBox},
      {3, 0, std::nullopt},
      {9, std::nullopt, std::nullopt},  // no such parent
  };
  for (const Case& c : cases) {
    EXPECT_EQ(doc.parent_area(id_of(c.parent), c.page), c.area)
        << int(c.parent) << " " << c.page.value_or(99);
  }
}

TEST(SceneDocumentFrame, AttachedToPdfPageScalesByThePageSize) {
  SceneDocument doc;
  testing::put(doc, {testing::pdf(1, make_rect(0, 0, 300, 200), {{600, 800}, {600, 400}}, 1)});
  // Half-page stroke on page 1 (600 x 400 in page units) maps onto the frame (scale 0.5).
  auto stroke =
      attached(testing::ink(3, make_rect(300, 200, 300, 200), {{1, 1}}), id_of(1), {1, 1}, 1);
  testing::put(doc, {stroke});
  // The base {1, 1} given above plays no part: for a PDF parent the scale comes from the page
  // size, 300 / 600 = 0.5, which takes (300, 200) to (150, 100).
  EXPECT_EQ(doc.frame(doc.objects[1]), make_rect(150, 100, 150, 100));
  // Outside the visible part of the parent: no frame.
  doc.objects.at_mut(1).frame = make_rect(600, 0, 10, 10);
  EXPECT_FALSE(doc.frame(doc.objects[1]));
  // A page beyond the document: no frame.
  doc.objects.at_mut(1).attachment->page = 7;
  EXPECT_FALSE(doc.frame(doc.objects[1]));
}

TEST(SceneDocumentFrame, WithReadingViewUsesThePageRect) {
  SceneDocument doc;
  testing::put(doc, {testing::pdf(1, make_rect(0, 0, 300, 200), {{600, 800}, {600, 400}}, 0)});
  // A zero delta still opens the reading view. The whole page is fitted into the frame: 200 / 800
  // gives scale 0.25, so 600 units become 150 wide, and (300 - 150) / 2 leaves 75 on each side.
  ASSERT_TRUE(doc.scroll_pdf(id_of(1), {0, 0}, std::nullopt));
  // Page 0 is drawn at x 75, width 150 in the centred strip; page 1 is off screen.
  EXPECT_EQ(doc.parent_area(id_of(1), 0), make_rect(75, 0, 150, 200));
  EXPECT_FALSE(doc.parent_area(id_of(1), 1));
  auto pages = doc.pdf_pages_on_board(doc.objects[0]);
  ASSERT_EQ(pages.size(), 1u);
  EXPECT_EQ(pages[0].page, 0u);
}

TEST(SceneDocumentHit, TopmostInclusiveEdgesAndClip) {
  SceneDocument doc;
  testing::put(doc, {testing::picture(1, kBox),
                     attached(testing::text(3, make_rect(350, 0, 100, 100)), id_of(1), {400, 300}),
                     testing::text(4, make_rect(0, 0, 50, 50))});
  struct Case {
    Vec2 point;
    bool annotations;
    std::optional<Id> hit;
  };
  const Case cases[] = {
      {{500, 400}, false, id_of(1)},  // bottom-right edge is inside
      {{100, 100}, false, id_of(1)},
      {{500.01f, 400}, false, std::nullopt},
      {{10, 10}, false, std::nullopt},  // text skipped without annotations
      {{10, 10}, true, id_of(4)},
      {{460, 110}, true, id_of(3)},      // attached text inside the parent's clip
      {{520, 110}, true, std::nullopt},  // its frame reaches out, the clip does not
  };
  for (const Case& c : cases) {
    EXPECT_EQ(doc.object_at(c.point, c.annotations), c.hit) << c.point.x << "," << c.point.y;
  }
  EXPECT_EQ(doc.attachment_clip(doc.objects[1].attachment), kBox);
  EXPECT_FALSE(doc.attachment_clip(std::nullopt));
}

TEST(SceneDocumentPdf, SetPageClampsAndKeepsWidthRatio) {
  SceneDocument doc;
  testing::put(doc, {testing::pdf(1, make_rect(10, 20, 300, 400), {{600, 800}, {600, 400}})});
  // Opens a reading view first, so that the check below can show that setting a page closes it.
  ASSERT_TRUE(doc.scroll_pdf(id_of(1), {0, 10}, std::nullopt));
  doc.set_pdf_page(id_of(1), 9);
  const SceneObject& o = doc.objects[0];
  EXPECT_EQ(o.as<PdfContent>()->page, 1u);
  // The width 300 stays and the height follows the new page: 300 * 400 / 600 = 200. Page 9 was
  // clamped to 1, the last index.
  EXPECT_EQ(o.frame, make_rect(10, 20, 300, 200));
  EXPECT_FALSE(doc.pdf_views.contains(id_of(1)));
  EXPECT_EQ(doc.revision, 1u);
  doc.set_pdf_page(id_of(7), 0);  // unknown: no change
  EXPECT_EQ(doc.revision, 1u);
}

TEST(SceneDocumentPdf, ScrollRefusals) {
  SceneDocument doc;
  // A page of height 0 gives no usable scale, so this PDF is refused just like the picture and the
  // unknown id, and none of the three leaves a view behind.
  testing::put(doc, {testing::picture(1, kBox), testing::pdf(2, kBox, {{600, 0}})});
  EXPECT_FALSE(doc.scroll_pdf(id_of(1), {0, 1}, std::nullopt));
  EXPECT_FALSE(doc.scroll_pdf(id_of(2), {0, 1}, std::nullopt));
  EXPECT_FALSE(doc.scroll_pdf(id_of(3), {0, 1}, std::nullopt));
  EXPECT_TRUE(doc.pdf_views.empty());
}

TEST(SceneDocumentPdf, ScrollFollowsTheDelta) {
  SceneDocument doc;
  testing::put(doc, {testing::pdf(1, make_rect(0, 0, 300, 200), {{600, 800}, {600, 400}})});
  ASSERT_TRUE(doc.scroll_pdf(id_of(1), {0, 0}, std::nullopt));
  const double before = doc.pdf_views.at(id_of(1)).origin(doc.objects[0].frame).second;
  ASSERT_TRUE(doc.scroll_pdf(id_of(1), {0, -25}, std::nullopt));  // pages move up
  const double after = doc.pdf_views.at(id_of(1)).origin(doc.objects[0].frame).second;
  EXPECT_DOUBLE_EQ(after - before, 100);  // 25 board units at scale 0.25
  // One NaN coordinate voids the whole delta: the call still reports true, but the valid 5 in y is
  // not applied either.
  EXPECT_TRUE(doc.scroll_pdf(id_of(1), {NAN, 5}, std::nullopt));
  EXPECT_DOUBLE_EQ(doc.pdf_views.at(id_of(1)).origin(doc.objects[0].frame).second, after);
  // Scrolling changes the view, not the objects, and so does not count as a revision.
  EXPECT_EQ(doc.revision, 0u);
}

TEST(SceneDocumentPdf, AnchorAppliedAsItStands) {
  SceneDocument doc;
  testing::put(doc, {testing::pdf(1, make_rect(0, 0, 300, 200), {{600, 800}, {600, 400}})});
  EXPECT_TRUE(doc.apply_pdf_anchor(id_of(1), 1, {0.2f, 0.3f}, {0.1f, 0.9f}, 3));
  const PdfView& view = doc.pdf_views.at(id_of(1));
  EXPECT_EQ(view.page, 1u);
  EXPECT_EQ(view.point, (Vec2{0.2f, 0.3f}));
  EXPECT_EQ(view.zoom, 3.0f);
  // The result tells whether the view changed: a repeated anchor gives false, as does a page index
  // past the end of the two-page document.
  EXPECT_FALSE(doc.apply_pdf_anchor(id_of(1), 1, {0.2f, 0.3f}, {0.1f, 0.9f}, 3));  // same
  EXPECT_FALSE(doc.apply_pdf_anchor(id_of(1), 2, {0.2f, 0.3f}, {0.1f, 0.9f}, 3));  // no page 2
}

TEST(SceneDocumentResources, ObjectsAndHistory) {
  SceneDocument doc;
  doc.add_object(testing::picture(1, kBox));
  doc.add_object(testing::ink(3, kBox, {{1, 1}}));
  doc.add_object(testing::text(4, kBox));
  doc.add_object(testing::video(5, kBox));
  doc.remove_object(id_of(5));
  // Picture 1 refers to resource 101, the ink is listed under its own id and the text adds
  // nothing. Video 5 is gone from the list, but undo can bring it back, so its resource 105 must
  // still count as referenced.
  const IdSet expected{id_of(101), id_of(3), id_of(105)};
  EXPECT_EQ(doc.referenced_resources(), expected);
}

}  // namespace
}  // namespace scene
