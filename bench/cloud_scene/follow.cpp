/*
 * Times how long a student's board takes to follow the teacher, first through courseware commits
 * and then through PDF page turns, in one class on a local service. Each half sends a file from
 * the teacher's scene, waits until both boards have it, then makes one turn at a time and waits
 * for it to arrive before making the next. The halves share a temporary folder and a wait helper
 * that draws the windows. A half that stops early still prints its goal line, but with a value far
 * over the limit.
 */
#include "follow.hpp"

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>

#include "class_pair.hpp"
#include "desktop/cloud_scene/content_loader.hpp"
#include "desktop/cloud_scene/material_files.hpp"
#include "goal.hpp"
#include "rounds.hpp"
#include "support/pdf_fixture.hpp"

namespace cloud_bench {

using cloud_scene::CloudScene;
namespace cw = cloud_scene::courseware;
using base::json::Json;

namespace {

// Each turn the page counts one on and commits, so that a turn posted to the controller's page
// is one commit.
constexpr const char* kCounterPage = R"HTML(<!doctype html><html><head><meta charset="utf-8"></head>
<body><script>
  window.state = {n: 0};
  pelu.connect({state: () => window.state, restore: d => { window.state = d; },
                turn: () => { window.state = {n: window.state.n + 1}; pelu.commit(window.state); },
                pages: 1000});
</script></body></html>)HTML";

constexpr int kCommits = 100;
// One page is open at the start, so 31 pages leave 30 turns, the number of samples the goal line
// asks for.
constexpr int kPdfPages = 31;

// Sorts its own copy and takes index size * 95 / 100: for 100 values that is index 95, the 96th
// smallest, and for 30 values index 28, the 29th. An empty list gives 1e9, so a run without
// samples cannot look fast.
double p95(std::vector<double> values) {
  if (values.empty()) return 1e9;
  std::ranges::sort(values);
  return values[std::min(values.size() - 1, values.size() * 95 / 100)];
}

double since_ms(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
      .count();
}

}  // namespace

void run_follow() {
  testing_support::LocalService service(std::vector<std::string>{});
  gui::App app({.manual_clock = true});
  std::vector<gui::WindowHandle<scene::Board>> windows;
  auto pair = bench::ClassPair::in_board_windows(app, service, windows);
  if (!pair) {
    std::printf("follow: the class could not be set up\n");
    return;
  }
  bench::ClassSide& teach = pair->teach;
  bench::ClassSide& learn = pair->learn;
  // The process id keeps the folders of two runs at the same time apart. Nothing is written before
  // the class is set up, so the return above has no folder to remove.
  const auto folder =
      std::filesystem::temp_directory_path() / ("pelu-follow-bench-" + std::to_string(::getpid()));
  // Each side its own courseware cache, as two machines have.
  for (auto [side, name] : {std::pair{&teach, "teacher"}, std::pair{&learn, "student"}}) {
    const auto cache = folder / name;
    std::filesystem::create_directories(cache);
    side->scene.update(app, [&](CloudScene& s, CloudScene::Cx& cx) {
      s.courseware_cache = cache;
      s.load_board_material = cloud_scene::content_loader(
          cloud_scene::ContentSources{std::make_shared<cloud_scene::CachedMaterialFiles>(cache),
                                      cache, cx.read(s.board).embedded().courseware_hosts});
    });
  }
  // Each check first draws every window, so the boards get frames while the loop waits and the
  // condition sees what drawing has changed.
  const auto until = [&](const std::function<bool()>& done) {
    return pair->until([&] {
      for (auto& window : windows)
        app.update_window(window, [](gui::Window& w, gui::App& a) { w.draw(a); });
      return done();
    });
  };
  // Looks in the student's list, not the teacher's, so a match also proves that the material has
  // reached the student. Live videos are passed over, and the first match wins.
  const auto material = [&](auto&& wanted) -> std::optional<cloud_scene::ListedObject> {
    for (const auto& o : app.read(learn.scene).listed_objects)
      if (!o.live && wanted(o)) return o;
    return std::nullopt;
  };

  // --- the courseware
  const auto package = folder / "counter";
  std::filesystem::create_directories(package);
  std::ofstream(package / "index.html") << kCounterPage;
  teach.scene.update(app, [&](CloudScene& s, CloudScene::Cx& cx) {
    s.send_local_file(package, scene::Vec2{40, 40}, cx);
  });
  std::optional<base::Uuid> page;
  // Reads *page, so it may run only once `page` is set; the wait below tests that first. A side
  // without a control for the page gives nullopt, which equals no expected hash.
  const auto shown_by = [&](const bench::ClassSide& side) {
    const auto& all = app.read(side.scene).courseware.controls;
    const auto found = all.find(*page);
    return found == all.end() ? std::optional<std::string>() : found->second.applied_hash;
  };
  std::vector<double> follow;
  // The clock must not start before the student's page has applied the opening state {n: 0};
  // otherwise the first sample would include loading the courseware.
  if (until([&] {
        const auto o = material(
            [&](const auto& m) { return app.read(teach.scene).web_pages.contains(m.source_id); });
        if (o) page = o->id;
        return page && shown_by(learn) == cw::page_state_hash("index.html", Json{{"n", 0}});
      })) {
    for (int n = 1; n <= kCommits; ++n) {
      // The page adds one per turn, so after the third turn the state is {n: 3} and only its hash
      // ends the wait. The hash is computed before the clock starts and costs the sample nothing.
      const std::string hash = cw::page_state_hash("index.html", Json{{"n", n}});
      const auto start = std::chrono::steady_clock::now();
      teach.board.update(app, [&](scene::Board& b, scene::Board::Cx&) {
        b.media().turn_courseware_page(*page, 1);
      });
      if (!until([&] { return shown_by(learn) == hash; })) {
        std::fprintf(stderr, "courseware commit %d never reached the student's page\n", n);
        // Later turns would build on a state the student never showed, so the first miss ends the
        // series.
        break;
      }
      follow.push_back(since_ms(start));
    }
  } else {
    std::fprintf(stderr, "the courseware never opened on both boards\n");
  }
  std::printf("courseware follow: %zu commits, median %.0f ms, p95 %.0f ms\n", follow.size(),
              follow.empty() ? 0.0 : bench::median(follow), p95(follow));
  // Only a full series is judged by its p95: if 60 of the 100 commits arrive, the goal gets 1e9
  // however quick those 60 were.
  bench::print_goal("courseware_follow_p95_ms", follow.size() == kCommits ? p95(follow) : 1e9, 1000,
                    true);

  // --- the shared PDF
  const auto pdf = folder / "课本.pdf";
  const auto bytes = test_pdf::make(kPdfPages, 600, 760);
  std::ofstream(pdf, std::ios::binary)
      .write(reinterpret_cast<const char*>(bytes.data()),
             static_cast<std::streamsize>(bytes.size()));
  teach.scene.update(app, [&](CloudScene& s, CloudScene::Cx& cx) {
    s.send_local_file(pdf, scene::Vec2{500, 40}, cx);
  });
  std::optional<base::Uuid> book;
  // Like shown_by, this needs its id set first, here `book`. It gives nullopt while the board has
  // no page information for the PDF.
  const auto page_of = [&](const bench::ClassSide& side) {
    const auto info = app.read(side.board).pdf_page_info(*book);
    return info ? std::optional(info->first) : std::nullopt;
  };
  std::vector<double> reading;
  if (until([&] {
        const auto o = material([&](const auto& m) { return m.title == "课本.pdf"; });
        if (o) book = o->id;
        return book && app.read(teach.scene).pdf_pages.contains(o->source_id) &&
               app.read(learn.scene).pdf_pages.contains(o->source_id) && page_of(learn) &&
               page_of(teach);
      })) {
    for (int turn = 1; turn < kPdfPages; ++turn) {
      const auto start = std::chrono::steady_clock::now();
      teach.board.update(app, [&](scene::Board& b, scene::Board::Cx& cx) {
        b.reading().turn_pdf_page(b, *book, 1, cx);
      });
      // The target is read back from the teacher's board after the turn, so the loop depends
      // neither on how pages are numbered nor on which one opened first.
      const auto target = page_of(teach);
      if (!until([&] { return page_of(learn) == target; })) {
        std::fprintf(stderr, "PDF turn %d never reached the student's board: %s\n", turn,
                     app.read(teach.scene).reading_debug_text().c_str());
        break;
      }
      reading.push_back(since_ms(start));
    }
  } else {
    std::fprintf(stderr, "the PDF never loaded on both boards\n");
  }
  std::printf("reading follow: %zu turns, median %.0f ms, p95 %.0f ms\n", reading.size(),
              reading.empty() ? 0.0 : bench::median(reading), p95(reading));
  bench::print_goal("reading_follow_p95_ms", reading.size() == kPdfPages - 1 ? p95(reading) : 1e9,
                    1000, true);

  // The pair goes first, then the windows, and the app runs until idle before the folder is
  // deleted, because both courseware caches lie inside it. The error code keeps a failed removal
  // from throwing.
  pair.reset();
  for (auto& window : windows) app.close_window(window);
  app.run_until_idle();
  std::error_code ec;
  std::filesystem::remove_all(folder, ec);
}

}  // namespace cloud_bench
