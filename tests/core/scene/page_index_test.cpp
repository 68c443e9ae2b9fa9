// The page index against a walk of the whole document after each change of a lesson: what it
// finds for the rows on screen, its kinds, background pictures and ink groups.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

#include "core/scene/page_index.hpp"
#include "fixtures.hpp"

namespace scene {
namespace {

using namespace testing;

// The step positions below are written for pages 1000 rows high: page 2 begins at row 2000, and
// the stroke placed at row 960 with height 80 ends at 1040, over the edge between pages 0 and 1.
constexpr float kPage = board::kPageHeight;

// The objects a walk finds on board rows [top, bottom], edges included: what the index must
// return, at least.
std::vector<std::size_t> scan(const SceneDocument& doc, float top, float bottom) {
  // Positions in the object list, not ids. The walk goes forward, so the result is already
  // ascending, the order near_rows must also give.
  std::vector<std::size_t> out;
  for (std::size_t i = 0; i < doc.objects.size(); ++i) {
    auto r = doc.frame(doc.objects[i]);
    // Edges count as touching on both sides. An object without a frame is never demanded of the
    // index.
    if (r && r->bottom() >= top && r->position.y <= bottom) out.push_back(i);
  }
  return out;
}

IdSet kind_scan(const SceneDocument& doc, PageIndex::Kind kind) {
  IdSet out;
  for (const SceneObject& o : doc.objects) {
    // The last arm takes whatever is not Picture, Pdf or Video, so a kind added later would be
    // scanned as Web until it gets an arm of its own.
    const bool is = kind == PageIndex::Kind::Picture ? o.as<ImageContent>() != nullptr
                    : kind == PageIndex::Kind::Pdf   ? o.as<PdfContent>() != nullptr
                    : kind == PageIndex::Kind::Video ? o.as<VideoContent>() != nullptr
                                                     : o.as<WebContent>() != nullptr;
    if (is) out.insert(o.id);
  }
  return out;
}

// Near_rows is held to a bound on both sides: it may return extra objects, but must miss none and
// stay within one page of the window. Kinds, background pictures and ink groups must match the
// walk exactly. The index has to be updated for the model's document before this call.
void expect_agrees(const PageIndex& index, const SceneModel& model, const std::string& step) {
  const SceneDocument& doc = model.doc;
  // The rows the model's view shows, and each page of the strip on its own.
  std::vector<std::pair<float, float>> windows;
  // Board rows are screen rows with the pan removed and the zoom divided out: pan 0, zoom 1 and
  // height 900 give rows 0 to 900.
  windows.push_back({-model.pan.y / model.zoom, (model.viewport.y - model.pan.y) / model.zoom});
  // Page windows are drawn in by one row at both ends, so page 1 is 1001 to 1999. An object that
  // merely touches row 1000 from above is then not demanded for page 1.
  for (std::uint64_t p = 0; p <= board::kLastPage; ++p)
    windows.push_back({float(p) * kPage + 1, float(p + 1) * kPage - 1});
  for (const auto& [top, bottom] : windows) {
    const std::vector<std::size_t> found = index.near_rows(doc, top, bottom);
    // The order is checked first because the binary search below is meaningless on an unsorted
    // list.
    EXPECT_TRUE(std::is_sorted(found.begin(), found.end())) << step;
    for (std::size_t i : scan(doc, top, bottom)) {
      EXPECT_TRUE(std::binary_search(found.begin(), found.end(), i))
          << step << ": object " << i << " on rows " << top << ".." << bottom << " not found";
    }
    // Bound to the screen: nothing a page or more away comes back.
    for (std::size_t i : found) {
      auto r = doc.frame(doc.objects[i]);
      // An object without a frame has no rows to measure, so finding it here is neither required
      // nor counted as an error.
      if (!r) continue;
      EXPECT_TRUE(r->bottom() >= top - kPage && r->position.y <= bottom + kPage)
          << step << ": object " << i << " at " << r->position.y << " found for " << top;
    }
  }
  for (auto kind : {PageIndex::Kind::Picture, PageIndex::Kind::Pdf, PageIndex::Kind::Video,
                    PageIndex::Kind::Web}) {
    EXPECT_EQ(index.of_kind(kind), kind_scan(doc, kind)) << step;
  }
  EXPECT_EQ(index.background_images(doc), doc.background_images()) << step;
  // Distinct groups are counted by a linear search. Membership of each group together with an
  // equal total also rules out groups left behind by removed ink, since a leftover would make the
  // index's count larger.
  std::size_t groups = 0;
  std::vector<InkGroup> seen;
  for (const SceneObject& o : doc.objects) {
    if (!o.as<InkContent>()) continue;
    EXPECT_TRUE(index.has_ink_group(ink_group_of(o))) << step;
    if (std::ranges::find(seen, ink_group_of(o)) == seen.end()) {
      seen.push_back(ink_group_of(o));
      ++groups;
    }
  }
  EXPECT_EQ(index.ink_group_count(), groups) << step;
}

// The points are relative to the frame and run from corner to corner, so the ink spans the whole
// 120 by 80 box.
SceneObject stroke(std::uint8_t n, float x, float y) {
  return ink(n, make_rect(x, y, 120, 80), {{0, 0}, {60, 40}, {120, 80}});
}

// As a drag ends: the frame moved in place, the move recorded.
void move_by(SceneDocument& doc, const Id& id, float dy) {
  // The id must be in the document, as the result is used without a check.
  SceneObject* object = doc.objects.find_mut(id);
  // Copied before the change, because the edit needs both frames for undo and redo, and the object
  // itself is about to hold the new one.
  const Rect before = object->frame;
  object->frame.position.y += dy;
  doc.record(edit::SetFrame{id, before, object->frame});
}

// One step of the lesson. The name goes into the failure messages, and apply works on the model
// left by the steps before it.
struct Change {
  const char* name;
  std::function<void(SceneModel&)> apply;
};

TEST(PageIndex, AgreesWithAWalkOfTheDocumentThroughALesson) {
  SceneModel model;
  model.viewport = {1300, 900};
  const Id pdf_id = id_of(60);
  // The order matters. An undo reverts the latest recorded edit, so each step that undoes must
  // directly follow the step it takes back, and later steps rely on ids added by earlier ones.
  const std::vector<Change> changes = {
      {"pictures behind everything",
       [](SceneModel& m) {
         m.doc.add_object(picture(1, make_rect(0, 0, 1600, 900)));
         m.doc.add_object(picture(2, make_rect(0, 1000, 1600, 900)));
       }},
      {"strokes on the first pages",
       [](SceneModel& m) {
         // Rows run from 0 for stroke 10 to 2850 for stroke 29, so the strokes spread over three
         // pages and some cross a page edge, such as stroke 23 on rows 1950 to 2030.
         for (std::uint8_t n = 10; n < 30; ++n)
           m.doc.add_object(stroke(n, float(n) * 30, float(n - 10) * 150));
       }},
      {"a stroke across a page edge", [](SceneModel& m) { m.doc.add_object(stroke(30, 50, 960)); }},
      {"a PDF with ink on its pages",
       [&](SceneModel& m) {
         m.doc.add_object(pdf(60, make_rect(100, 2100, 800, 600), {{800, 600}, {800, 600}}));
         // Ink attached to a PDF, one stroke on each of its two pages, so turning, moving or
         // removing the PDF can affect these strokes too.
         m.doc.add_object(attached(stroke(61, 10, 10), pdf_id, {800, 600}, 0));
         m.doc.add_object(attached(stroke(62, 10, 10), pdf_id, {800, 600}, 1));
       }},
      {"a web page and a video",
       [](SceneModel& m) {
         m.doc.add_object(web(70, make_rect(0, 4100, 800, 600)));
         m.doc.add_object(video(71, make_rect(0, 5100, 640, 360)));
       }},
      {"a stroke moved three pages down",
       [](SceneModel& m) { move_by(m.doc, id_of(12), 3 * kPage); }},
      {"the move undone",
       [](SceneModel& m) {
         // Stroke 12 starts at row 300, so it must be at 3300 here and back at 300 after the undo.
         // A failed assertion leaves just this lambda, and the loop goes on.
         ASSERT_GT(m.doc.get(id_of(12))->frame.position.y, 3 * kPage);
         m.doc.undo();
         ASSERT_LT(m.doc.get(id_of(12))->frame.position.y, 3 * kPage);
       }},
      {"and redone", [](SceneModel& m) { m.doc.redo(); }},
      {"strokes removed",
       [](SceneModel& m) {
         m.doc.remove_objects({id_of(14), id_of(15), id_of(30)});
       }},
      {"and restored", [](SceneModel& m) { m.doc.undo(); }},
      {"the PDF turned to its second page", [&](SceneModel& m) { m.doc.set_pdf_page(pdf_id, 1); }},
      {"the PDF moved a page down", [&](SceneModel& m) { move_by(m.doc, pdf_id, kPage); }},
      {"the PDF hidden", [&](SceneModel& m) { m.doc.hidden.push_back(pdf_id); }},
      {"and shown", [](SceneModel& m) { m.doc.hidden.clear(); }},
      {"the first picture raised above the strokes",
       [](SceneModel& m) { m.doc.raise_object(id_of(1)); }},
      {"turned to page 4", [](SceneModel& m) { m.scroll_to_page(4); }},
      {"a stroke on page 4", [](SceneModel& m) { m.doc.add_object(stroke(31, 200, 4300)); }},
      {"turned back to page 0", [](SceneModel& m) { m.scroll_to_page(0); }},
      {"the PDF removed with its ink", [&](SceneModel& m) { m.doc.remove_object(pdf_id); }},
      {"and back", [](SceneModel& m) { m.doc.undo(); }},
      {"a stroke edited in place",
       [](SceneModel& m) { m.doc.objects.find_mut(id_of(20))->frame.position.y = 7 * kPage; }},
  };
  // One index lives through all the steps, so an entry that an earlier change left stale shows up
  // in a later comparison.
  PageIndex index;
  for (const Change& change : changes) {
    change.apply(model);
    // The index must be brought up to date before it is queried. The last step writes a frame
    // through find_mut without recording an edit, and update has to notice that as well.
    index.update(model.doc);
    expect_agrees(index, model, change.name);
  }
  // Every change came through the list's log: the document was read whole only once.
  EXPECT_EQ(index.rebuilds(), 1u);
}

TEST(PageIndex, ReadsAReplacedDocumentAgain) {
  SceneModel model;
  model.viewport = {1300, 900};
  model.doc.add_object(stroke(1, 0, 0));
  PageIndex index;
  index.update(model.doc);
  // Both documents hold exactly one object, so the number of objects cannot give the replacement
  // away.
  SceneDocument other;
  other.add_object(stroke(2, 0, 2 * kPage));
  model.doc = other;
  index.update(model.doc);
  expect_agrees(index, model, "replaced");
  // One full read for the first document and one for its replacement.
  EXPECT_EQ(index.rebuilds(), 2u);
  // The new stroke starts at row 2000, beyond 900 plus one page of slack, so it may not be
  // returned. An entry kept from the old stroke at row 0 would be.
  EXPECT_TRUE(index.near_rows(model.doc, 0, 900).empty());
}

}  // namespace
}  // namespace scene
