/*
 * Draws with the pen across the live courseware page, then pulls the deck's right edge inwards,
 * and with a picture folder also captures a reward and the device check in the student's room.
 * Each part sends input or changes a view, then looks again every 50 ms until the state fits or
 * the tries run out. Ink is judged by board counts and by pixels, the narrowing by widths on both
 * sides and by see-through pixels. The parts share one run object, which copies the room pair but
 * only refers to app and waits, so these must outlive it.
 */
#include "desktop/product/check/deck_ink_check.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <system_error>

#include <unistd.h>
#include <QColor>
#include <QImage>

#include "core/base/json.hpp"
#include "desktop/check_support/failure.hpp"
#include "desktop/check_support/fault_points.hpp"
#include "desktop/check_support/lines.hpp"
#include "desktop/classroom_check/screenshot.hpp"
#include "desktop/cloud_scene/cloud_scene.hpp"
#include "desktop/native/capture.hpp"
#include "desktop/native/window_steps.hpp"
#include "desktop/product/check/board_scene_shots.hpp"
#include "desktop/product/check/deck_steps.hpp"
#include "desktop/product/check/home_menu_checks.hpp"
#include "desktop/product/check/in_window.hpp"
#include "desktop/product/check/shot_reporters.hpp"
#include "desktop/product/check/student_room_steps.hpp"
#include "desktop/scene/board.hpp"
#include "desktop/scene/web/probes.hpp"
#include "desktop/scene/web/see_through.hpp"

namespace product::check {

namespace {

using namespace std::chrono_literals;
using check_support::fail;

// Looks 50 ms apart: about 2 seconds for the ink, 5 for the narrowing and 10 for the reward.
constexpr int kInkTries = 40;
constexpr int kNarrowTries = 100;
constexpr int kRewardTries = 200;
constexpr int kStudentRedraws = 30;
constexpr int kRewardRedraws = 6;
constexpr int kDeviceRedraws = 20;
constexpr std::uint8_t kSelectTool = 3;

struct Done {};

using check_support::ok;

using check_support::write_result;

// Six digits with leading zeros: 0x00ff80 gives #00ff80.
std::string colour_text(std::optional<std::uint32_t> rgb) {
  return rgb ? fmt::format("#{:06x}", *rgb) : std::string("none");
}

std::string point_text(gui::Point p) {
  return fmt::format("({}, {})", p.x, p.y);
}

std::string deck_state(const gui::App& app, const gui::Entity<ClassView>& room) {
  // Only the first control's state is taken; with no controls the text is "null", so before and
  // after can still be compared.
  const auto& controls = app.read(app.read(room).live_document).courseware.controls;
  if (controls.empty()) return "null";
  return base::json::dump(base::json::member_or_null(controls.begin()->second.record, "state"));
}

struct InkSeen {
  DeckInk ink;
  std::optional<std::uint32_t> pixel;   // our frame's
  std::optional<std::uint32_t> screen;  // the display server's; none off it
  bool shows(std::uint32_t pen) const {
    // A missing screen colour passes, a missing frame colour does not; where both exist, both must
    // match.
    return shows_pen_colour(pixel, pen) && (!screen || shows_pen_colour(screen, pen));
  }
};

std::uint32_t packed(QColor c) {
  // Red goes in the high byte: 0x12, 0x34 and 0x56 pack to 0x123456, the same layout as the pen
  // colour. Alpha is dropped.
  return (static_cast<std::uint32_t>(c.red()) << 16) |
         (static_cast<std::uint32_t>(c.green()) << 8) | static_cast<std::uint32_t>(c.blue());
}

// The page window is a window of its own on the screen: the stroke must show there too, where
// our frame alone cannot tell whether the page covers it.
std::optional<std::uint32_t> screen_pixel(gui::Window& window, gui::Point at) {
  // The process id keeps two checks running at once from overwriting each other's picture.
  const auto path = std::filesystem::temp_directory_path() /
                    fmt::format("pelu-deck-ink-{}.png", static_cast<long>(::getpid()));
  if (!classroom_check::save_screen_area(window, path.string())) return std::nullopt;
  const QImage image(QString::fromStdString(path.string()));
  std::error_code ignored;
  // The image has been read by now, so the file goes before the returns below; a failed removal is
  // ignored.
  std::filesystem::remove(path, ignored);
  const float width = window.viewport_size().width;
  if (image.isNull() || width <= 0) return std::nullopt;
  // From window points to picture pixels: a picture 2000 pixels wide of a window 1000 wide gives
  // 2, so the point (300, 200) reads pixel (600, 400).
  const float scale = static_cast<float>(image.width()) / width;
  const QPoint pixel(static_cast<int>(at.x * scale), static_cast<int>(at.y * scale));
  if (!image.rect().contains(pixel)) return std::nullopt;
  return packed(image.pixelColor(pixel));
}

// The window's pixels that let the desktop through. A test build may be told to leave a stripe
// clear where the deck's right edge was before it narrowed.
std::optional<std::uint64_t> see_through_pixels(gui::Window& window, gui::Point old_edge) {
  auto capture = native::capture_window_image(window);
  if (!capture) return std::nullopt;
  if (PELU_FAULT("narrowed-deck-see-through")) {
    QImage& image = capture->image;
    // With a scale of 2 and an old edge at (500, 300) the stripe is column 992, rows 600 to 639;
    // the bounds keep it inside the image.
    const int x = static_cast<int>((old_edge.x - 4) * capture->scale);
    const int top = static_cast<int>(old_edge.y * capture->scale);
    for (int y = std::max(top, 0); y < std::min(image.height(), top + 40); ++y)
      if (x >= 0 && x < image.width()) image.setPixelColor(x, y, QColor(0, 0, 0, 0));
  }
  return scene::web::see_through_pixel_count(*capture);
}

struct Run {
  gui::App& app;
  gui::AnyWindowHandle window;
  gui::Entity<ProductRoot> root;
  check_support::Waits& waits;
  RoomPair pair;
  std::optional<std::string> shot_dir;

  InkSeen ink_seen(gui::Point middle, std::uint32_t pen) {
    return ok(in_update<InkSeen>(app, window, [&](gui::Window& w, gui::App& a) {
      // Drawn first, so the pixel read below matches the board counted here.
      check_support::force_frame(w, a);
      const scene::Board& board = a.read(a.read(a.read(pair.teacher).classroom).board);
      InkSeen seen;
      seen.ink.strokes = static_cast<std::uint64_t>(std::ranges::count_if(
          board.model.doc.objects,
          [](const scene::SceneObject& o) { return o.as<scene::InkContent>() != nullptr; }));
      seen.ink.pointer_reports = board.embedded().courseware_pointer_reports;
      seen.ink.deck_state = deck_state(a, pair.teacher);
      if (const auto rgb = scene::web::window_pixel(w, middle.x, middle.y))
        seen.pixel = (std::uint32_t{rgb->r} << 16) | (std::uint32_t{rgb->g} << 8) | rgb->b;
      // The screen is read back through a picture file: only once our frame shows the stroke.
      if (shows_pen_colour(seen.pixel, pen)) seen.screen = screen_pixel(w, middle);
      return seen;
    }));
  }

  gui::Task<void> ink() {
    const DeckPenDrag pen = ok(prepare_deck_pen_drag(app, window, root, pair.teacher));
    // The state to compare with, complete before the drag: ink count and pointer reports from the
    // preparation, the page's state read now.
    const DeckInk before{pen.ink_count, pen.pointer_reports,
                         ok(in_update<std::string>(app, window, [&](gui::Window&, gui::App& a) {
                           return deck_state(a, pair.teacher);
                         }))};
    ok(native::step_drag(app, window, pen.start, pen.end));
    // Takes the start's height: a drag from (100, 50) to (300, 50) is looked at in (200, 50). The
    // point lies on the stroke only if the drag runs level.
    const gui::Point middle{(pen.start.x + pen.end.x) * 0.5f, pen.start.y};
    InkSeen seen;
    // Running out of tries is no failure here; the last look is kept and the checks below say what
    // was wrong.
    for (int i = 0; i < kInkTries; ++i) {
      co_await waits.pause(50ms);
      seen = ink_seen(middle, pen.pen_colour);
      if (drew_one_stroke(before, seen.ink) && seen.shows(pen.pen_colour)) break;
    }
    // Comes before the checks, so a failed comparison still leaves its picture.
    shot("pptx-teacher-ink");
    DeckInk wanted = before;
    ++wanted.strokes;
    check_support::require_equal(seen.ink, wanted,
                                 "a pen drag over the deck draws one stroke and leaves the page "
                                 "alone");
    // The message names the colour that did not match: the screen's when our frame already showed
    // the pen, otherwise the frame's.
    if (!seen.shows(pen.pen_colour))
      fail(fmt::format("the stroke from {} to {} shows above the live page: saw {}, want {}",
                       point_text(pen.start), point_text(pen.end),
                       shows_pen_colour(seen.pixel, pen.pen_colour) ? colour_text(seen.screen)
                                                                    : colour_text(seen.pixel),
                       colour_text(pen.pen_colour)));
    write_result(kCoursewareInkLine, waits);
  }

  // The deck in hand with the select tool, so that its right edge is a grip.
  void take_deck() {
    ok(in_update<Done>(app, window, [&](gui::Window& w, gui::App& a) {
      a.update(pair.teacher, [](ClassView& v, ClassView::Cx& cx) {
        (void)v.set_board_tool(kSelectTool, cx);
        v.open_first_courseware(cx);
      });
      check_support::force_frame(w, a);
      return Done{};
    }));
  }

  gui::Task<void> narrow() {
    take_deck();
    // Read before the drag and needed after it: the width to measure the narrowing, the edge as
    // the place the deck has left.
    const DeckEdge edge = ok(deck_edge_and_width(app, window, pair.teacher));
    ok(native::step_edge_drag_left(app, window, edge.edge));
    NarrowedDeck now;
    for (int i = 0;; ++i) {
      if (i == kNarrowTries) {
        // Tells two causes apart: the deck did not narrow by the expected amount, or it did and
        // the student's side does not agree.
        if (!narrowed_by_edge_drag(edge.width, now.width))
          fail(fmt::format("the right edge did not narrow the deck window: {} -> {}", edge.width,
                           now.width));
        fail("the narrowed deck window did not reach the student");
      }
      co_await waits.pause(50ms);
      now = ok(narrowed_deck_state(app, window, root, pair.student, pair.teacher));
      if (narrowed_by_edge_drag(edge.width, now.width) && now.same) break;
    }
    co_await waits.pause(200ms);
    const auto see_through = ok(in_update<std::optional<std::uint64_t>>(
        app, window, [&](gui::Window& w, gui::App&) { return see_through_pixels(w, edge.edge); }));
    shot("pptx-teacher-narrow");
    // A missing count fails as well, shown as "none" against the wanted "0".
    if (!deck_window_opaque(see_through))
      check_support::require_equal(see_through ? std::to_string(*see_through) : std::string("none"),
                                   std::string("0"),
                                   "the narrowed deck window lets the desktop show through");
    write_result(kCoursewareWindowLine, waits);
  }

  gui::Task<std::uint64_t> student_rewards_above(std::uint64_t sent) {
    for (int i = 0; i < kRewardTries; ++i) {
      co_await waits.pause(50ms);
      const auto total = ok(in_update<std::uint64_t>(app, window, [&](gui::Window&, gui::App& a) {
        return a.read(pair.student).total_rewards();
      }));
      if (total > sent) co_return total;
    }
    fail("reward did not reach the student");
  }

  // With a picture folder: the window as it is now, and its "COURSEWARE_SHOT" line.
  void shot(std::string_view name) {
    if (!shot_dir) return;
    const std::string path = shot_path(*shot_dir, name);
    const bool saved = ok(in_update<bool>(app, window, [&](gui::Window& w, gui::App&) {
      return native::save_window_capture(w, path);
    }));
    check_support::write_line(courseware_shot_line(saved, path),
                              check_support::Stream::standard_output);
  }

  gui::Task<void> reward_and_device() {
    // The pictures capture the window, so the student's room has to be the one shown.
    ok(show_room(app, window, root, pair.student));
    co_await redraws(app, window, waits, kStudentRedraws);
    const std::uint64_t sent =
        ok(in_update<std::uint64_t>(app, window, [&](gui::Window&, gui::App& a) {
          return a.update(pair.teacher, [](ClassView& v, ClassView::Cx& cx) {
            v.reward_first_present_student(cx);
            return v.total_rewards();
          });
        }));
    co_await app.foreground().spawn([this, sent] { return student_rewards_above(sent); });
    co_await redraws(app, window, waits, kRewardRedraws);
    shot("pptx-student-reward");
    const auto device_check = [&](bool shown) {
      ok(in_update<Done>(app, window, [&](gui::Window&, gui::App& a) {
        a.update(pair.student, [shown](ClassView& v, ClassView::Cx& cx) {
          v.device_check_pending = shown;
          cx.notify();
        });
        return Done{};
      }));
    };
    // On for one picture, then off again, so the flag does not stay set in the student's view.
    device_check(true);
    co_await redraws(app, window, waits, kDeviceRedraws);
    shot("pptx-device-check");
    device_check(false);
  }

  // The ink comes first because narrowing switches to the select tool and changes the deck's
  // width. Without a picture folder the reward part is skipped altogether, its wait for the
  // student included.
  gui::Task<void> body() {
    co_await app.foreground().spawn([this] { return ink(); });
    co_await app.foreground().spawn([this] { return narrow(); });
    if (shot_dir) co_await app.foreground().spawn([this] { return reward_and_device(); });
  }
};

}  // namespace

std::string DeckInk::to_string() const {
  return fmt::format("DeckInk {{ strokes: {}, pointer_reports: {}, deck_state: {} }}", strokes,
                     pointer_reports, deck_state);
}

// With 2 strokes before, 3 pass and 4 fail. The unchanged report count and page state show that
// the drag went to the board and not into the page.
bool drew_one_stroke(const DeckInk& before, const DeckInk& after) {
  return after.strokes == before.strokes + 1 && after.pointer_reports == before.pointer_reports &&
         after.deck_state == before.deck_state;
}

// Compared by channel because the packed numbers mislead: 0x00ffff and 0x010000 differ by 1 as
// numbers, but by 255 in green and in blue. A difference equal to the tolerance still passes.
bool shows_pen_colour(std::optional<std::uint32_t> seen, std::uint32_t pen) {
  if (!seen) return false;
  for (const int shift : {16, 8, 0}) {
    const int a = static_cast<int>((*seen >> shift) & 0xFF);
    const int b = static_cast<int>((pen >> shift) & 0xFF);
    if (std::abs(a - b) > kInkColourTolerance) return false;
  }
  return true;
}

bool narrowed_by_edge_drag(float before, float after) {
  // Leaves less than one unit of play either way: a deck narrower by exactly kDeckNarrowing gives
  // 0 and passes, a full unit more or less fails.
  return std::abs(before - after - kDeckNarrowing) < 1;
}

bool deck_window_opaque(std::optional<std::uint64_t> see_through_pixels) {
  // An empty optional does not equal 0, so a capture that failed does not pass as opaque.
  return see_through_pixels == std::uint64_t{0};
}

gui::Task<void> run_deck_ink_checks(gui::App& app, gui::AnyWindowHandle window,
                                    gui::Entity<ProductRoot> root, check_support::Waits& waits,
                                    const RoomPair& pair, std::optional<std::string> shot_dir) {
  auto run =
      std::make_shared<Run>(Run{app, window, std::move(root), waits, pair, std::move(shot_dir)});
  return app.foreground().spawn([run] { return run->body(); });
}

}  // namespace product::check
