#pragma once
// What the eraser and selection steps require of the board's model once the posted input has
// been handled, each condition with its failure sentence (thrown as
// `check_support::CheckFailure`). Kept apart from the steps so that tests hold them to the real
// scene model.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "core/scene/model.hpp"
#include "desktop/check_support/board_text.hpp"

namespace classroom_ink_check {

using check_support::frame_text;
using check_support::kAccent;
using check_support::number_text;
using check_support::pen_probe_color;
using check_support::xy_text;

// The ids of the ink objects in list order.
std::vector<scene::Id> ink_ids(const scene::SceneDocument& doc);
// The first id of the objects, for a board that holds exactly the one just drawn.
scene::Id first_ink(const scene::SceneDocument& doc);

// The straight stroke from x = 300 to 600 cut by an eraser of `size` across x = 450: two new
// ink objects, the old one gone, their edges 296.5 to 452 − size and 448 + size to 603.5.
void require_cut_in_two(const scene::SceneModel& model, const scene::Id& old);
// One undo later: the ink ids are exactly `ids`.
void require_whole_again(const scene::SceneDocument& doc, const std::vector<scene::Id>& ids);

// The text of the selection fixture: "框选", 24 white, at (320, 310) 60 × 34, free-standing.
scene::Id insert_fixture_text(scene::SceneDocument& doc);

// The box took every object of `ids` but the one away (frame x above 600), and only those.
void require_box_selection(const scene::SceneModel& model, const std::vector<scene::Id>& ids);
std::vector<scene::Rect> frames_of(const scene::SceneDocument& doc,
                                   const std::vector<scene::Id>& ids);
// Selected objects moved by (60, 40) within half a unit; the others kept their frames exactly.
void require_moved_together(const scene::SceneModel& model, const std::vector<scene::Id>& ids,
                            const std::vector<scene::Rect>& before);
// The board holds `count` objects, else the equality failure with the sentence.
void require_objects(const scene::SceneDocument& doc, std::uint64_t count,
                     std::string_view sentence);

// The selection fixture in board units: strokes A, B and C drawn with the pen and finished
// one by one, then the text; its ids in list order. `finish` commits a stroke as the board
// does (its history and events).
template <class Finish>
std::vector<scene::Id> build_selection_fixture(scene::SceneModel& model, Finish&& finish) {
  const scene::Vec2 strokes[][2] = {
      {{300, 200}, {400, 200}}, {{300, 260}, {400, 280}}, {{700, 450}, {760, 450}}};
  model.set_tool(scene::Tool::Pen);
  for (const auto& s : strokes) {
    model.pointer_down(s[0].x, s[0].y);
    model.pointer_move(s[1].x, s[1].y);
    finish();
  }
  insert_fixture_text(model.doc);
  return model.doc.objects.ids();
}

}  // namespace classroom_ink_check
