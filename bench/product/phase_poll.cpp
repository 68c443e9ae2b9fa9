/*
 * Times one comparison of a teacher's and a student's board holding the same large scene. The
 * scene is built on the teacher's board and copied to the student's, both are drawn until their
 * pages and ink have settled, and one untimed poll must find them in agreement before the clock is
 * used. A poll draws both windows, reads each board into a side and compares the two.
 */
#include "phase_poll.hpp"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <random>
#include <stdexcept>
#include <vector>

#include "board_window.hpp"
#include "desktop/product/check/phase_step.hpp"
#include "goal.hpp"
#include "reference.hpp"
#include "rounds.hpp"
#include "support/board_probe.hpp"

namespace product_bench {

namespace {

using Clock = std::chrono::steady_clock;
using scene::Board;
namespace phase = product::check::phase;

// Four PDFs, 196 pictures and 2,000 strokes over the first page.
void fill(gui::App& app, const gui::Entity<Board>& board) {
  // The fixed seed gives the same scene on every run with the same standard library, so results
  // can be compared.
  std::mt19937 rng(11);
  std::uniform_real_distribution<float> x(0, 1650), y(0, 880), d(-3, 3);
  app.update(board, [&](Board& b, Board::Cx& cx) {
    b.pictures().insert_pdf(b, scene::BuiltinPdf{}, scene::Vec2{0, 0}, cx);
  });
  app.run_until_idle(std::chrono::seconds(60));
  app.update(board, [&](Board& b, Board::Cx& cx) {
    // Runs after the idle wait above, since the inserted PDF has to be in the document by now. The
    // object is copied, not referenced, because the inserts below add to the same list and may
    // move its elements. Three more views of its content make four.
    const scene::SceneObject pdf = b.model.doc.objects[0];
    for (int i = 1; i < 4; ++i)
      b.insert_object(pdf.content, "PDF", 200, 150, scene::Vec2{x(rng), y(rng)}, cx);
    std::vector<std::uint8_t> pixels(64 * 64 * 4, 0x80);
    for (int i = 0; i < 196; ++i) {
      const scene::Id key = scene::Id::new_v4();
      // The image goes into the cache under its key before the object that names the key is
      // inserted, as the object itself carries no pixels.
      scene::BoardProbe::pages(b).images[key] =
          gui::ImageData::from_pixels(pixels, 64, 64, gui::ImageData::Format::Bgra);
      b.insert_object(scene::ImageContent{key}, "图", 80, 80, scene::Vec2{x(rng), y(rng)}, cx);
    }
    for (int i = 0; i < 2000; ++i) {
      std::vector<scene::Vec2> points;
      scene::Vec2 p{30, 30};
      for (int k = 0; k < 20; ++k) {
        // A random walk from (30, 30), held inside the stroke's 60 x 60 box and drifting down by 1
        // a step on average: from y = 59 a draw of 2 gives 62, which is clamped to 60.
        p = {std::clamp(p.x + d(rng), 0.0f, 60.0f), std::clamp(p.y + d(rng) + 1, 0.0f, 60.0f)};
        points.push_back(p);
      }
      b.insert_object(
          scene::InkContent{scene::make_points(std::move(points)), {60, 60}, 0xDF8A72, 3}, "笔迹",
          60, 60, scene::Vec2{x(rng), y(rng)}, cx);
    }
    b.model.picked.reset();
  });
}

// The replica's listing of a board's materials, as both sides list the same class.
std::vector<control::scene_replica::ListedObject> listing(const Board& b) {
  std::vector<control::scene_replica::ListedObject> out;
  for (const scene::SceneObject& o : b.model.doc.objects) {
    // Strokes are left out, so the scene's 2,200 objects give a list of 200, in document order.
    if (o.as<scene::InkContent>()) continue;
    control::scene_replica::ListedObject l;
    l.id = o.id;
    l.placement.x = o.frame.position.x;
    l.placement.y = o.frame.position.y;
    l.placement.width = o.frame.size.x;
    l.placement.height = o.frame.size.y;
    l.title = o.title;
    out.push_back(l);
  }
  return out;
}

}  // namespace

void phase_poll(gui::App& app) {
  gui::Entity<Board> teacher, student;
  const auto teacher_window = board_bench::open_board_window(app, teacher);
  const auto student_window = board_bench::open_board_window(app, student);
  fill(app, teacher);
  // The student's board holds the same class: the same objects under the same ids.
  app.update(student, [&](Board& b, Board::Cx& cx) {
    const Board& t = app.read(teacher);
    // The picture objects hold keys alone, so the image cache has to be copied with the document.
    // Both are written straight into the board, which is why notify follows.
    b.model.doc = t.model.doc;
    scene::BoardProbe::pages(b).images = t.pictures().cache().images;
    cx.notify();
  });
  const auto draw = [&](gui::AnyWindowHandle w) {
    (void)app.update_window(w, [](gui::Window& window, gui::App& a) { window.draw(a); });
  };
  // Pages render and ink settles over the first frames.
  for (int i = 0; i < 40; ++i) {
    draw(teacher_window);
    draw(student_window);
    // Moves the app's clock on without sleeping: 40 rounds of 200 ms amount to 8 s of its time.
    app.advance_clock(std::chrono::milliseconds(200));
    app.run_until_idle(std::chrono::seconds(60));
  }
  const auto poll = [&] {
    app.update(teacher, [](Board&, Board::Cx& cx) { cx.notify(); });
    app.update(student, [](Board&, Board::Cx& cx) { cx.notify(); });
    draw(teacher_window);
    draw(student_window);
    // New sides for each poll, so nothing read in an earlier poll can take part in the comparison.
    phase::Side sides[2];
    for (int i = 0; i < 2; ++i) {
      const Board& b = app.read(i == 0 ? teacher : student);
      product::check::read_board(b, sides[i]);
      sides[i].listed = listing(b);
    }
    return phase::phase_converged(sides[0], sides[1], phase::Phase{19, false, 0, {}});
  };
  // The timed polls below drop their answer, so agreement is established here; two differing
  // boards would make the figure describe some other comparison.
  if (!poll()) throw std::runtime_error("phase poll: the two boards do not agree");
  std::vector<double> times;
  for (int i = 0; i < 30; ++i) {
    const auto t0 = Clock::now();
    (void)poll();
    times.push_back(std::chrono::duration<double, std::milli>(Clock::now() - t0).count());
  }
  const double median = bench::median(times);
  std::printf(
      "phase poll: 200 objects, 2000 strokes, 4 PDF views on two boards: %.2f ms (median of 30)\n",
      median);
  // Each poll draws both boards: judged against the plain paint of one window.
  bench::print_frame_vs_plain_paint("cloud_phase_poll_ms", median, 16.7,
                                    bench::PaintReference(QSize(1300, 900)).frame_ms(30));
  app.close_window(teacher_window);
  app.close_window(student_window);
  app.run_until_idle();
}

}  // namespace product_bench
