#pragma once
// The product check's steps on the courseware deck of the teacher's live board: where its right
// edge is on the screen, a pen drag across it with the counts the drag must change or keep, its
// width before the edge is dragged, and its width once narrowed with whether the student's board
// agrees. The driver injects the real pointer input between them.
#include <cstdint>
#include <expected>
#include <string>
#include <vector>

#include "core/control/scene_replica/replica.hpp"
#include "desktop/gui/gui.hpp"
#include "desktop/product/class_view.hpp"
#include "desktop/product/product_root.hpp"

namespace product::check {

struct DeckPenDrag {
  gui::Point start, end;         // window pixels, at 0.3 and 0.6 of the width, 0.4 of the height
  std::uint32_t pen_colour = 0;  // 0xRRGGBB
  std::uint64_t ink_count = 0;   // ink objects on the board before the drag
  std::uint64_t pointer_reports = 0;  // pointer messages the courseware pages posted so far
};

struct DeckEdge {
  gui::Point edge;  // the middle of the right edge
  float width = 0;  // window pixels
};

struct NarrowedDeck {
  float width = 0;    // the teacher's deck
  bool same = false;  // both boards settled and listing the same placements
};

// Two listings agree object by object in id and placement, bit for bit; titles may differ.
bool same_placements(const std::vector<control::scene_replica::ListedObject>& a,
                     const std::vector<control::scene_replica::ListedObject>& b);

// Each fails with the missing-value failure when the teacher's board shows no deck.
std::expected<gui::Point, std::string> deck_edge_point(gui::App& app, gui::AnyWindowHandle window,
                                                       const gui::Entity<ClassView>& teacher);
// Shows the teacher's room with the pen in hand, drawn at once.
std::expected<DeckPenDrag, std::string> prepare_deck_pen_drag(
    gui::App& app, gui::AnyWindowHandle window, const gui::Entity<ProductRoot>& root,
    const gui::Entity<ClassView>& teacher);
std::expected<DeckEdge, std::string> deck_edge_and_width(gui::App& app, gui::AnyWindowHandle window,
                                                         const gui::Entity<ClassView>& teacher);
// Draws the student's room and then the teacher's, which the window ends showing.
std::expected<NarrowedDeck, std::string> narrowed_deck_state(gui::App& app,
                                                             gui::AnyWindowHandle window,
                                                             const gui::Entity<ProductRoot>& root,
                                                             const gui::Entity<ClassView>& student,
                                                             const gui::Entity<ClassView>& teacher);

}  // namespace product::check
