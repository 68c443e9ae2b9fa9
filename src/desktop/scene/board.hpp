#pragma once
// The board view: one board on screen over its board model. It owns the model, its painter, its
// embedded media, the locks that the shared classroom imposes and the notice line, turns keys and
// pointer presses into model operations, and runs one frame step at every paint. Everything here
// runs on the UI thread; long work goes to the background executor and comes back as updates.
//
// The header of the board's API (its media part's operations in embedded_media.hpp, what the
// self-checks read in check_probe.hpp): the classroom and the shared board view include it.
#include <cstdint>
#include <deque>
#include <expected>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <variant>
#include <vector>

#include "core/scene/model.hpp"
#include "core/scene/page_index.hpp"
#include "desktop/gui/gui.hpp"
#include "desktop/pdf/pdf.hpp"
#include "desktop/scene/board_media.hpp"
#include "desktop/scene/board_painter.hpp"
#include "desktop/scene/cursors.hpp"
#include "desktop/scene/embedded/embedded.hpp"
#include "desktop/scene/embedded_media.hpp"
#include "desktop/scene/ink_tiles/ink_cache.hpp"
#include "desktop/scene/input/input.hpp"
#include "desktop/scene/input/undo_acts.hpp"
#include "desktop/scene/live/previews.hpp"
#include "desktop/scene/live_work.hpp"
#include "desktop/scene/loaders.hpp"
#include "desktop/scene/locks/locks.hpp"
#include "desktop/scene/pages/pages.hpp"
#include "desktop/scene/pdf_reading.hpp"
#include "desktop/scene/pictures.hpp"
#include "desktop/scene/text_writing.hpp"
#include "desktop/scene/visible_layout.hpp"
#include "desktop/scene/web/holes.hpp"

namespace scene {

// --- events the board emits
struct ObjectsChanged {};
struct LayoutUndoRequested {
  bool redo = false;
};
struct InkUndoRequested {
  bool redo = false;
};
// A PDF object's reading position as this participant moved it.
struct PdfViewChanged {
  Id object;
  PdfView view;
};
struct BoardResized {};

using pages::DisplayRaster;
using pages::kPageCacheBytes;
using pages::kPageRendersInFlight;
using pages::kPictureCacheBytes;
using pages::PageImage;
using pages::PageKey;
using pages::PageKeyHash;
using pages::PdfDocument;

using live::LiveEraser;
using live::LiveStrokePreview;
using live::LiveTextPreview;
using live::RemotePointer;

// A wheel turn over the board, window pixels (lines already counted as 20 px when `lines`).
struct WheelInput {
  gui::Point position;
  gui::Point delta;
  bool lines = false;
  gui::Modifiers modifiers;
};

// A key as the board matches it.
struct KeyInput {
  std::string key;
  gui::Modifiers modifiers;
};

// The call participant a call window shows.
struct CallSource {
  std::string room;
  std::string user;
};

class Board {
 public:
  using Cx = gui::Context<Board>;

  explicit Board(Cx& cx);
  Board(Board&&) noexcept = default;
  Board& operator=(Board&&) noexcept = default;

  // The view: one element "object-board" with the board canvas.
  gui::AnyElement render(gui::Window& window, Cx& cx);

  // --- the change hub and lookups
  void objects_changed(Cx& cx);
  bool is_locked(const Id& id) const;
  // Natural width ÷ height of an object's content, clamped to [0.1, 10].
  std::optional<float> content_aspect(const Id& id) const;
  void set_notice(std::string text, Cx& cx);

  // --- input, tools and gestures
  void on_key_down(const KeyInput& key, Cx& cx);
  // x, y: logical pixels relative to the board element; hit: the object under the press.
  void pointer_down(float x, float y, std::optional<Id> hit, Cx& cx);
  void pointer_move(float x, float y, bool left_held, Cx& cx);
  void pointer_up(float x, float y, Cx& cx);
  void erase_at(float x, float y);
  void finish_gesture(Cx& cx);
  Id insert_object(Content content, std::string label, float width, float height,
                   std::optional<Vec2> position, Cx& cx);
  bool raise(const Id& id);
  void delete_object(const Id& id, Cx& cx);
  void delete_selection(Cx& cx);
  void undo_redo(bool redo, Cx& cx);
  // The shared history's answer to the undo or redo request just emitted.
  void history_answered(bool redo, input::StepAnswer answer) { acts_.answered(redo, answer); }
  // Drops work that is not to be kept: the history keeps only the entries `keep` accepts, the
  // objects of `ids` leave the list (the others keep their order) and the selection lets go of
  // them. Records no history of its own.
  void discard_objects(const std::function<bool(const SceneEdit&)>& keep, const IdSet& ids, Cx& cx);
  // window_point: window pixels.
  void press_handle(const Id& id, gui::Point window_point, Grip grip, Cx& cx);

  // With eraser deletions pending, commits them as one history step; else deletes the selected
  // object with what is attached to it.
  void commit_pending_erase(Cx& cx);
  // Scales the selected object's longer side by the factor (one history step); nothing for a
  // protected one. Commits the gesture in progress either way.
  void scale_selection(float factor, Cx& cx);

  // --- call windows over the board (board_view.cpp): framed in thousandths of the view,
  // kept apart from the history
  Id open_window(const CallSource& source, std::optional<Vec2> at, Cx& cx);
  void close_window(const Id& id, Cx& cx);

  // --- writing texts: the board's text part (text_writing.hpp) holds the open editor
  // The left press on the board element: to the text editor, a refusal or the gestures.
  void on_board_press(const gui::MouseDownEvent& e, gui::Window& window, Cx& cx);
  // The classroom's text grants; an editor they withdraw closes unsaved.
  void set_text_edit_grants(bool granted, IdSet editable, IdSet shared, Cx& cx);
  // Whether ink may be written and which shared strokes may still be changed; whatever now
  // touches a withdrawn stroke is abandoned or put back (board_shared.cpp).
  void set_ink_edit_grants(bool writable, IdSet editable, Cx& cx);
  TextWriting& texts() { return texts_; }
  const TextWriting& texts() const { return texts_; }

  // --- view geometry and paging
  void page_step(std::int64_t delta, Cx& cx);
  void fit_content(Cx& cx);
  void on_wheel(const WheelInput& wheel, Cx& cx);
  // (current page, page count)
  std::optional<std::pair<std::uint64_t, std::uint64_t>> pdf_page_info(const Id& id) const;
  // Whether this participant may operate the board: its tools, pasting. The classroom window
  // sets it from each room state it takes over.
  void set_editable(bool editable, Cx& cx);
  bool editable() const { return input_.tools; }
  // Whether PDFs may be paged and scrolled here; the shared board view sets it.
  void set_pdf_paging(bool on, Cx& cx);
  // Whether shared courseware and shared videos may be operated here; the shared board view
  // sets it from the class's rights.
  void set_courseware_operation(bool on, Cx& cx);

  // --- a fixed frame, and reading views moved apart from the class
  // The board shows `frame` (board units) and offers no panning, fitting, zooming or paging.
  void set_fixed_frame(std::optional<Viewport> frame, Cx& cx);
  const std::optional<Viewport>& fixed_frame() const { return model.followed; }
  // The PDF reading views this participant moved apart (pdf_reading.hpp).
  PdfReading& reading() { return reading_; }
  const PdfReading& reading() const { return reading_; }

  // --- hiding objects
  void set_hidden(std::vector<Id> hidden, Cx& cx);
  void set_object_hidden(const Id& id, bool hide, Cx& cx);

  // --- the frame step (board_frame.cpp): the frame's model changes, then the painter's pass
  // bounds: the board canvas in window pixels.
  void paint_frame(gui::Bounds bounds, gui::Window& window, Cx& cx);
  std::vector<VisibleObject> visible_objects() const;
  // A board rectangle in window pixels as the view shows it.
  gui::Bounds to_window(const Rect& board_rect) const;

  // --- the embedded media: web pages, courseware pages, videos and their shared sources
  EmbeddedMedia& media() { return media_; }
  const EmbeddedMedia& media() const { return media_; }

  // --- shared records onto the board (board_shared.cpp)
  void apply_shared_objects(const std::vector<SharedRecord>& records, bool may_edit,
                            const SharedNames& names, Cx& cx);
  void apply_shared_ink(const std::vector<SceneObject>& objects, const IdSet& known, Cx& cx);
  void follow_shared_pdf_pages(const std::unordered_map<Id, std::uint64_t, IdHash>& pages, Cx& cx);

  // --- embedded media state
  // The page windows, video players and shared web content (read-only here; the board's
  // operations change them).
  const embedded::Media& embedded() const { return media_.state(); }
  std::vector<Id> minimized;
  std::shared_ptr<std::vector<gui::Bounds>> overlay_rects =
      std::make_shared<std::vector<gui::Bounds>>();
  // The controls the last frame drew over the board (its overlay list as that frame's paint
  // used it, before the list was emptied for the next frame).
  std::vector<gui::Bounds> floating_controls;

  // --- model and editing
  SceneModel model;
  // The document's objects by page and kind, brought in step whenever it is read: a cache of
  // `model.doc`, hence mutable.
  const PageIndex& object_index() const;
  // Tools shown, pointer.
  const input::ToolState& input() const { return input_; }
  gui::FocusHandle focus;
  float left_inset = 0;
  // The width at the right edge that the classroom's tool column covers while it is shown: the
  // teacher's automatically placed call pictures keep clear of it.
  float right_inset = 0;
  bool import_restricted = false;  // only videos and web links may be sent from this computer
  gui::Bounds bounds;

  // --- locks of the shared classroom (the shared board view fills them)
  const locks::Locks& locks() const { return locks_; }

  // --- pictures and PDFs: inserts, documents, page images, scaled rasters (pictures.hpp)
  Pictures& pictures() { return pictures_; }
  const Pictures& pictures() const { return pictures_; }

  // --- the ink caches and their counts; the board's own paint pass fills them
  ink_tiles::InkCache& ink_cache() { return painter_.ink(); }
  const ink_tiles::InkCache& ink_cache() const { return painter_.ink(); }
  // What the painter drew and keeps (read-only: only the frame step runs it).
  const BoardPainter& painter() const { return painter_; }

  // --- other participants: live erasers, pointer marks, strokes and texts in progress
  const live::Previews& previews() const { return live_.state(); }
  LiveWork& live() { return live_; }
  const LiveWork& live() const { return live_; }
  // The board canvas's paint: frame step, cursor overlay and pointer tracking.
  void paint_canvas(gui::Bounds bounds, bool hovered, gui::Window& window, Cx& cx);
  // The system cursor over the board for the window's mouse position; none: the default arrow.
  std::optional<gui::Cursor> cursor_style(gui::Point mouse) const;

  // --- notice
  std::string notice;
  std::optional<gui::TimePoint> notice_time;

  // --- what the paint pass counts, for tests and benchmarks
  const BoardCounts& counts() const { return painter_.counts(); }

 private:
  friend struct BoardProbe;  // tests set the parts' state directly
  friend struct CheckProbe;  // the live pen check's pointer
  mutable PageIndex page_index_;
  input::ToolState input_;
  input::UndoActs acts_;
  locks::Locks locks_;
  Pictures pictures_;
  PdfReading reading_;
  EmbeddedMedia media_;
  TextWriting texts_;
  LiveWork live_;
  BoardPainter painter_;
  void local_undo(bool redo, Cx& cx);
  // The shared act the gesture about to finish makes, if any (a class's board only).
  std::optional<input::Act> shared_act_of_gesture() const;
  void choose_tool(Tool tool);
};

// Helpers the Parts above name, exposed for the classroom and for tests.
namespace board_geometry {
// The cascade place of the next object without a position, board units.
Vec2 cascade_position(const SceneModel& model, float left_inset);
}  // namespace board_geometry

}  // namespace scene
