/*
 * Drives a bare board through imports, ink, history, free reading and fitting as a step machine
 * that is called until return_and_fit returns true. A step that finds its work unfinished returns
 * false and leaves step_ alone, so it runs again; otherwise it checks what the step before
 * started, starts the next work and sets step_. The steps share ids_, filled in a fixed order: the
 * two PDFs, the stroke on the first PDF's page, then the stroke drawn in free reading.
 * start_scene_smoke writes the files first, and after the steps it waits for running renders
 * before it removes them.
 */
#include "desktop/scene/checks/scene_smoke.hpp"

#include <bit>
#include <cmath>
#include <ostream>
#include <utility>

#include <fmt/format.h>

#include "desktop/check_support/lines.hpp"
#include "desktop/check_support/waits.hpp"
#include "desktop/scene/check_probe.hpp"
#include "desktop/scene/checks/bare_board.hpp"

namespace scene::checks {

namespace {

using check_support::fail;
using check_support::require;
using check_support::require_equal;
using check_support::unwrap;
using namespace std::chrono_literals;

bool contains(const std::vector<Id>& ids, const Id& id) {
  return std::ranges::find(ids, id) != ids.end();
}

// The first ink object in drawing order that is attached to a parent and not yet known.
const SceneObject& new_attached_ink(const Board& b, const std::vector<Id>& known) {
  for (const SceneObject& o : b.model.doc.objects) {
    if (o.as<InkContent>() && o.attachment && !contains(known, o.id)) return o;
  }
  // Reached only when no object matched; the failure ends the process, so no reference is needed.
  fail("no new ink stroke attached to a page");
}

// Goes through the pen tool and the gesture instead of inserting an object, so that the board
// itself decides what the ink is attached to. The callers then check that attachment.
void stroke(Board& b, Vec2 from, Vec2 to, Board::Cx& cx) {
  b.model.set_tool(Tool::Pen);
  b.model.pointer_down(from.x, from.y);
  b.model.pointer_move(to.x, to.y);
  b.finish_gesture(cx);
}

// False both for an object that is gone and for one that is held but has no frame now, such as ink
// on a page turned away. To prove a delete, ask doc.get instead, as pages_and_history does.
bool shows(const Board& b, const Id& id) {
  const SceneObject* o = b.model.doc.get(id);
  return o && b.model.doc.frame(*o).has_value();
}

// Every frame's bits, so that a -0 or NaN change still counts.
struct FrameBits {
  std::vector<std::uint32_t> bits;
  friend bool operator==(const FrameBits&, const FrameBits&) = default;
  friend std::ostream& operator<<(std::ostream& out, const FrameBits& f) {
    out << "[";
    // A comma starts each new object: the value at index 4 follows ", ", those at 1 to 3 a blank.
    for (std::size_t i = 0; i < f.bits.size(); ++i)
      out << (i ? (i % 4 ? " " : ", ") : "") << std::bit_cast<float>(f.bits[i]);
    return out << "]";
  }
};

// Reads the stored frames, not doc.frame(), so objects hidden at the moment count too. Each object
// adds four values in document order, so an added, lost or reordered object normally shows as a
// difference as well.
FrameBits frame_bits(const Board& b) {
  FrameBits f;
  for (const SceneObject& o : b.model.doc.objects) {
    for (float v : {o.frame.position.x, o.frame.position.y, o.frame.size.x, o.frame.size.y})
      f.bits.push_back(std::bit_cast<std::uint32_t>(v));
  }
  return f;
}

}  // namespace

bool SceneSmoke::step(Board& b, Board::Cx& cx) {
  // The numbers are labels, not an order. The run goes 10, 11, 1 to 6, 20, 21, each step naming
  // the next. 21 has no case and reaches return_and_fit through the default, so a new step without
  // a case would land there too.
  switch (step_) {
    case 10:
      return import_missing(b, cx);
    case 11:
      return import_real(b, cx);
    case 1:
      return import_twice(b, cx);
    case 2:
      return pages_and_history(b, cx);
    case 3:
      return many_strokes(b, cx);
    case 4:
      return strokes_ready(b, cx);
    case 5:
      return first_line(b, cx);
    case 6:
      return picture_and_reading(b, cx);
    case 20:
      return draw_while_reading(b, cx);
    default:
      return return_and_fit(b, cx);
  }
}

// Ink first, then an import that cannot succeed.
bool SceneSmoke::import_missing(Board& b, Board::Cx& cx) {
  stroke(b, {10, 10}, {20, 20}, cx);
  b.pictures().insert_pdf(b, files_->missing(), Vec2{80, 50}, cx);
  step_ = 11;
  cx.notify();
  return false;
}

// The failed import keeps the ink.
bool SceneSmoke::import_real(Board& b, Board::Cx& cx) {
  // Still loading: the same step runs again on the next call. Counting objects earlier would prove
  // nothing about the import.
  if (b.pictures().cache().loading_file) return false;
  require(b.pictures().cache().pdfs.empty(),
          "assertion failed: a failed import left no PDF source");
  // The one object is the stroke that import_missing drew.
  require_equal(b.model.doc.objects.size(), std::size_t{1}, "the failed import kept the ink");
  b.pictures().insert_pdf(b, files_->pdf(), Vec2{80, 50}, cx);
  step_ = 1;
  cx.notify();
  return false;
}

// The same file twice, and ink bound to a page.
bool SceneSmoke::import_twice(Board& b, Board::Cx& cx) {
  if (b.pictures().cache().loading_file) return false;
  require_equal(b.model.doc.objects.size(), std::size_t{2}, "the imported PDF is on the board");
  // An import leaves its new object picked, which is how the check learns the id.
  ids_.push_back(unwrap(b.model.picked));
  b.scale_selection(0.5f, cx);
  b.pictures().insert_pdf(b, files_->pdf(), Vec2{450, 50}, cx);
  // Read back without waiting, as the file's source is already loaded. If the pick were still the
  // first PDF, the check that the ids differ would catch it.
  ids_.push_back(unwrap(b.model.picked));
  b.scale_selection(0.5f, cx);
  check_support::require_unequal(ids_[0], ids_[1], "two imports are two objects");
  require_equal(b.pictures().cache().pdfs.size(), std::size_t{1}, "same file should share source");
  // The 1 is a step forward, not a page number: here it leads to page 1, and the same call in
  // pages_and_history goes on from there and hides the stroke.
  b.reading().turn_pdf_page(b, ids_[0], 1, cx);
  stroke(b, {100, 80}, {200, 180}, cx);
  const SceneObject& ink = new_attached_ink(b, ids_);
  require_equal(ink.attachment->parent, ids_[0], "the stroke belongs to the first PDF");
  // A stroke without a page compares as the largest 64-bit number, so it fails here like a wrong
  // page.
  require_equal(ink.attachment->page.value_or(~0ULL), std::uint64_t{1},
                "the stroke belongs to the page shown");
  ids_.push_back(ink.id);
  step_ = 2;
  cx.notify();
  return false;
}

// Pages, history, delete, window records.
bool SceneSmoke::pages_and_history(Board& b, Board::Cx& cx) {
  // Holds the step until pages and ink have been painted and no page render is left. The checks
  // below read the model alone, so without this wait the step could pass on a board that had drawn
  // nothing.
  if (b.counts().pdf_page_paints < 4 || b.ink_cache().painted < 1 ||
      !b.pictures().cache().page_renders.empty())
    return false;
  require(shows(b, ids_[2]), "assertion failed: the stroke shows on its page");
  // commit_pending_erase below is given no id, so the PDF to delete has to be the picked object.
  b.model.picked = ids_[0];
  b.reading().turn_pdf_page(b, ids_[0], 1, cx);
  require(!shows(b, ids_[2]), "assertion failed: the stroke is hidden while another page shows");
  // False undoes, true redoes. The pair must not end in the hidden state checked just above: after
  // the redo the PDF shows the stroke's page again.
  b.undo_redo(false, cx);
  b.undo_redo(true, cx);
  require(shows(b, ids_[2]), "assertion failed: redo shows the stroke's page again");
  b.commit_pending_erase(cx);
  require(!b.model.doc.get(ids_[2]), "assertion failed: deleting the PDF deletes its strokes");
  require(b.model.doc.get(ids_[1]) != nullptr, "assertion failed: the other PDF stays");
  // One undo has to bring back the PDF together with its strokes; the later steps go on using
  // ids_[0].
  b.undo_redo(false, cx);
  require(b.model.doc.get(ids_[2]) != nullptr, "assertion failed: undo restores the strokes");
  const CallSource source{"test", "offline"};
  // Both windows name the same room and user and differ only in id, so closing the second shows
  // that windows are removed by id and not by participant.
  const Id first = b.open_window(source, std::nullopt, cx);
  const Id second = b.open_window(source, std::nullopt, cx);
  b.close_window(second, cx);
  const auto& windows = b.model.doc.windows;
  require(windows.size() == 1 && windows.front().id == first, "one picture removed, its twin kept");
  b.close_window(first, cx);
  require(!cx.app().read(media_).call.has_value(), "pictures must not create RTC sessions");
  step_ = 3;
  cx.notify();
  return false;
}

// A hundred strokes straight into the document.
bool SceneSmoke::many_strokes(Board& b, Board::Cx& cx) {
  // Runs from x = 4 to 4 + 2 · 79 = 162 and swings between y = 4 and 20, so the line stays inside
  // the 166 × 26 box given to each stroke below.
  std::vector<Vec2> wave;
  for (int k = 0; k < 80; ++k)
    wave.push_back({4.0f + 2.0f * static_cast<float>(k),
                    12.0f + 8.0f * std::sin(static_cast<float>(k) * 0.125f)});
  const PointList points = make_points(std::move(wave));
  // Five columns of twenty rows. Stroke 27 is column 1, row 7, at (220, 518); the last, 99, is at
  // (790, 686). Rows are 14 apart and boxes 26 high, so neighbours in a column overlap.
  for (int i = 0; i < 100; ++i) {
    b.model.doc.insert_object(InkContent{points, {166, 26}, 0x0080C6A0, 2}, "pressure ink",
                              make_rect(30.0f + 190.0f * static_cast<float>(i / 20),
                                        420.0f + 14.0f * static_cast<float>(i % 20), 166, 26),
                              std::nullopt);
  }
  // The strokes went past the board straight into the document, so it has to be told of the
  // change.
  b.objects_changed(cx);
  step_ = 4;
  return false;
}

// Wait for the strokes on screen to render.
bool SceneSmoke::strokes_ready(Board& b, Board::Cx&) {
  if (!b.pictures().cache().page_renders.empty()) return false;
  const float zoom = b.model.zoom;
  const Vec2 pan = b.model.pan;
  std::size_t shown = 0;
  for (const SceneObject& o : b.model.doc.objects) {
    if (!o.as<InkContent>()) continue;
    const auto r = b.model.doc.frame(o);
    if (!r) continue;
    // Board to view units: with zoom 0.5 and pan 10, a stroke at x = 30 and 166 wide covers 25 to
    // 108.
    const float x = r->position.x * zoom + pan.x, y = r->position.y * zoom + pan.y;
    if (x + r->size.x * zoom <= 0 || y + r->size.y * zoom <= 0 || x >= b.bounds.size.width ||
        y >= b.bounds.size.height)
      continue;
    // Asked only of strokes in view, so that one outside it cannot hold up the check.
    if (!scene::CheckProbe::ink_object_ready(b, o.id)) return false;
    ++shown;
  }
  // Earlier strokes count too when in view. A view too small to show a hundred strokes keeps the
  // check here until its time limit.
  if (shown < 100) return false;
  step_ = 5;
  return false;
}

// The first result line and the picture.
bool SceneSmoke::first_line(Board& b, Board::Cx& cx) {
  require(b.counts().draws > 4, "assertion failed: the board drew more than four frames");
  // The "true" fields are fixed text. They hold because a failed check in an earlier step would
  // have ended the process, so a new field needs a check of its own before this line.
  check_support::write_line(
      fmt::format("SCENE_SMOKE_OK objects={} pdf_paints={} ink_paints={} stable_ids=true "
                  "independent_pages=true delete_undo=true no_implicit_rtc=true",
                  b.model.doc.objects.size(), b.counts().pdf_page_paints, b.ink_cache().painted));
  b.pictures().insert_picture(b, files_->picture(), cx);
  step_ = 6;
  cx.notify();
  return false;
}

// Picture import, then free reading.
bool SceneSmoke::picture_and_reading(Board& b, Board::Cx& cx) {
  if (b.pictures().cache().loading_file) return false;
  require_equal(b.pictures().cache().images.size(), std::size_t{1}, "one decoded picture");
  require(std::ranges::any_of(b.model.doc.objects,
                              [](const SceneObject& o) { return o.as<ImageContent>(); }),
          "assertion failed: the picture is on the board");
  check_support::write_line("SCENE_IMPORT_OK unicode_pdf=true retry_preserves_ink=true png=true");
  b.model.picked = ids_[0];
  // Raised above the other objects, so that the pen in draw_while_reading meets this PDF and
  // nothing lying over it.
  b.model.doc.raise_object(ids_[0]);
  b.model.doc.set_pdf_page(ids_[0], 0);
  const Rect before = unwrap(b.model.doc.get(ids_[0]))->frame;
  // A little over half the frame's height: -110 for a frame 200 high. The next step needs a second
  // page in view.
  b.reading().scroll_pdf(b, ids_[0], 0, -0.55f * before.size.y, std::nullopt, cx);
  const SceneObject* after = unwrap(b.model.doc.get(ids_[0]));
  require(after->frame == before, "scroll changed board placement");
  const auto* pdf = after->as<PdfContent>();
  // Free reading keeps its place apart from the document: the page stored in the object is still
  // the 0 set above.
  require(pdf && pdf->page == 0, "free reading changed classroom page");
  step_ = 20;
  cx.notify();
  return false;
}

// Draw in free reading.
bool SceneSmoke::draw_while_reading(Board& b, Board::Cx& cx) {
  const SceneObject* object = unwrap(b.model.doc.get(ids_[0]));
  const auto pages = b.model.doc.pdf_pages_on_board(*object);
  require(pages.size() >= 2, "continuous scroll did not expose adjacent page");
  const auto* pdf = unwrap(object->as<PdfContent>());
  // Waits for the image of each page the scroll brought into view, not just the classroom page's.
  for (const PdfPageRect& page : pages) {
    if (!b.pictures().cache().page_images.contains(PageKey{pdf->document, page.page})) return false;
  }
  if (!b.pictures().cache().page_renders.empty()) return false;
  const PdfPageRect& last = pages.back();
  const Rect& f = object->frame;
  // A page in continuous reading can reach past the PDF's frame, so the pen aims at the middle of
  // the part they share. With a page from y = 300 to 500 and a frame from 100 to 340, that is 320;
  // the page's own middle, 400, would miss the PDF.
  const float left = std::max(last.rect.position.x, f.position.x);
  const float top = std::max(last.rect.position.y, f.position.y);
  const float right = std::min(last.rect.right(), f.right());
  const float bottom = std::min(last.rect.bottom(), f.bottom());
  require(left < right && top < bottom, "assertion failed: the last page shows inside the PDF");
  const Vec2 c{(left + right) / 2, (top + bottom) / 2};
  stroke(b, c, {c.x + 12, c.y + 8}, cx);
  // ids_ already holds the stroke from import_twice, which is attached as well and would otherwise
  // be found first.
  const SceneObject& ink = new_attached_ink(b, ids_);
  require_equal(ink.attachment->page.value_or(~0ULL), last.page,
                "the stroke belongs to the page under the pen");
  ids_.push_back(ink.id);
  const auto r = b.model.doc.frame(ink);
  require(
      r && r->position.x <= c.x && c.x <= r->right() && r->position.y <= c.y && c.y <= r->bottom(),
      "assertion failed: the stroke shows where it was drawn");
  step_ = 21;
  cx.notify();
  return false;
}

// Return to the classroom page and fit.
bool SceneSmoke::return_and_fit(Board& b, Board::Cx& cx) {
  // The size is tested first because back() on an empty list is undefined; the require then tells
  // a lost stroke from one whose render data is still awaited.
  if (ids_.size() < 4 || !scene::CheckProbe::ink_object_ready(b, ids_.back())) {
    require(ids_.size() >= 4, "the check lost a stroke it drew");
    return false;
  }
  b.model.picked = ids_[0];
  b.reading().return_to_class_page(b, cx);
  // This stroke belongs to a page after the classroom page, so it has to vanish once the PDF shows
  // page 0 again.
  require(!shows(b, ids_[3]), "detached-page ink leaked onto followed page");
  require(!b.reading().pdf_reading(b),
          "assertion failed: the PDF follows its classroom page again");
  // Fitting may change zoom and pan only; the object frames must match bit for bit.
  const auto before = frame_bits(b);
  b.fit_content(cx);
  require_equal(frame_bits(b), before, "fit changed shared object placement");
  require(
      std::isfinite(b.model.zoom) && std::isfinite(b.model.pan.x) && std::isfinite(b.model.pan.y),
      "assertion failed: the fitted view is finite");
  check_support::write_line("FIT_CONTENT_OK local_view_only=true");
  check_support::write_line(
      "PDF_READING_UI_OK continuous_pages=true placement_unchanged=true "
      "classroom_page_unchanged=true ink_page_bound=true reset_follow=true");
  return true;
}

gui::AnyView start_scene_smoke(gui::Window& window, gui::App& app, check_support::Ending end) {
  const auto [media, board] = checks::new_bare_board(app);
  check_support::start_check(
      app, std::move(end),
      [&app, handle = window.handle(), board,
       media](check_support::Waits& waits) -> gui::Task<void> {
        auto files = SceneFixtures::write();
        if (!files) fail(files.error());
        // The machine keeps a pointer to the files, so `files` is declared before it and outlives
        // it.
        SceneSmoke smoke(*files, media);
        co_await check_support::run_steps(
            app, handle, waits,
            {kSceneSmokeLimit, 50ms,
             [&] { return fmt::format("scene smoke timeout at {}", smoke.step_number()); }},
            check_support::entity_step(board,
                                       [&](Board& b, Board::Cx& cx) { return smoke.step(b, cx); }));
        // Page and ink-tile renders still running would end with the program, their pictures
        // unfreed.
        co_await check_support::run_steps(
            app, handle, waits,
            {kSceneSmokeLimit, 50ms,
             [&] { return fmt::format("scene smoke timeout at {}", smoke.step_number()); }},
            check_support::entity_step(board, [](Board& b, Board::Cx&) {
              return b.pictures().cache().page_renders.empty() &&
                     b.pictures().cache().scales_in_flight == 0 && b.ink_cache().pending.empty();
            }));
        // Removed here because a failed delete can still be reported; the destructor would drop
        // the error.
        if (auto removed = files->remove(); !removed) fail(removed.error());
      });
  return gui::AnyView(board);
}

}  // namespace scene::checks
