/*
 * Judges the board's model once posted input has taken effect, throwing with a sentence when a
 * condition fails. For the eraser, the id from first_ink must be gone after the cut and back after
 * one undo. For the selection, frames_of is taken before the drag, and require_moved_together then
 * compares against it index by index. Apart from insert_fixture_text, which adds to the document,
 * the functions only read.
 */
#include "desktop/classroom_ink_check/board_rules.hpp"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <ostream>

#include "desktop/check_support/failure.hpp"

namespace classroom_ink_check {

namespace {

using check_support::fail;
using check_support::require;
using check_support::require_equal;
using check_support::unwrap;

// Lists and frames as the equality failures show them.
struct IdList {
  // Equality goes element by element, so order counts; a caller that does not care about order
  // sorts both lists first.
  std::vector<scene::Id> ids;
  friend bool operator==(const IdList&, const IdList&) = default;
  friend std::ostream& operator<<(std::ostream& out, const IdList& l) {
    out << "[";
    for (std::size_t i = 0; i < l.ids.size(); ++i) out << (i ? ", " : "") << l.ids[i].to_string();
    return out << "]";
  }
};
struct ShownFrame {
  scene::Rect frame;
  friend bool operator==(const ShownFrame&, const ShownFrame&) = default;
  friend std::ostream& operator<<(std::ostream& out, const ShownFrame& f) {
    return out << frame_text(f.frame);
  }
};

// The bound is strict: a difference equal to the tolerance fails, and so does a NaN.
bool within(float value, float target, float tolerance) {
  return std::abs(value - target) < tolerance;
}

bool selected(const scene::SceneModel& model, const scene::Id& id) {
  return std::ranges::find(model.selection, id) != model.selection.end();
}

}  // namespace

std::vector<scene::Id> ink_ids(const scene::SceneDocument& doc) {
  std::vector<scene::Id> out;
  for (const scene::SceneObject& o : doc.objects)
    if (o.as<scene::InkContent>()) out.push_back(o.id);
  return out;
}

scene::Id first_ink(const scene::SceneDocument& doc) {
  const std::vector<scene::Id> ids = ink_ids(doc);
  // Checked before front(), which is undefined on an empty vector.
  if (ids.empty()) fail("index out of bounds: the len is 0 but the index is 0");
  return ids.front();
}

// With an eraser width of 10 the pieces must span 296.5 to 442 and 458 to 603.5, each edge within
// 0.1.
void require_cut_in_two(const scene::SceneModel& model, const scene::Id& old) {
  struct Edges {
    float left, right;
  };
  std::vector<Edges> pieces;
  for (const scene::SceneObject& o : model.doc.objects) {
    if (!o.as<scene::InkContent>()) continue;
    const scene::Rect r = unwrap(model.doc.frame(o));
    pieces.push_back({r.position.x, r.right()});
  }
  require_equal(pieces.size(), std::size_t{2}, "a drag across the middle leaves both ends");
  require(!model.doc.get(old), "assertion failed: b.model.doc.get(ids[0]).is_none()");
  const float s = model.eraser_width;
  // Searches all pieces, so the order in which the two ends stand in the document does not matter.
  auto has = [&](float left, float right) {
    return std::ranges::any_of(pieces, [&](const Edges& e) {
      return within(e.left, left, 0.1f) && within(e.right, right, 0.1f);
    });
  };
  if (has(296.5f, 452 - s) && has(448 + s, 603.5f)) return;
  std::string listed = "[";
  for (std::size_t i = 0; i < pieces.size(); ++i)
    listed +=
        (i ? ", (" : "(") + number_text(pieces[i].left) + ", " + number_text(pieces[i].right) + ")";
  fail(listed + "]");
}

// Ids and their order must both match, so a stroke restored under a new id fails.
void require_whole_again(const scene::SceneDocument& doc, const std::vector<scene::Id>& ids) {
  require_equal(IdList{ink_ids(doc)}, IdList{ids}, "undo brings the whole stroke back");
}

scene::Id insert_fixture_text(scene::SceneDocument& doc) {
  scene::TextContent text;
  text.text = "框选";
  text.size = 24;
  text.color = 0xFFFFFF;
  text.bold = false;
  // The frame spans 320 to 380 by 310 to 344, inside the box the selection step drags from (280,
  // 180) to (430, 350).
  return doc.insert_object(std::move(text), "文字", scene::make_rect(320, 310, 60, 34),
                           std::nullopt);
}

// Exactly one id is expected to lie away, the fixture's stroke that starts at x = 700; the first
// match is left out and the rest must be selected.
void require_box_selection(const scene::SceneModel& model, const std::vector<scene::Id>& ids) {
  const auto away = std::ranges::find_if(ids, [&](const scene::Id& id) {
    const scene::SceneObject* o = model.doc.get(id);
    return o && o->frame.position.x > 600;
  });
  if (away == ids.end()) fail(std::string(check_support::kNoneUnwrapped));
  std::vector<scene::Id> expected;
  for (const scene::Id& id : ids)
    if (id != *away) expected.push_back(id);
  // Sorted as a copy, so the model's own selection order stays untouched.
  std::vector<scene::Id> chosen = model.selection;
  std::ranges::sort(expected);
  std::ranges::sort(chosen);
  require_equal(IdList{chosen}, IdList{expected},
                "the rectangle selects the two strokes and the text it touches, not the one away");
}

std::vector<scene::Rect> frames_of(const scene::SceneDocument& doc,
                                   const std::vector<scene::Id>& ids) {
  std::vector<scene::Rect> out;
  // Every id must still be in the document, as unwrap fails otherwise; out[i] therefore belongs to
  // ids[i].
  for (const scene::Id& id : ids) out.push_back(unwrap(doc.get(id))->frame);
  return out;
}

void require_moved_together(const scene::SceneModel& model, const std::vector<scene::Id>& ids,
                            const std::vector<scene::Rect>& before) {
  for (std::size_t i = 0; i < std::min(ids.size(), before.size()); ++i) {
    const scene::Rect now = unwrap(model.doc.get(ids[i]))->frame;
    const scene::Vec2 moved{now.position.x - before[i].position.x,
                            now.position.y - before[i].position.y};
    // The current selection decides which rule applies: the text selected at (320, 310) must now
    // stand near (380, 350), while an unselected stroke must keep its frame exactly.
    if (selected(model, ids[i])) {
      require(within(moved.x, 60, 0.5f) && within(moved.y, 40, 0.5f),
              "the selection moves together: " + xy_text(moved));
    } else {
      require_equal(ShownFrame{now}, ShownFrame{before[i]}, "what is not selected stays");
    }
  }
}

void require_objects(const scene::SceneDocument& doc, std::uint64_t count,
                     std::string_view sentence) {
  // Counts objects of every kind, text as well as ink: the fixture of three strokes and a text
  // gives 4.
  require_equal(static_cast<std::uint64_t>(doc.objects.size()), count, sentence);
}

}  // namespace classroom_ink_check
