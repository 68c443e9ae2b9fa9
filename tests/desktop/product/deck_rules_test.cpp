// When the narrowed deck counts as reached: two shared listings agree object by object in id and
// placement, bit for bit, whatever their titles say.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>

#include "desktop/product/check/deck_steps.hpp"

namespace product::testing {
namespace {

using control::scene_replica::ListedObject;

// Every call draws new ids, so two calls never give listings that agree. The picture starts as a
// copy of the deck and keeps its y, size and z index 2.
std::vector<ListedObject> listing() {
  ListedObject deck;
  deck.id = base::Uuid::new_v4();
  deck.placement.x = 150;
  deck.placement.y = 40;
  deck.placement.width = 420;
  deck.placement.height = 315;
  deck.placement.z_index = 2;
  deck.title = "课件包";
  ListedObject picture = deck;
  picture.id = base::Uuid::new_v4();
  picture.placement.x = 600;
  picture.title = "一.png";
  return {deck, picture};
}

TEST(DeckRules, ListingsAgreeInIdsAndPlacementsBitForBit) {
  // The width case steps from 420 to the next float below, about 419.99997, so a comparison with a
  // tolerance would fail it. The swapped case holds the same two objects, so it pins that order
  // counts.
  const struct {
    const char* name;
    std::function<void(std::vector<ListedObject>&)> change;
    // The expected answer once the change has been made to the student's copy alone.
    bool same;
  } cases[] = {
      {"the same listing", [](auto&) {}, true},
      {"other titles",
       [](auto& l) {
         l[0].title = "别的名字";
         l[1].title.clear();
       },
       true},
      {"the last bit of a width",
       [](auto& l) { l[0].placement.width = std::nextafter(420.0f, 0.0f); }, false},
      {"another z index", [](auto& l) { l[1].placement.z_index = 3; }, false},
      {"another id", [](auto& l) { l[1].id = base::Uuid::new_v4(); }, false},
      {"the order swapped", [](auto& l) { std::swap(l[0], l[1]); }, false},
      {"one object fewer", [](auto& l) { l.pop_back(); }, false},
      {"a NaN on both sides",
       [](auto& l) { l[0].placement.x = std::numeric_limits<float>::quiet_NaN(); }, false},
  };
  for (const auto& c : cases) {
    // Built anew for each case so no change carries over; the student's is copied from it, since a
    // second call would differ in ids.
    const std::vector<ListedObject> teacher = listing();
    std::vector<ListedObject> student = teacher;
    c.change(student);
    // A copy that can be written to, as the NaN case must alter this side too.
    std::vector<ListedObject> left = teacher;
    // A NaN never equals itself: the teacher shows it too.
    if (std::string_view(c.name) == "a NaN on both sides")
      left[0].placement.x = student[0].placement.x;
    EXPECT_EQ(check::same_placements(left, student), c.same) << c.name;
  }
}

}  // namespace
}  // namespace product::testing
