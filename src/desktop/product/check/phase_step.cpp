/*
 * Shows the teacher's room and then the student's in one window, copies what each displays into a
 * plain phase::Side, and hands the two to the pure comparison. Drawing, recording and comparing
 * all run inside a single in_update call. For each room, record_side takes the replica's objects
 * and revision from the live document, then the board's contents, then the courseware. The helpers
 * append to the Side they are given, so each recording starts from a fresh one.
 */
#include "desktop/product/check/phase_step.hpp"

#include <algorithm>
#include <optional>

#include "core/base/json.hpp"
#include "desktop/check_support/failure.hpp"
#include "desktop/cloud_scene/cloud_scene.hpp"
#include "desktop/product/check/in_window.hpp"
#include "desktop/scene/board.hpp"

namespace product::check {

namespace {

template <class A, class B>
bool by_id(const A& a, const B& b) {
  return a.id < b.id;
}

// Keeps each state twice: dumped as text for the instance's row, and as a copied Json value, so
// the side stays usable once the records change.
void read_courseware(const cloud_scene::CloudScene& cloud, phase::Side& side) {
  for (const auto& [id, instance] : cloud.courseware.controls) {
    const base::json::Json& state = base::json::member_or_null(instance.record, "state");
    side.courseware.push_back(cloud_scene::courseware::instance_row(
        id, instance.record, base::json::dump(state), cloud.courseware.participants));
    side.courseware_states.emplace_back(id, state);
  }
}

}  // namespace

// Lists are appended to and picture counts added up, so reading a second board into the same Side
// would mix the two; only videos and pages are overwritten by id.
void read_board(const scene::Board& board, phase::Side& side) {
  for (const auto& [id, player] : board.embedded().videos)
    side.videos[id] = {player.state.position, player.state.playing, player.state.seeking};
  for (const auto& [id, host] : board.embedded().page_hosts)
    side.pages[id] = {host.status.frames, host.status.nonblank, host.status.interactive,
                      host.status.title};
  const scene::SceneDocument& doc = board.model.doc;
  for (const scene::SceneObject& object : doc.objects) {
    if (const auto* pdf = object.as<scene::PdfContent>()) {
      side.pdf_pages.emplace_back(object.id, pdf->page);
      // A PDF never scrolled keeps no view of its own: it shows the page fitted to its frame.
      const auto kept = doc.pdf_views.find(object.id);
      const auto view = kept != doc.pdf_views.end()
                            ? std::optional(kept->second)
                            : scene::PdfView::create(pdf->page_sizes, pdf->page, object.frame);
      // When no view is kept and none can be fitted, the PDF still has its entry in pdf_pages but
      // none in pdf_views, so the two lists can differ in length.
      if (view)
        side.pdf_views.push_back(
            {object.id,
             view->page,
             {view->point.x, view->point.y, view->viewport.x, view->viewport.y, view->zoom}});
    } else if (object.as<scene::InkContent>()) {
      side.ink.push_back({object.id, object.attachment, object.frame});
    } else if (const auto* image = object.as<scene::ImageContent>()) {
      ++side.pictures.first;
      // The bool counts as 0 or 1: three image objects of which two have their resource in the
      // cache give pictures {3, 2}. Objects sharing one resource are counted separately.
      side.pictures.second += board.pictures().cache().images.contains(image->resource);
    }
  }
  // Sorting by id makes the lists independent of the order in which each document holds its
  // objects, so equal contents compare equal.
  std::ranges::sort(side.pdf_pages);
  std::ranges::sort(side.pdf_views, by_id<phase::PdfView, phase::PdfView>);
  std::ranges::sort(side.ink, by_id<phase::InkStroke, phase::InkStroke>);
  side.web_sync_passes = board.embedded().web_sync_passes;
  side.content_rect = board.model.content_rect(28, 32);
}

phase::Side record_side(ClassView& room, ClassView::Cx& cx) {
  phase::Side side;
  const cloud_scene::CloudScene& cloud = cx.read(room.live_document);
  side.applied_sequence = cloud.replica.applied_revision;
  side.listed = cloud.replica.listed_objects();
  read_board(cx.read(cx.read(room.classroom).board), side);
  read_courseware(cloud, side);
  side.unsettled = room.board_unsettled(cx);
  return side;
}

std::expected<std::string, std::string> cloud_scene_phase_difference(
    gui::App& app, gui::AnyWindowHandle window, const gui::Entity<ProductRoot>& root,
    const gui::Entity<ClassView>& teacher, const gui::Entity<ClassView>& student,
    const phase::Phase& phase) {
  return in_update<std::string>(app, window, [&](gui::Window& w, gui::App& a) {
    // Both rooms are drawn before either is read. The student comes last because the window has to
    // end on that room.
    for (const auto* room : {&teacher, &student}) {
      a.update(root, [&](ProductRoot& r, ProductRoot::Cx& cx) {
        r.classroom = *room;
        cx.notify();
      });
      w.draw(a);
    }
    const auto read = [&](const gui::Entity<ClassView>& room) {
      return a.update(room, [](ClassView& v, ClassView::Cx& cx) { return record_side(v, cx); });
    };
    const phase::Side t = read(teacher);
    const phase::Side s = read(student);
    return phase::phase_difference(t, s, phase);
  });
}

}  // namespace product::check
