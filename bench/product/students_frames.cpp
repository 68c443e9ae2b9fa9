/*
 * Times redraws of four product pages in a 1300 x 900 window and prints each figure beside a plain
 * paint taken under the same load. A run opens its own window, writes made-up account data, a
 * route and a roster or profile straight into the root, and draws once to check that the page
 * appeared. It then marks the root changed and times window draws, interleaved with frames of the
 * reference, and reports medians. Data and route come first, then renew_pages, then the slot
 * contents, because the slots belong to the pages the root holds after the renewal.
 */
#include "students_frames.hpp"

#include <cstring>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <stdexcept>
#include <string>
#include <vector>

#include "desktop/gui/testing/test_driver.hpp"
#include "desktop/product/product_root.hpp"
#include "goal.hpp"
#include "product_window.hpp"
#include "reference.hpp"

namespace product_bench {

namespace {

using product::ProductRoot;
using Clock = std::chrono::steady_clock;

// Serves as both the membership's tenant and the selected studio in teacher(), so the two agree.
constexpr const char* kStudio = "5f0c2a8e-3b1d-4c6e-9a7f-2d4b6e8c0a11";

// A student's profile stored in the record page as its load would store it.
void store_profile(ProductRoot& r, ProductRoot::Cx& cx, const std::string& student_id,
                   model::service::Profile profile) {
  // Goes through the page's own update, after renew_pages, so the profile lands in the record page
  // the root currently holds. The key comes from the page itself, and finish receives what begin
  // returned for that same key.
  cx.update(r.record_page,
            [&](product::student::RecordPage& page, product::student::RecordPage::Cx&) {
              const std::string key = page.profile_key(student_id);
              page.profile_slot.finish(page.profile_slot.begin(key), key, std::move(profile));
            });
}
// In milliseconds. It falls at 16:00 UTC on a Sunday, so it is Monday from UTC+8 eastwards.
constexpr std::int64_t kSince = 1'766'332'800'000;  // a Monday

// Builds each student from its index alone, so every run measures the same roster. The different
// remainders of i mix the optional parts: in 500 students, 100 have no next lesson, 167 have a
// last class and 250 have a literacy record.
model::service::Roster roster_of(int count) {
  model::service::Roster roster;
  roster.since = kSince;
  roster.week = {{}, 40, 380, 20};
  // Several scripts, so that text layout is not measured on Latin letters alone. The index
  // appended below keeps names apart when the eight repeat.
  const char* names[] = {"小明", "Lily", "Ана", "李雷", "Ōta", "Ümit", "김민준", "小红"};
  for (int i = 0; i < count; ++i) {
    model::service::RosterStudent s;
    char id[37];
    // 7919 shares no factor with 100000, so ids stay distinct for up to 100000 students while
    // their order differs from the index: i = 13 gives 102947, hence 2947. The fixed part is 24
    // characters and the number 12, which with the terminator fills the 37 bytes exactly.
    std::snprintf(id, sizeof id, "3c9e5b10-0b4f-4a52-8a1e-%012d", (i * 7919) % 100000);
    s.user_id = id;
    s.display_name = std::string(names[i % 8]) + std::to_string(i);
    s.courses.push_back({{}, "c" + std::to_string(i % 12), "课程 " + std::to_string(i % 12), {}});
    // Lessons start 0 to 96 hours after kSince; every fifth student, starting with the first, has
    // none.
    if (i % 5 != 0)
      s.next_lesson =
          model::service::NextLesson{{}, "l", "第 2 课", kSince + (i % 97) * 3'600'000LL};
    if (i % 3 == 0) s.last_class = model::service::LastClass{{}, kSince + 3'600'000, i % 2 == 0};
    s.homework = {{},
                  static_cast<std::uint32_t>(i % 3),
                  static_cast<std::uint32_t>(i % 4),
                  static_cast<std::uint32_t>(i % 2),
                  3,
                  static_cast<std::uint32_t>(i % 4)};
    s.stars = i % 40;
    if (i % 2 == 0) {
      model::study::Literacy lit;
      lit.size = 300;
      lit.tested = 120;
      lit.counts = {{}, 80, 15, static_cast<std::uint32_t>(i % 20), 8, 7, 180};
      // Runs from -2 to 4, so losses, no change and gains all occur: i = 0 gives -2, i = 2 gives
      // 0, i = 6 gives 4.
      lit.stable_gained_since = i % 7 - 2;
      lit.tests_since = i % 3;
      s.literacy = lit;
    }
    roster.students.push_back(std::move(s));
  }
  return roster;
}

// The account every page run starts from. show_as_student changes only its role, so the user id
// "me" also has to match the id that profiles are stored under there.
control::AccountData teacher() {
  control::AccountData data;
  data.account.user.id = "me";
  data.account.user.display_name = "王老师";
  data.account.memberships = {{}};
  data.account.memberships[0].tenant_id = kStudio;
  data.account.memberships[0].role = "teacher";
  data.studio = kStudio;
  return data;
}

// Reads the steady clock, so a change of the system time cannot distort a sample; the result keeps
// fractions of a millisecond.
double since_ms(Clock::time_point start) {
  return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

// Takes a copy, so sorting leaves the caller's samples in order. With an even count it returns the
// upper of the two middle values: of 60 samples, the 31st smallest. The vector must not be empty.
double median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

// Repeats the size set in open_product_window. Change both together, or the plain paint no longer
// stands for the same window.
const QSize kWindowSize(1300, 900);

// The slowest of a page's tabs by its ratio to the reference, each tab's frames interleaved
// with the reference's.
struct Worst {
  // The two times belong to the same tab; a plain_ms of 0 means that no tab has been added yet.
  double ms = 0, plain_ms = 0;

  template <class Frame>
  void add(const std::string& what, Frame& frame, bench::PaintReference& reference) {
    // Three frames are thrown away first, so one-time work after a tab switch does not enter the
    // samples.
    for (int warm = 0; warm < 3; ++warm) (void)frame();
    std::vector<double> frames, plain;
    for (int i = 0; i < 30; ++i) {
      frames.push_back(frame());
      plain.push_back(reference.frame_ms(1));
    }
    const double m = median(frames), p = median(plain);
    std::printf("%s: median frame %.2f ms (plain paint %.2f ms)\n", what.c_str(), m, p);
    // Compares ratios, not milliseconds: a tab at 5 ms against a 1 ms paint replaces one at 6 ms
    // against 2 ms, since 5 is more than 3. The zero test admits the first tab and keeps the
    // division by plain_ms from running before there is a value.
    if (plain_ms == 0 || m / p > ms / plain_ms) {
      ms = m;
      plain_ms = p;
    }
  }

  // Reports the stored pair, so it has to follow at least one add.
  void print(std::string_view name) const {
    bench::print_frame_vs_plain_paint(name, ms, 8, plain_ms);
  }
};

}  // namespace

void students_page_frames(gui::App& a) {
  gui::Entity<ProductRoot> view;
  auto [window, opened] = open_product_window(a);
  view = opened;
  // The roster is put in by hand because the window starts without a connection. It goes to
  // r.students_page only after renew_pages, so that the page being filled is the one that will be
  // drawn.
  a.update(view, [&](ProductRoot& r, ProductRoot::Cx& cx) {
    r.data = teacher();
    r.route = {product::ProductRoute::Page::Students, ""};
    r.renew_pages(cx);
    cx.update(r.students_page,
              [](product::students::StudentsPage& p, product::students::StudentsPage::Cx&) {
                p.roster_slot.finish(p.roster_slot.begin(p.key()), p.key(), roster_of(500));
              });
  });
  gui::TestDriver driver(a, window);
  driver.draw();
  // Without this check a page that failed to appear would be timed as a very fast one.
  if (!driver.bounds("students-table")) throw std::runtime_error("the students page did not draw");

  // The notify stays before the clock starts, so the sample holds the window's draw and not the
  // cost of marking the root changed.
  auto frame = [&] {
    a.update(view, [](ProductRoot&, ProductRoot::Cx& cx) { cx.notify(); });
    const auto start = Clock::now();
    (void)a.update_window(window, [](gui::Window& w, gui::App& app) { w.draw(app); });
    return since_ms(start);
  };
  for (int warm = 0; warm < 5; ++warm) (void)frame();
  // Each frame beside one of the reference's, so that both see the same load.
  bench::PaintReference reference(kWindowSize);
  std::vector<double> frames, plain;
  for (int i = 0; i < 60; ++i) {
    frames.push_back(frame());
    plain.push_back(reference.frame_ms(1));
  }
  const double page = median(frames);
  std::printf(
      "students page of 500 students at 1300 x 900: median frame %.2f ms of 60 (plain paint "
      "%.2f ms)\n",
      page, median(plain));
  bench::print_frame_vs_plain_paint("students_page_frame_ms", page, 8, median(plain));

  // Keystrokes into the focused search box, each to its drawn frame; the text is cleared off
  // the clock so that every keystroke narrows the whole roster again.
  const auto box = driver.bounds("students-search");
  if (!box) throw std::runtime_error("no search box");
  // Clicks 20 units in from the left edge at mid height to put the focus in the box; type_text
  // below depends on it.
  driver.click({box->origin.x + 20, box->origin.y + box->size.height / 2});
  driver.draw();
  std::vector<double> keys;
  // The page's samples are done with; from here plain holds only paints taken beside keystrokes.
  plain.clear();
  const char* letters[] = {"l", "i", "y", "1", "小", "a"};
  const auto frame_count = [&] {
    return *a.update_window(window, [](gui::Window& w, gui::App&) { return w.frame_count(); });
  };
  // The first six rounds type each letter once and are not recorded. The other 60 give ten samples
  // per letter.
  for (int i = 0; i < 66; ++i) {
    // The keystroke's own redraw runs while the text is taken in; only when none came is the
    // frame drawn here (another frame after it would be a second one, not the keystroke's).
    const std::uint64_t before = frame_count();
    // The clock starts after the frame count is read and covers both taking in the text and the
    // draw, whichever of the two paths below produces the frame.
    const auto start = Clock::now();
    driver.type_text(letters[i % 6]);
    if (frame_count() == before) driver.draw();
    if (i >= 6) {
      keys.push_back(since_ms(start));
      plain.push_back(reference.frame_ms(1));
    }
    a.update(view, [](ProductRoot& r, ProductRoot::Cx& cx) {
      const auto search = cx.read(r.students_page).search_input;
      cx.update(search, [](workspace::input::TextInput& t, workspace::input::TextInput::Cx& c) {
        t.set_text("", c);
      });
    });
    // Draws the cleared box now, so that the redraw of the full roster is neither charged to the
    // next keystroke nor counted as its frame.
    driver.draw();
  }
  const double key = median(keys);
  std::printf("one keystroke in the students search to the drawn frame: median %.2f ms of 60\n",
              key);
  bench::print_frame_vs_plain_paint("students_search_keystroke_ms", key, 8, median(plain));
  // Closing comes before the idle run, so work still queued is finished here and does not spill
  // into the next measurement.
  a.close_window(window);
  view = {};
  a.run_until_idle();
}

namespace {

// Fills every section of a student's record: 300 held classes, 300 homework, a file and a literacy
// record. As in roster_of, values depend only on the index, so runs are comparable.
model::service::Profile busy_profile(const std::string& id) {
  using model::study::HomeworkKind;
  using model::study::HomeworkStatus;
  model::service::Profile p;
  p.student = {{}, id, "小明"};
  p.courses.push_back({{}, "c1", "初级中文", {{{}, "t1", "王"}, {{}, "t2", "李"}}});
  p.stars = 42;
  for (int i = 0; i < 300; ++i) {
    model::service::HeldClass held;
    held.lesson_id = "l" + std::to_string(i);
    held.session_id = "s" + std::to_string(i);
    held.course_id = "c1";
    held.title = "第 " + std::to_string(i + 1) + " 课";
    // One class a day going back, the last 299 days before kSince. That is over 25 billion
    // milliseconds, so the LL suffix is needed to keep the product out of 32 bits.
    held.started_at = kSince - i * 86'400'000LL;
    held.ended_at = held.started_at + 45 * 60'000;
    held.attended = i % 7 != 0;
    // Classes take 0, 1 and 2 recordings in turn, 300 in all. Reading *held.ended_at is valid
    // because it was set just above.
    for (int r = 0; r < i % 3; ++r)
      held.recordings.push_back({{},
                                 "r" + std::to_string(i) + "-" + std::to_string(r),
                                 held.started_at,
                                 *held.ended_at,
                                 std::string("https://media.peluclass.example/r.mp4")});
    p.lessons.push_back(std::move(held));
    model::service::Homework h;
    h.id = "h" + std::to_string(i);
    h.lesson_id = "l" + std::to_string(i % 300);
    h.title = "作业 " + std::to_string(i + 1);
    // The casts rely on the enums numbering their values from 0. Kind, status and due date
    // together repeat every 20 items: i = 7 gives kind 2, status 3 and a date 3 days before
    // kSince.
    h.kind = static_cast<HomeworkKind>(i % 5);
    h.status = static_cast<HomeworkStatus>(i % 4);
    h.due_at = kSince + (i % 20 - 10) * 86'400'000LL;
    h.chars = {"你", "好"};
    p.homework.push_back(std::move(h));
  }
  // A full file and literacy record, so every tab draws its cards.
  model::service::StudentFile& file = p.file.emplace();
  file.status = "active";
  file.status_note = "每周两次";
  file.birth_date = "2017-05-04";
  file.started_on = "2025-09-01";
  file.entry_level = "零基础";
  file.plan.emplace();
  file.plan->goal = "认识 300 个常用字";
  file.plan->needs = {"口语", "认字"};
  for (int i = 0; i < 20; ++i)
    file.timeline.push_back({{},
                             "2025-09-01",
                             i == 0 ? "start" : "follow",
                             "第 " + std::to_string(i) + " 次沟通",
                             "顺利"});
  file.books.push_back({{}, "轻松学中文 1", "课本", "current", 12, 5, "第 6 课开始"});
  file.books.push_back({{}, "轻松学中文 2", "课本", "next", 30, 0, std::nullopt});
  // The numbers agree with each other: 30 used and 10 left of 40.
  file.package = model::service::Package{{}, 40, "2025-09-01", 30, 10};
  auto& literacy = p.literacy.emplace();
  literacy.literacy.bank_id = "b1";
  literacy.literacy.tested = 120;
  literacy.literacy.counts.stable = 85;
  const char* review = "人口大小山水火木日月田土上下左右中天地王";
  // Cuts the text into single characters by taking 3 bytes at a time, which holds because each of
  // these characters is 3 bytes in UTF-8. The 60 bytes give 20 entries; a character of another
  // length would shift every later cut.
  for (std::size_t i = 0; i + 3 <= std::strlen(review); i += 3)
    literacy.review.emplace_back(review + i, 3);
  for (int i = 0; i < 40; ++i)
    literacy.tests.push_back(
        {{}, "t" + std::to_string(i), kSince - i * 86'400'000LL, "app", 20, 17});
  return p;
}

}  // namespace

void student_record_frames(gui::App& a) {
  gui::Entity<ProductRoot> view;
  auto [window, opened] = open_product_window(a);
  view = opened;
  // The route and the stored profile must use the same id, or the page would look under another
  // key than the one filled.
  const std::string id = "3c9e5b10-0b4f-4a52-8a1e-4c839d2e1f7a";
  a.update(view, [&](ProductRoot& r, ProductRoot::Cx& cx) {
    r.data = teacher();
    r.route = {product::ProductRoute::Page::Student, id};
    r.renew_pages(cx);
    store_profile(r, cx, id, busy_profile(id));
  });
  gui::TestDriver driver(a, window);
  driver.draw();
  if (!driver.bounds("student-tabs")) throw std::runtime_error("the student page did not draw");
  auto frame = [&] {
    a.update(view, [](ProductRoot&, ProductRoot::Cx& cx) { cx.notify(); });
    const auto start = Clock::now();
    (void)a.update_window(window, [](gui::Window& w, gui::App& app) { w.draw(app); });
    return since_ms(start);
  };
  // Also the tails of the element ids clicked below, so they have to match the page's tab labels
  // exactly.
  const char* tabs[] = {"学习概览", "学习计划", "教材进度", "识字记录", "课程", "作业"};
  bench::PaintReference reference(kWindowSize);
  Worst worst;
  std::vector<double> switches, plain;
  for (std::uint8_t tab = 0; tab < 6; ++tab) {
    // The switch is timed from the click through the draw. worst.add then runs 33 more frames on
    // the open tab, so the next switch starts from a settled page.
    const auto start = Clock::now();
    if (!driver.click(std::string("student-tab-") + tabs[tab]))
      throw std::runtime_error("no tab button");
    driver.draw();
    switches.push_back(since_ms(start));
    plain.push_back(reference.frame_ms(1));
    worst.add(std::string("student record tab ") + tabs[tab] + " of 300 lessons and 300 homework",
              frame, reference);
  }
  worst.print("student_record_frame_ms");
  // The maximum rather than the median, so one slow tab is enough to raise the figure.
  const double worst_switch = *std::max_element(switches.begin(), switches.end());
  std::printf("tab switch to the drawn frame: worst %.2f ms of 6\n", worst_switch);
  bench::print_frame_vs_plain_paint("student_tab_switch_ms", worst_switch, 100, median(plain));
  a.close_window(window);
  view = {};
  a.run_until_idle();
}

}  // namespace product_bench

namespace product_bench {

namespace {

// The signed-in student "me" on `page` with `own` as their loaded study data.
void show_as_student(ProductRoot& r, product::ProductRoute::Page page, model::service::Profile own,
                     ProductRoot::Cx& cx) {
  // Only the role differs from the teacher's data, and it is changed before renew_pages, so the
  // pages are renewed for a student. The assignment replaces r.data whole; anything a caller adds
  // to it must come afterwards.
  r.data = teacher();
  r.data->account.memberships[0].role = "student";
  r.route = {page, ""};
  r.renew_pages(cx);
  store_profile(r, cx, "me", std::move(own));
}

}  // namespace

void family_homework_frames(gui::App& a) {
  gui::Entity<ProductRoot> view;
  auto [window, opened] = open_product_window(a);
  view = opened;
  a.update(view, [&](ProductRoot& r, ProductRoot::Cx& cx) {
    model::service::Profile own = busy_profile("me");
    // The selected homework carries 20 characters among its materials.
    own.homework[0].status = model::study::HomeworkStatus::open;
    // Drops the two characters from busy_profile, so the count is exactly 20.
    own.homework[0].chars.clear();
    for (int i = 0; i < 20; ++i) own.homework[0].chars.push_back("字");
    own.homework[0].example.emplace().duration_ms = 75'000;
    show_as_student(r, product::ProductRoute::Page::Homework, std::move(own), cx);
  });
  gui::TestDriver driver(a, window);
  driver.draw();
  if (!driver.bounds("family-homework-list"))
    throw std::runtime_error("the family homework page did not draw");
  auto frame = [&] {
    a.update(view, [](ProductRoot&, ProductRoot::Cx& cx) { cx.notify(); });
    const auto start = Clock::now();
    (void)a.update_window(window, [](gui::Window& w, gui::App& app) { w.draw(app); });
    return since_ms(start);
  };
  bench::PaintReference reference(kWindowSize);
  Worst worst;
  for (const char* tab : {"family-homework-todo", "family-homework-done"}) {
    if (!driver.click(tab)) throw std::runtime_error("no homework tab");
    // The switch itself is drawn here, outside the frames that worst.add times.
    driver.draw();
    worst.add(std::string("family homework tab ") + tab + " of 300 homework", frame, reference);
  }
  worst.print("family_homework_frame_ms");
  a.close_window(window);
  view = {};
  a.run_until_idle();
}

// Times one page without tabs, so it collects its 30 frame and paint pairs directly instead of
// through Worst.
void family_lessons_frames(gui::App& a) {
  gui::Entity<ProductRoot> view;
  auto [window, opened] = open_product_window(a);
  view = opened;
  a.update(view, [&](ProductRoot& r, ProductRoot::Cx& cx) {
    model::service::Profile own = busy_profile("me");
    // Keeps the 200 latest classes and spreads them over 12 courses: c0 to c7 get 17 each, c8 to
    // c11 get 16.
    own.lessons.resize(200);
    for (std::size_t i = 0; i < own.lessons.size(); ++i)
      own.lessons[i].course_id = "c" + std::to_string(i % 12);
    show_as_student(r, product::ProductRoute::Page::Lessons, std::move(own), cx);
    // Follows show_as_student because that call replaces r.data. The thirteenth course, c12, is
    // archived and has no held classes, which leaves 12 active ones.
    for (int i = 0; i < 13; ++i) {
      control::Course c;
      c.id = "c" + std::to_string(i);
      c.title = "课程 " + std::to_string(i + 1);
      c.status = i == 12 ? "archived" : "active";
      r.data->courses.push_back(std::move(c));
      control::Lesson l;
      l.id = "next" + std::to_string(i);
      l.course_id = "c" + std::to_string(i);
      l.title = i % 2 ? "" : "下一课";
      // The remainder keeps the day a single digit after the written 0: i = 8 gives 09 and i = 9
      // starts again at 01. The far-off year keeps these lessons ahead of the clock.
      l.starts_at = "2099-01-0" + std::to_string(1 + i % 9) + "T02:00:00Z";
      l.ends_at = "2099-01-0" + std::to_string(1 + i % 9) + "T03:00:00Z";
      l.status = "scheduled";
      r.data->lessons.push_back(std::move(l));
    }
  });
  gui::TestDriver driver(a, window);
  driver.draw();
  // c11 is the last active course, so finding it shows that the list reached its end.
  if (!driver.bounds("family-course-c11"))
    throw std::runtime_error("the family lessons page did not draw");
  for (int warm = 0; warm < 3; ++warm) driver.draw();
  bench::PaintReference reference(kWindowSize);
  std::vector<double> frames, plain;
  for (int i = 0; i < 30; ++i) {
    a.update(view, [](ProductRoot&, ProductRoot::Cx& cx) { cx.notify(); });
    const auto start = Clock::now();
    (void)a.update_window(window, [](gui::Window& w, gui::App& app) { w.draw(app); });
    frames.push_back(since_ms(start));
    plain.push_back(reference.frame_ms(1));
  }
  const double m = median(frames);
  std::printf(
      "family lessons page of 12 courses and 200 held classes: median frame %.2f ms (plain "
      "paint %.2f ms)\n",
      m, median(plain));
  bench::print_frame_vs_plain_paint("family_lessons_frame_ms", m, 8, median(plain));
  a.close_window(window);
  view = {};
  a.run_until_idle();
}

}  // namespace product_bench
