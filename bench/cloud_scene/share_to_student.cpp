/*
 * Sends pictures from the teacher's scene one at a time and times each until the student's scene
 * holds one image more and its board has run its pending work. Service, app and windows are set up
 * once and shared by all the pictures. The files are written to a folder of this process, which is
 * removed at the end. The first picture that does not arrive ends the run, and the figures so far
 * are returned.
 */
#include "share_to_student.hpp"

#include <unistd.h>
#include <QImage>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <optional>
#include <random>

#include "class_pair.hpp"

namespace cloud_bench {

using cloud_scene::CloudScene;

namespace {

// About 2 MB: noise does not compress.
void write_picture(const std::filesystem::path& path, unsigned seed) {
  // 820 by 820 pixels with three random bytes each come to 2,017,200 bytes. The seed is the
  // picture's number, so pictures differ from each other but repeat from run to run.
  QImage image(820, 820, QImage::Format_RGB32);
  std::mt19937 random(seed);
  for (int y = 0; y < image.height(); ++y) {
    auto* row = reinterpret_cast<QRgb*>(image.scanLine(y));
    // The top byte is the unused alpha of RGB32, which Qt expects to be 0xff.
    for (int x = 0; x < image.width(); ++x) row[x] = random() | 0xff000000u;
  }
  image.save(QString::fromStdString(path.string()), "PNG");
}

}  // namespace

std::vector<double> share_to_student_ms(int pictures) {
  // Declared before the app and the pair, so the service outlives both.
  testing_support::LocalService service(std::vector<std::string>{});
  gui::App app({.manual_clock = true});
  std::vector<gui::WindowHandle<scene::Board>> windows;
  auto pair = bench::ClassPair::in_board_windows(app, service, windows);
  if (!pair) return {};
  bench::ClassSide& teach = pair->teach;
  bench::ClassSide& learn = pair->learn;
  const auto until = [&](const std::function<bool()>& done) { return pair->until(done); };

  // The process id keeps two runs at the same time out of each other's files.
  const auto folder =
      std::filesystem::temp_directory_path() / ("pelu-share-bench-" + std::to_string(::getpid()));
  std::filesystem::create_directories(folder);
  std::vector<double> out;
  for (int i = 0; i < pictures; ++i) {
    const auto path = folder / ("照片" + std::to_string(i) + ".png");
    write_picture(path, static_cast<unsigned>(i));
    // Arrival is seen as growth of this count, so one picture must have landed before the next is
    // sent.
    const std::size_t before = app.read(learn.scene).images.size();
    // The clock starts once the file is on disk; making the noise is not measured.
    const auto start = std::chrono::steady_clock::now();
    teach.scene.update(
        app, [&](CloudScene& s, CloudScene::Cx& cx) { s.send_local_file(path, std::nullopt, cx); });
    if (!until([&] { return app.read(learn.scene).images.size() > before; })) {
      std::fprintf(stderr, "picture %d never reached the student: %s\n", i,
                   app.read(teach.scene).pending_inserts.empty()
                       ? ""
                       : app.read(teach.scene).pending_inserts[0].failure.value_or("").c_str());
      break;
    }
    app.run_until_parked();  // the student's board paints it
    out.push_back(
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
            .count());
  }
  // The pair lets go of its scenes before the windows they were set up with are closed.
  pair.reset();
  for (auto& window : windows) app.close_window(window);
  app.run_until_idle();
  // With an error code a failed removal does not throw, and the figures are still returned.
  std::error_code ec;
  std::filesystem::remove_all(folder, ec);
  return out;
}

}  // namespace cloud_bench
