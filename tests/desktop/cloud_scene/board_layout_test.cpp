// The teacher's board edits of shared materials as desired layouts, over a real scene document.
#include <gtest/gtest.h>

#include <fmt/format.h>

#include "desktop/cloud_scene/board_layout.hpp"
#include "ink_records.hpp"

namespace cloud_scene {
namespace {

using control::scene_replica::ListedObject;
using ink::testing::ink_id;

// One entry of the shared list. Size 100 by 80 and y 0 match the defaults of shown(), so equal n
// and x on both sides mean an unedited material.
ListedObject listed(int n, float x, int z, bool live = false) {
  ListedObject o;
  o.id = ink_id(n);
  o.placement = {{}, x, 0, 100, 80, z};
  o.live = live;
  return o;
}

// The board's side carries no z: stacking is given by the order of the objects in the document,
// later ones on top.
scene::SceneObject shown(int n, float x, float width = 100) {
  scene::SceneObject o;
  o.id = ink_id(n);
  o.content = scene::ImageContent{};
  o.frame = scene::make_rect(x, 0, width, 80);
  return o;
}

std::string describe(const LayoutEdits& e) {
  std::string out;
  for (const auto& [id, p] : e.track) {
    // Offset 24 starts the last group of the UUID text. stoi reads it as decimal, so the test ids
    // need their number there in decimal digits.
    const int n = std::stoi(id.to_string().substr(24));
    // An entry without a placement is a removal. y and height are not printed, so a case cannot
    // notice a change in them.
    out += p ? fmt::format("{} at x={} w={} z={}; ", n, p->x, p->width, p->z_index)
             : fmt::format("{} removed; ", n);
  }
  for (const auto& id : e.moved)
    out += fmt::format("fit {} gone; ", std::stoi(id.to_string().substr(24)));
  return out;
}

struct LayoutCase {
  const char* name;
  std::vector<ListedObject> listed;
  std::vector<scene::SceneObject> board;
  std::vector<int> handed;
  std::optional<int> selected;
  std::string expected;
};

TEST(BoardLayout, TeacherEditsBecomeDesiredLayouts) {
  // In the raise cases the selected material 1 comes last on the board and lands one above the
  // highest listed z: 5 gives 6, and a live entry at 9 gives 10. Material 2 missing from the board
  // counts as removed only when it was handed over.
  const std::vector<LayoutCase> cases{
      {"nothing changed",
       {listed(1, 0, 1), listed(2, 200, 2)},
       {shown(1, 0), shown(2, 200)},
       {1, 2},
       {},
       ""},
      {"a move and a resize drop their fits",
       {listed(1, 0, 1), listed(2, 200, 2)},
       {shown(1, 30), shown(2, 200, 150)},
       {1, 2},
       {},
       "1 at x=30 w=100 z=1; 2 at x=200 w=150 z=2; fit 1 gone; fit 2 gone; "},
      {"a raise keeps the fit",
       {listed(1, 0, 1), listed(2, 200, 5)},
       {shown(2, 200), shown(1, 0)},
       {1, 2},
       1,
       "1 at x=0 w=100 z=6; "},
      {"a raise above a live video counts the video's zIndex",
       {listed(1, 0, 1), listed(2, 200, 5), listed(3, 400, 9, true)},
       {shown(2, 200), shown(3, 400), shown(1, 0)},
       {1, 2, 3},
       1,
       "1 at x=0 w=100 z=10; "},
      {"a handed material deleted on the board is removed",
       {listed(1, 0, 1), listed(2, 200, 2)},
       {shown(1, 0)},
       {1, 2},
       {},
       "2 removed; "},
      {"a material the board was never handed survives",
       {listed(1, 0, 1), listed(2, 200, 2)},
       {shown(1, 30)},
       {1},
       {},
       "1 at x=30 w=100 z=1; fit 1 gone; "},
  };
  for (const LayoutCase& c : cases) {
    SCOPED_TRACE(c.name);
    scene::SceneDocument doc;
    for (const auto& o : c.board) doc.objects.push_back(o);
    scene::IdSet handed;
    for (int n : c.handed) handed.insert(ink_id(n));
    std::optional<base::Uuid> selected;
    if (c.selected) selected = ink_id(*c.selected);
    const LayoutInput input{c.listed, doc, handed, selected};
    EXPECT_EQ(describe(layout_edits(input)), c.expected);
    // Comparing counts is enough because each case hands over distinct ids that are all listed;
    // only the last case, 1 of 2, expects true.
    EXPECT_EQ(lists_unhanded(input), c.handed.size() < c.listed.size());
  }
}

}  // namespace
}  // namespace cloud_scene
