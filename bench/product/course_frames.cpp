/*
 * Times redraws of two product pages over an account built in memory, and prints the median beside
 * a plain paint of the same size. Both benchmarks go through page_frames, which opens a window,
 * puts the account, route and picker into its root, measures, and closes the window again, so
 * neither sees the other's data.
 */
#include "course_frames.hpp"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <vector>

#include "desktop/product/product_root.hpp"
#include "goal.hpp"
#include "product_window.hpp"
#include "reference.hpp"

namespace product_bench {

namespace {

using product::ProductRoot;

double frame_ms(gui::App& a, gui::AnyWindowHandle window, const gui::Entity<ProductRoot>& r) {
  // Marks the view as changed before the clock starts, so that the timed draw has a page to render
  // again.
  a.update(r, [](ProductRoot&, ProductRoot::Cx& cx) { cx.notify(); });
  const auto start = std::chrono::steady_clock::now();
  (void)a.update_window(window, [](gui::Window& w, gui::App& app) { w.draw(app); });
  return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
      .count();
}

control::AccountData teacher_with_lessons(int count) {
  control::AccountData data;
  data.account.user.id = "me";
  data.account.user.display_name = "王老师";
  data.account.memberships = {{}};
  data.account.memberships[0].tenant_id = "5f0c2a8e-3b1d-4c6e-9a7f-2d4b6e8c0a11";
  data.account.memberships[0].role = "teacher";
  data.studio = data.account.memberships[0].tenant_id;
  // The ids tie the account together: the user "me" is among the course's teachers, the lessons
  // carry the course id "c1", and course_page_frames names the same id in its route.
  control::Course course;
  course.id = "c1";
  course.title = "初级中文";
  course.status = "active";
  course.teacher_ids = {"me"};
  data.courses = {course};
  for (int i = 0; i < count; ++i) {
    control::Lesson lesson;
    lesson.id = "l" + std::to_string(i);
    lesson.course_id = "c1";
    lesson.title = "第 " + std::to_string(i + 1) + " 课";
    char start[32], end[32];
    // Out of order, so that the page's sort has work to do.
    const int day = 1 + (i * 7) % 28, hour = 8 + i % 12;
    std::snprintf(start, sizeof start, "2030-0%d-%02dT%02d:00:00Z", 1 + i % 9, day, hour);
    std::snprintf(end, sizeof end, "2030-0%d-%02dT%02d:45:00Z", 1 + i % 9, day, hour);
    lesson.starts_at = start;
    lesson.ends_at = end;
    lesson.time_zone = "UTC";
    lesson.status = i % 10 == 0 ? "cancelled" : "scheduled";
    lesson.version = "1";
    data.lessons.push_back(lesson);
  }
  return data;
}

double median_frame(gui::App& a, gui::AnyWindowHandle window, const gui::Entity<ProductRoot>& r) {
  // Five frames are drawn and thrown away first, so the cost of the page's first appearance stays
  // out of the median.
  for (int warm = 0; warm < 5; ++warm) (void)frame_ms(a, window, r);
  std::vector<double> frames;
  for (int i = 0; i < 60; ++i) frames.push_back(frame_ms(a, window, r));
  std::sort(frames.begin(), frames.end());
  return frames[frames.size() / 2];
}

// The page of `route` over `data`, its median frame of 60.
double page_frames(gui::App& a, control::AccountData data, product::ProductRoute route,
                   product::FormPicker picker) {
  auto [window, view] = open_product_window(a);
  a.update(view, [&](ProductRoot& r, ProductRoot::Cx& cx) {
    // The three are set in one update, before anything is drawn, so the first frame already shows
    // the wanted page with its picker.
    r.data = std::move(data);
    r.route = std::move(route);
    product::courses::change(cx, r.courses_page, [picker](product::courses::CoursesPage& p) {
      p.schedule_form.open_picker = picker;
    });
  });
  const double median = median_frame(a, window, view);
  // The handle is dropped and the loop drained before returning, so that leftover work does not
  // fall into the next measurement.
  a.close_window(window);
  view = {};
  a.run_until_idle();
  return median;
}

}  // namespace

void course_page_frames(gui::App& a) {
  const double median =
      page_frames(a, teacher_with_lessons(300), {product::ProductRoute::Page::Course, "c1"},
                  product::FormPicker::Date);
  std::printf(
      "course page of 300 lessons with the date picker open at 1300 x 900: median frame "
      "%.2f ms of 60\n",
      median);
  bench::print_frame_vs_plain_paint("course_page_frame_ms", median, 8,
                                    bench::PaintReference(QSize(1300, 900)).frame_ms(60));
}

void schedule_frames(gui::App& a) {
  const double median =
      page_frames(a, teacher_with_lessons(2000), {product::ProductRoute::Page::Schedule, ""},
                  product::FormPicker::None);
  std::printf("staff schedule page of 2,000 lessons at 1300 x 900: median frame %.2f ms of 60\n",
              median);
  bench::print_frame_vs_plain_paint("schedule_frame_ms", median, 16.7,
                                    bench::PaintReference(QSize(1300, 900)).frame_ms(60));
}

}  // namespace product_bench
