// Video playback and PDF pages on the board: the CPU share of one core while a player plays a
// 720p30 H.264 clip in real time for 10 s (peer: ffmpeg decoding the same clip at its real rate),
// and the time to render an A4 page at 2048 pixels tall (peer: Qt PDF's render alone).
#include <sys/resource.h>
#include <sys/wait.h>

#include <QBuffer>
#include <QGuiApplication>
#include <QPdfDocument>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "desktop/media/fixture_video.hpp"
#include "desktop/native/wexa.h"
#include "desktop/pdf/pdf.hpp"
#include "goal.hpp"
#include "support/pdf_fixture.hpp"

namespace {

using Clock = std::chrono::steady_clock;

// User plus system time, summed since the process began, so a single reading means little and
// callers subtract two. RUSAGE_SELF covers all threads of this process. RUSAGE_CHILDREN covers
// only children that have ended and been waited for.
double cpu_seconds(int who) {
  rusage usage{};
  getrusage(who, &usage);
  auto s = [](timeval t) { return static_cast<double>(t.tv_sec) + t.tv_usec / 1e6; };
  return s(usage.ru_utime) + s(usage.ru_stime);
}

// CPU share of one core while a player plays the clip for `seconds`, the desktop reading
// frames as it would at 60 Hz.
double player_cpu_pct(const std::filesystem::path& clip, double seconds) {
  VideoPlayer* player = wexa_video_open(clip.c_str(), 0);
  wexa_video_command(player, 3, 1);
  wexa_video_command(player, 1, 0);
  // Room to spare: at four bytes a pixel a 1280 x 720 frame takes 3,686,400 bytes, and this holds
  // 6,553,600.
  std::vector<unsigned char> buffer(1280 * 1280 * 4);
  // Read after the player is open and its commands are sent, so the cost of those calls stays out
  // of the share.
  const double cpu0 = cpu_seconds(RUSAGE_SELF);
  const auto start = Clock::now();
  auto next = start;
  int frames = 0;
  while (Clock::now() - start < std::chrono::duration<double>(seconds)) {
    wexa_video_status(player);
    std::uint32_t w = 0, h = 0;
    // Only a positive result counts as a frame. Ten seconds at 60 Hz is about 600 polls, while a
    // 30 fps clip has about 300 frames to give, so many polls find nothing new.
    if (wexa_video_read_frame(player, buffer.data(), static_cast<std::uint32_t>(buffer.size()), &w,
                              &h) > 0)
      ++frames;
    // The deadline moves on from the previous deadline, not from now. One late pass therefore does
    // not shift the later ones: sleep_until returns at once until the loop has caught up.
    next += std::chrono::microseconds(16'667);
    std::this_thread::sleep_until(next);  // the UI's frame clock
  }
  // The measured time, not `seconds`, is the divisor, because the last pass may run past the
  // limit.
  const double wall = std::chrono::duration<double>(Clock::now() - start).count();
  const double cpu = cpu_seconds(RUSAGE_SELF) - cpu0;
  wexa_video_close(player);
  std::printf("%-34s %8.1f %% (%d frames shown)\n", "player 720p30 cpu", 100 * cpu / wall, frames);
  return 100 * cpu / wall;
}

// Gives -1 when the command fails. The scale and format filters make the peer produce 1280 x 720
// BGRA pixels, not just decode.
double ffmpeg_cpu_pct(const std::filesystem::path& clip) {
  const double cpu0 = cpu_seconds(RUSAGE_CHILDREN);
  const auto start = Clock::now();
  const std::string command = "ffmpeg -nostdin -loglevel error -threads 1 -re -i " +
                              fixture_video::quoted(clip) +
                              " -vf scale=1280:720,format=bgra -f null - >/dev/null 2>&1";
  if (std::system(command.c_str()) != 0) return -1;
  const double wall = std::chrono::duration<double>(Clock::now() - start).count();
  // std::system has waited for the shell by now, so ffmpeg's time is already in the children's
  // total.
  const double pct = 100 * (cpu_seconds(RUSAGE_CHILDREN) - cpu0) / wall;
  std::printf("%-34s %8.1f %%\n", "peer ffmpeg -re 720p30 cpu", pct);
  return pct;
}

// Fastest of `runs` renders of the first page, or -1 as soon as one fails. The width follows from
// A4's 595 x 842 points: 2048 * 595 / 842 is about 1447.
double render_ms(const pdf::PdfSource& source, int runs) {
  double best = 1e9;
  for (int i = 0; i < runs; ++i) {
    const auto t0 = Clock::now();
    auto raster = pdf::render_page_bgra(source, 0, 1447, 2048);
    const double ms = std::chrono::duration<double, std::milli>(Clock::now() - t0).count();
    if (!raster) return -1;
    best = std::min(best, ms);
  }
  return best;
}

// Each run starts from the raw bytes with a new document, so its time covers the copy, the load
// and the render.
double qt_render_ms(const std::vector<std::uint8_t>& bytes, int runs) {
  double best = 1e9;
  for (int i = 0; i < runs; ++i) {
    const auto t0 = Clock::now();
    QByteArray data(reinterpret_cast<const char*>(bytes.data()),
                    static_cast<qsizetype>(bytes.size()));
    // Declared before the document, which reads from it, so that it is destroyed after it.
    QBuffer device(&data);
    device.open(QIODevice::ReadOnly);
    QPdfDocument document;
    document.load(&device);
    const QImage image = document.render(0, QSize(1447, 2048));
    const double ms = std::chrono::duration<double, std::milli>(Clock::now() - t0).count();
    if (image.isNull()) return -1;
    best = std::min(best, ms);
  }
  return best;
}

}  // namespace

int main(int argc, char** argv) {
  QGuiApplication app(argc, argv);
  std::string pattern = (std::filesystem::temp_directory_path() / "pelu-bench-XXXXXX").string();
  const std::filesystem::path dir = mkdtemp(pattern.data());
  const auto clip = dir / "720p30.mp4";
  if (!fixture_video::h264_aac(clip, 1280, 720, 12)) {
    std::fprintf(stderr, "media_bench: ffmpeg could not make the clip\n");
    return 1;
  }
  const double ours = player_cpu_pct(clip, 10);
  ffmpeg_cpu_pct(clip);

  const auto bytes = test_pdf::make(1);
  const auto source = pdf::from_bytes(bytes);
  double page_ms = 0, peer_ms = 0;
  // Both renderers run one after the other on this thread, so they do not compete for the
  // processor. The join makes the two results safe to read here.
  std::thread worker([&] {
    page_ms = render_ms(source, 10);
    peer_ms = qt_render_ms(bytes, 10);
  });
  worker.join();
  std::printf("%-34s %8.1f ms\n", "pdf page 1447x2048 render", page_ms);
  std::printf("%-34s %8.1f ms\n", "peer Qt PDF render alone", peer_ms);
  std::filesystem::remove_all(dir);

  bench::print_goal("video_720p30_cpu_pct", ours, 25, true);
  bench::print_goal("pdf_page_2048_ms", page_ms, 60, true);
  return 0;
}
