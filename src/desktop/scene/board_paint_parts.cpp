// The painter's smaller parts: the selection as the paint pass draws it (the marks of the picked
// text or ink object after the object, the selection box and frames after everything), the video
// and web objects' placeholders and letterbox bars, and the live texts of others.
#include <algorithm>
#include <cmath>

#include "desktop/scene/board.hpp"
#include "desktop/scene/visible_rects.hpp"

namespace scene {

namespace {

// These helpers turn board rectangles into window quads, images and labels. Selection rectangles
// go through board.to_window first and get their paddings, borders and handle sizes afterwards, so
// those keep one window size at every zoom. Videos and web pages come with their window rectangle
// already worked out: paint_media takes both, hands web objects to paint_web, and falls back to a
// label when there is no picture.
const gui::Color kMark = gui::rgb(0x87B8DD);
const gui::Color kHandleFill = gui::rgb(0xF4F8FC);
const gui::Color kHandleBorder = gui::rgb(0x4D7396);

}  // namespace

// Marks the one picked object, and only when it holds text or ink. The outline shows under any
// tool, while the eight handles need the Select tool and an unlocked object.
void BoardPainter::paint_selection_marks(const Board& board, const VisibleObject& v,
                                         gui::Window& window) {
  const SceneModel& model = board.model;
  const SceneObject& o = *v.object;
  if (!model.picked || !(*model.picked == o.id)) return;
  if (!o.as<TextContent>() && !o.as<InkContent>()) return;
  if (board.texts().editing(o.id)) return;  // the editor frames its own text
  window.paint_quad(board.to_window(v.bounds), gui::Fill(), gui::Edges<float>::all(2), kMark,
                    gui::BorderStyle::Solid, {});
  if (model.tool != Tool::Select || board.is_locked(o.id)) return;
  // Fractions of width and height, clockwise from the top-left corner: corners and edge midpoints,
  // without the centre. With bounds at x 100 and width 200, 0.5 gives x 200.
  static constexpr float kFactors[8][2] = {{0, 0}, {0.5f, 0}, {1, 0}, {1, 0.5f},
                                           {1, 1}, {0.5f, 1}, {0, 1}, {0, 0.5f}};
  for (const auto& f : kFactors) {
    // A rectangle of no size carries a single board point through to_window.
    const gui::Bounds at =
        board.to_window(make_rect(v.bounds.position.x + v.bounds.size.x * f[0],
                                  v.bounds.position.y + v.bounds.size.y * f[1], 0, 0));
    // The square is centred on its point: a point at x 300 gets a handle from 296 to 304.
    window.paint_quad({{at.origin.x - 4, at.origin.y - 4}, {8, 8}}, gui::Fill(kHandleFill),
                      gui::Edges<float>::all(1), kHandleBorder, gui::BorderStyle::Solid,
                      gui::Corners<float>::all(2));
  }
}

void BoardPainter::paint_selection(const Board& board, gui::Window& window) {
  const SceneModel& model = board.model;
  if (const auto* box = std::get_if<gesture::SelectBox>(&model.gesture)) {
    // The drag may run in any direction, so the smaller coordinates make the corner and the
    // distances the size: from (300, 200) to (100, 260) gives corner (100, 200) and size 200 by
    // 60.
    const Rect r = make_rect(
        std::min(box->start.x, box->current.x), std::min(box->start.y, box->current.y),
        std::fabs(box->current.x - box->start.x), std::fabs(box->current.y - box->start.y));
    window.paint_quad(board.to_window(r), gui::Fill(gui::rgba(0x87B8DD26)),
                      gui::Edges<float>::all(1), kMark, gui::BorderStyle::Dashed,
                      gui::Corners<float>::all(2));
  }
  const auto all = model.selection_bounds();
  if (!all) return;
  for (const Id& id : model.selection) {
    const SceneObject* o = model.doc.get(id);
    // A selected id without an object in the document is passed over; the others keep their
    // frames.
    if (!o) continue;
    if (auto r = model.doc.frame(*o)) {
      window.paint_quad(board.to_window(*r), gui::Fill(), gui::Edges<float>::all(1),
                        gui::rgba(0x87B8DD80), gui::BorderStyle::Solid,
                        gui::Corners<float>::all(2));
    }
  }
  const gui::Bounds s = board.to_window(*all);
  // Grown by 4 on each side, hence 8 on the size, so the dashed box keeps off the frames inside
  // it.
  window.paint_quad({{s.origin.x - 4, s.origin.y - 4}, {s.size.width + 8, s.size.height + 8}},
                    gui::Fill(), gui::Edges<float>::all(1.5f), kMark, gui::BorderStyle::Dashed,
                    gui::Corners<float>::all(3));
}

void BoardPainter::paint_media(const Board& board, const SceneObject& object, gui::Bounds at,
                               gui::Window& window) {
  if (object.as<WebContent>()) return paint_web(board, object, at, window);
  const embedded::Media& media = board.embedded();
  // The dark ground goes first: it shows wherever the fitted picture leaves room, and lies behind
  // the label.
  window.paint_quad(at, gui::Fill(gui::rgb(0x24282D)), {}, {}, gui::BorderStyle::Solid, {});
  const gui::Point label{at.origin.x + 12, at.origin.y + 24};
  auto it = media.videos.find(object.id);
  if (it == media.videos.end()) return paint_label(window, label, "视频不可用");
  const VideoPlayer& entry = it->second;
  if (entry.image) {
    ++counts_.movie_paints;
    window.paint_image(fit_image(at, static_cast<float>(entry.image->width()),
                                 static_cast<float>(entry.image->height())),
                       entry.image, {});
    return;
  }
  paint_label(window, label, entry.state.error.empty() ? "正在读取视频…" : entry.state.error);
}

void BoardPainter::paint_web(const Board& board, const SceneObject& object, gui::Bounds at,
                             gui::Window& window) const {
  const embedded::Media& media = board.embedded();
  auto it = media.page_hosts.find(object.id);
  // A courseware page must also be visible to get here; otherwise the snapshot or label below
  // stands in for it.
  if (it != media.page_hosts.end() && it->second.status.shown &&
      (!it->second.courseware() || it->second.visible)) {
    // The page window shows the page itself; only the letterbox bars are the board's.
    const std::uint32_t height = it->second.design_height;
    const float d = static_cast<float>(height == 0 ? kDefaultPageHeight : height);
    const float by_height = at.size.height / d;
    const float w = at.size.width / static_cast<float>(kPagePixelWidth);
    // The smaller scale fits the whole page. In a rectangle kPagePixelWidth wide and twice d high,
    // s is min(1, 2) = 1, which leaves bars of d / 2 above and below.
    float s = std::isnan(by_height) ? w : std::min(w, by_height);
    // Written as a negation so that a NaN scale, which fails the comparison, becomes zero just as
    // a negative one does.
    if (!(s > 0)) s = 0;
    const gui::Bounds page{{at.origin.x + (at.size.width - kPagePixelWidth * s) / 2,
                            at.origin.y + (at.size.height - d * s) / 2},
                           {kPagePixelWidth * s, d * s}};
    for (const gui::Bounds& bar : visible_rects(at, {page}))
      window.paint_quad(bar, gui::Fill(gui::rgb(0x24282D)), {}, {}, gui::BorderStyle::Solid, {});
    // Hidden by the page window but where ink and text are cut out of it: their edges blend
    // into the page's last picture there, not into whatever lay under the window.
    if (it->second.snapshot) window.paint_image(page, it->second.snapshot, {});
    return;
  }
  window.paint_quad(at, gui::Fill(gui::white()), {}, {}, gui::BorderStyle::Solid, {});
  const gui::Point label{at.origin.x + 12, at.origin.y + 24};
  if (it == media.page_hosts.end()) return paint_label(window, label, kTooManyPages);
  const WebPageHost& host = it->second;
  // A snapshot wins over an error text: the error is shown only while there is no picture.
  if (host.snapshot) {
    window.paint_image(fit_image(at, static_cast<float>(host.snapshot->width()),
                                 static_cast<float>(host.snapshot->height())),
                       host.snapshot, {});
    return;
  }
  paint_label(window, label, host.status.error.empty() ? "正在打开网页…" : host.status.error);
}

void BoardPainter::paint_live_text(Board& board, const LiveTextPreview& entry, gui::Window& window,
                                   Cx& cx) {
  const auto at = board.model.doc.frame(entry.object);
  if (!at) return;
  // Painted before the frame, because the height it returns, not the object's own, decides how
  // tall the frame is.
  const float height = TextWriting::paint(board, entry.object, at->position.x, at->position.y,
                                          at->size.x, entry.composing, window, cx);
  const gui::Bounds box = board.to_window(*at);
  const gui::Bounds frame{{box.origin.x - 4, box.origin.y - 4}, {box.size.width + 8, height + 8}};
  window.paint_quad(frame, gui::Fill(), gui::Edges<float>::all(1), gui::rgb(0x92B9DF),
                    gui::BorderStyle::Solid, gui::Corners<float>::all(3));
  paint_label(window, {frame.origin.x, frame.origin.y - 16}, entry.author + "正在输入…");
  ++counts_.live_paints;
}

}  // namespace scene
