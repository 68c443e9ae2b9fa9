// The studio's test board: one paint of page 0 of the built-in PDF under 1,000 strokes (80,000
// points) with its path caches warm, at 1300 × 900; and the whole "--smoke" run of the program
// offscreen, from its start to the result line, against the time its step driver waits.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <regex>
#include <string>
#include <vector>

#include "goal.hpp"
#include "reference.hpp"
#include "spawn_timing.hpp"
#include "studio/studio_fixture.hpp"

namespace {

double median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

// The median paint of the stressed page, and the plain paint of the window beside its frames.
double paint_ms(double& plain_ms) {
  studio::testing::StudioFixture f;
  f.board_do([](studio::Board& b, studio::Board::Cx& cx) {
    for (int i = 0; i < 10; ++i) b.command(studio::BoardCommand::StressStrokes, cx);
  });
  for (int i = 0; i < 5; ++i) f.d().draw();  // caches warm
  bench::PaintReference reference(QSize(1300, 900));
  std::vector<double> rounds, plain;
  for (int i = 0; i < 60; ++i) {
    f.board_do([](studio::Board&, studio::Board::Cx& cx) { cx.notify(); });
    f.d().draw();
    rounds.push_back(f.b().paint_ms);
    plain.push_back(reference.frame_ms(1));
  }
  plain_ms = median(plain);
  const auto& doc = f.b().model.doc();
  std::size_t points = 0;
  for (const auto& s : doc.strokes) points += s.points.size();
  std::printf("paint of page %zu: %zu strokes, %zu points, median %.2f ms (min %.2f, max %.2f)\n",
              f.b().model.page, doc.strokes.size(), points, median(rounds),
              *std::min_element(rounds.begin(), rounds.end()),
              *std::max_element(rounds.begin(), rounds.end()));
  return median(rounds);
}

// The run's milliseconds to `mark` and the driver's summed waits it reports.
std::pair<double, double> smoke_run(const char* mark = "SMOKE_OK") {
  const auto root = std::filesystem::temp_directory_path() / "pelu-studio-bench";
  for (const char* sub : {"home", "logs", "tmp"}) std::filesystem::create_directories(root / sub);
  const std::string log = (root / "smoke.err").string();
  std::vector<std::string> env = {"PATH=/usr/bin:/bin",
                                  "HOME=" + (root / "home").string(),
                                  "WEXA_LOG_DIR=" + (root / "logs").string(),
                                  "TMPDIR=" + (root / "tmp").string(),
                                  "XDG_RUNTIME_DIR=" + (root / "tmp").string(),
                                  "QT_QPA_PLATFORM=offscreen",
                                  "WEXA_BENCH_SMOKE_WAITS=" + log};
  const double run = bench::ms_until_mark(PELUCLASS_PATH, {"--smoke"}, env, mark);
  double waits = -1;
  if (FILE* f = std::fopen(log.c_str(), "r")) {
    if (std::fscanf(f, "%lf", &waits) != 1) waits = -1;
    std::fclose(f);
  }
  std::filesystem::remove_all(root);
  return {run, waits};
}

}  // namespace

int main() {
  double plain_ms = 0;
  const double paint = paint_ms(plain_ms);
  std::vector<double> ratios;
  for (int i = 0; i < 3; ++i) {
    const auto [run, waits] = smoke_run();
    std::printf("smoke run %.1f ms, driver waits %.1f ms\n", run, waits);
    ratios.push_back(run > 0 && waits > 0 ? run / waits : 1e9);
  }
  // What the run spends before its first step can run: the program's start to the first frame.
  std::printf("start to the board's first paint: %.1f ms\n", smoke_run("GUI_PAINT_OK").first);
  std::printf("plain paint of the window: %.2f ms\n", plain_ms);
  bench::print_frame_vs_plain_paint("studio_paint_ms", paint, 8, plain_ms);
  bench::print_goal("smoke_run_vs_waits", median(ratios), 1.5, true);
}
