// The class recorder in real time: a 1300 x 900 synthetic class window drawn at 15 frames per
// second, a microphone fed in 20 ms blocks, recorded for 20 s. Reports the recorder's CPU share
// of one core (the drawing and feeding threads excluded) and how far the file's duration drifts
// from the wall time between start and stop (which includes the rest of the last frame).
#include <QFont>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <thread>
#include <vector>

#include "desktop/native/call/hand_over.hpp"
#include "desktop/native/media_file.hpp"
#include "desktop/native/recorder/frame_tap.hpp"
#include "desktop/native/wexa.h"
#include "goal.hpp"

namespace {

constexpr std::intptr_t kWindow = 0xbe4c;
constexpr int kSeconds = 20;

double thread_cpu_seconds() {
  timespec t{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) + t.tv_nsec / 1e9;
}
double process_cpu_seconds() {
  timespec t{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) + t.tv_nsec / 1e9;
}

// A board with a grid, a toolbar, text and handwriting that grows by 12 px a frame.
QImage draw_board(int frame) {
  QImage image(1300, 900, QImage::Format_ARGB32_Premultiplied);
  QPainter p(&image);
  p.fillRect(image.rect(), QColor(0xFA, 0xFA, 0xF5));
  p.setPen(QColor(0xDD, 0xE3, 0xEA));
  for (int x = 0; x < 1300; x += 40) p.drawLine(x, 60, x, 900);
  for (int y = 60; y < 900; y += 40) p.drawLine(0, y, 1300, y);
  p.fillRect(0, 0, 1300, 60, QColor(0x24, 0x28, 0x2D));
  p.setPen(Qt::black);
  p.setFont(QFont("Noto Sans CJK SC", 28));
  p.drawText(80, 160, QString::fromUtf8("你好，今天我们学习汉字 · Lesson 12"));
  QPainterPath ink;
  ink.moveTo(100, 400);
  for (int i = 0; i < frame * 12 % 4000; i += 6)
    ink.lineTo(100 + (i % 1000), 400 + 120 * std::sin(i / 40.0) + 150 * (i / 1000));
  p.setPen(QPen(QColor(0xD0, 0x30, 0x30), 4));
  p.drawPath(ink);
  return image;
}

}  // namespace

int main(int argc, char** argv) {
  ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
  QGuiApplication app(argc, argv);  // text on the synthetic board needs the font system
  const auto folder = std::filesystem::temp_directory_path() / "pelu-recorder-bench";
  std::filesystem::remove_all(folder);
  std::filesystem::create_directories(folder);
  const auto path = folder / "bench.mp4";
  ::setenv("PULSE_SERVER", "unix:/nonexistent/socket", 1);  // the sound is the microphone

  native::recorder::frame_tap::publish(kWindow, nullptr);
  const QImage first = draw_board(0);
  native::recorder::frame_tap::publish(kWindow, &first);
  std::atomic<bool> running{true};
  std::atomic<double> helper_cpu{0};

  const double cpu_before = process_cpu_seconds();
  const auto started = std::chrono::steady_clock::now();
  if (wexa_recording_start(kWindow, path.c_str(), 0, 0, 0, 0, 1080) != 1) {
    std::fprintf(stderr, "recorder_bench: %s\n", wexa_recording_status());
    return 1;
  }
  const auto began = std::chrono::steady_clock::now();
  std::thread painter([&] {
    const double c0 = thread_cpu_seconds();
    for (int frame = 1; running.load(); ++frame) {
      const QImage image = draw_board(frame);
      native::recorder::frame_tap::publish(kWindow, &image);
      std::this_thread::sleep_until(began + std::chrono::microseconds(frame * 1'000'000 / 15));
    }
    helper_cpu.fetch_add(thread_cpu_seconds() - c0);
  });
  std::thread microphone([&] {
    const double c0 = thread_cpu_seconds();
    std::vector<std::int16_t> block(960);
    long n = 0;
    for (int k = 1; running.load(); ++k) {
      for (auto& s : block)
        s = static_cast<std::int16_t>(8000 * std::sin(2 * M_PI * 220 * n++ / 48000.0));
      native::call::feed_recording_microphone(block.data(), block.size(), 48000, 1);
      std::this_thread::sleep_until(began + std::chrono::milliseconds(20 * k));
    }
    helper_cpu.fetch_add(thread_cpu_seconds() - c0);
  });
  // The file ends with the frame in progress at the stop, up to one frame (67 ms) after it; a
  // stop in the middle of a frame measures the typical case, not the luck of a frame boundary.
  std::this_thread::sleep_until(began + std::chrono::seconds(kSeconds) +
                                std::chrono::microseconds(1'000'000 / 30));
  const auto stopping = std::chrono::steady_clock::now();
  wexa_recording_stop();
  running.store(false);
  painter.join();
  microphone.join();
  const double cpu = process_cpu_seconds() - cpu_before - helper_cpu.load();
  const double wall = std::chrono::duration<double>(stopping - started).count();
  const double recorded_wall_ms =
      std::chrono::duration<double, std::milli>(stopping - began).count();

  const native::Json status = native::recording_status();
  const native::Json facts = native::media_probe(path.string());
  if (facts.contains("error")) {
    std::fprintf(stderr, "recorder_bench: %s\n", facts.dump().c_str());
    return 1;
  }
  const double duration_ms = facts["durationMs"].get<double>();
  const double drift = std::fabs(duration_ms - recorded_wall_ms);
  const double pct = cpu / wall * 100;
  std::printf(
      "recorded %d s of a 1300x900 window at %d lines: %lld frames, video and sound %.0f "
      "ms (sound %lld ms), %.2f MB, %.0f ms of wall time\n",
      kSeconds, status["lines"].get<int>(), status["frames"].get<long long>(), duration_ms,
      facts["audioMs"].get<long long>(),
      static_cast<double>(std::filesystem::file_size(path)) / 1e6, recorded_wall_ms);
  std::printf("recorder CPU: %.2f s over %.2f s (drawing and feeding excluded)\n", cpu, wall);
  bench::print_goal("recorder_cpu_pct", pct, 60, true);
  bench::print_goal("recorder_drift_ms", drift, 70, true);
  std::filesystem::remove_all(folder);
  return 0;
}
