/*
 * Compares the teacher's and the student's captured state for one numbered phase and names the
 * first thing that keeps them apart. phase_difference runs its comparisons in a fixed order and
 * stops at the first mismatch, so an empty string means agreement, which is what phase_converged
 * tests. Some comparisons apply to each phase, while others are chosen by the phase code. The
 * functions read only the two sides and the phase passed in and keep nothing between calls.
 */
#include "desktop/product/check/phase_sides.hpp"

#include <algorithm>
#include <cmath>
#include <ranges>

namespace product::check::phase {

namespace {

using base::json::strict_equal;

bool videos_agree(const Side& teacher, const Side& student, std::uint64_t code) {
  if (teacher.videos.size() != student.videos.size()) return false;
  // The sizes are equal, so finding each teacher id on the student's side proves that both hold
  // the same videos.
  for (const auto& [id, t] : teacher.videos) {
    const auto s = student.videos.find(id);
    if (s == student.videos.end()) return false;
    // The negated comparison also rejects a NaN position, and a drift of exactly kVideoDrift
    // fails. A seek still running on either side counts as not yet agreed.
    if (!(std::abs(t.position - s->second.position) < kVideoDrift) ||
        t.playing != s->second.playing || t.seeking || s->second.seeking)
      return false;
  }
  // Testing the teacher's videos is enough: the loop above has tied the student's play state to
  // them and its positions to within the drift. With no videos this holds trivially.
  const auto every = [&](auto holds) {
    return std::ranges::all_of(teacher.videos, [&](const auto& v) { return holds(v.second); });
  };
  switch (code) {
    case 13:
      return every([](const VideoState& v) { return v.playing; });
    case 14:
      return every([](const VideoState& v) { return v.playing && v.position >= kSeekReached; });
    case 15:
      return every([](const VideoState& v) { return !v.playing && v.position >= kSeekReached; });
    default:
      return true;
  }
}

bool pages_agree(const Side& teacher, const Side& student, std::uint64_t code) {
  if (teacher.pages.size() != student.pages.size()) return false;
  for (const auto& [id, page] : teacher.pages) {
    if (page.frames < 1 || !page.nonblank) return false;
    if (code == 16 && !page.interactive) return false;
    if (code == 17 && page.title != kPageDoneTitle) return false;
    if (code == 18 && (page.frames < 2 || page.interactive)) return false;
  }
  // What the teacher did inside a page must not show in the student's.
  for (const auto& [id, page] : student.pages)
    if (page.frames < 1 || !page.nonblank || page.title == kPageDoneTitle) return false;
  // Two empty sets of PDF views would be equal, so these phases also demand that there is at least
  // one.
  if (code >= 19 && code <= 30)
    return !teacher.pdf_views.empty() && teacher.pdf_views == student.pdf_views;
  return true;
}

const control::scene_replica::ListedObject* first_material(const Side& side) {
  // Live objects are passed over. The result points into side.listed, so it is valid only while
  // that list stays unchanged.
  const auto found = std::ranges::find_if(side.listed, [](const auto& o) { return !o.live; });
  return found == side.listed.end() ? nullptr : &*found;
}

// The inserted courseware fills the content rectangle's width or height in its own shape, and
// lies wholly inside it.
bool courseware_fitted(const Side& teacher, bool pptx) {
  const auto* object = first_material(teacher);
  if (!object) return false;
  const float x = object->placement.x, y = object->placement.y;
  const float w = object->placement.width, h = object->placement.height;
  const float ratio = pptx ? 1.7777778f : 1.3333334f;
  const scene::Rect& r = teacher.content_rect;
  const float rx = r.position.x, ry = r.position.y, rw = r.size.x, rh = r.size.y;
  // In a 1600 by 1000 rectangle a PPTX deck must be 1600 wide, since 1000 times 1.7778 is larger,
  // and so 900 high; the other shape must be about 1333 by 1000. The max and min terms then demand
  // that no edge sticks out, compared exactly, while shape and width have a small tolerance.
  return std::abs(w / h - ratio) < 0.01f && std::abs(w - std::min(rw, rh * ratio)) < 0.5f &&
         x + w > rx && y + h > ry && rx + rw > x && ry + rh > y && std::max(rx, x) == x &&
         std::max(ry, y) == y && std::min(rx + rw, x + w) - x == w &&
         std::min(ry + rh, y + h) - y == h;
}

const Json* first_state_data(const Side& teacher) {
  // Only the first recorded state is consulted, and null stands for no state as well as for a
  // state without data.
  if (teacher.courseware_states.empty()) return nullptr;
  return base::json::member(teacher.courseware_states.front().second, "data");
}

bool courseware_holds(const Side& teacher, const Phase& phase) {
  const auto data_is = [&](const Json& wanted) {
    const Json* data = first_state_data(teacher);
    return data && strict_equal(*data, wanted);
  };
  switch (phase.code) {
    case 60:
      return teacher.courseware.size() == 1 && courseware_fitted(teacher, phase.pptx_fixture);
    case 61: {
      const Json* data = first_state_data(teacher);
      const Json* step = data ? base::json::member(*data, "step") : nullptr;
      // The integer test comes on top of the comparison, so a step stored as 1.0 does not pass for
      // 1.
      return step && step->is_number_integer() && strict_equal(*step, Json(1));
    }
    case 62:
      return !teacher.courseware.empty() && teacher.courseware.front().editing_student;
    case 63: {
      const Json* data = first_state_data(teacher);
      const Json* picked = data ? base::json::member(*data, "picked") : nullptr;
      return picked && strict_equal(*picked, Json::array({"脑"}));
    }
    case 65:
      return data_is(Json{{"page", 2}, {"steps", Json::array()}});
    case 66:
      return data_is(Json{{"page", 3}, {"steps", Json::array()}});
    default:
      return true;
  }
}

bool same_listing(const Side& teacher, const Side& student) {
  // Order counts too: the same objects listed in another order are a difference.
  return std::ranges::equal(teacher.listed, student.listed, [](const auto& a, const auto& b) {
    return a.id == b.id && a.live == b.live && a.source_id == b.source_id &&
           a.placement == b.placement;  // titles may differ
  });
}

}  // namespace

std::string phase_difference(const Side& teacher, const Side& student, const Phase& phase) {
  // The order of the tests decides which reason is reported when several things differ at once.
  if (teacher.courseware != student.courseware) return "courseware";
  if (!courseware_holds(teacher, phase)) return "teacher's courseware";
  if (phase.code == 50) {
    const auto [t, tl] = teacher.pictures;
    const auto [s, sl] = student.pictures;
    // With a baseline of 3, both numbers of the pair must be 5 on each side.
    if (t != phase.picture_baseline + 2 || s != t || tl != t || sl != s) return "pictures";
  }
  // Tested before the two sequences are compared, because two sides still sitting at the old one
  // would agree. With a baseline of 12 the teacher must have reached 13; without a baseline the
  // test is skipped.
  if (phase.sequence_baseline && teacher.applied_sequence <= *phase.sequence_baseline)
    return "teacher's revision";
  if (teacher.applied_sequence != student.applied_sequence) return "applied revision";
  if (!pages_agree(teacher, student, phase.code)) return "pages";
  if (!videos_agree(teacher, student, phase.code)) return "videos";
  if (!teacher.unsettled.empty()) return "the teacher's board: " + std::string(teacher.unsettled);
  if (!student.unsettled.empty()) return "the student's board: " + std::string(student.unsettled);
  if (!same_listing(teacher, student)) return "listing";
  if (teacher.pdf_pages != student.pdf_pages) return "PDF pages";
  if (student.web_sync_passes < 1) return "student's web sync";
  if (teacher.ink != student.ink) return "ink";
  return {};
}

bool phase_converged(const Side& teacher, const Side& student, const Phase& phase) {
  return phase_difference(teacher, student, phase).empty();
}

}  // namespace product::check::phase
