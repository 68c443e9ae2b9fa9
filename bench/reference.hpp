#pragma once
// A goal in milliseconds holds on one machine only: a slower or busier machine misses it with
// the same code. So each frame, stall and latency is judged as a ratio to a reference workload
// the same program runs in the same run (a busier machine slows both alike), and its
// milliseconds are printed beside it as information.
#include <QColor>
#include <QFont>
#include <QImage>
#include <QPainter>
#include <QSize>
#include <QString>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "goal.hpp"
#include "rounds.hpp"

namespace bench {

// The names a ratio goal takes after its reference.
inline constexpr std::string_view kPlainPaint = "plain_paint";  // a frame's reference
inline constexpr std::string_view kOnThread = "on_thread";      // a stall's: the work done inline

// The frame reference: a window of the same size painted with plain QPainter fills and text, as
// a list screen is drawn (a background, a card per row with two runs of text), at the window's
// scale. What a frame costs beyond this is what our own drawing adds. The text is Latin in the
// platform's default font: the fonts a program registers for Chinese then leave it the same
// workload in every program.
class PaintReference {
 public:
  explicit PaintReference(QSize size, double scale = 1.0)
      : size_(size),
        image_(
            QSize(static_cast<int>(size.width() * scale), static_cast<int>(size.height() * scale)),
            QImage::Format_ARGB32_Premultiplied) {
    image_.setDevicePixelRatio(scale);
    font_.setPixelSize(14);
    paint();  // the glyph cache filled once, as a real frame finds it
  }

  void paint() {
    QPainter p(&image_);
    p.setFont(font_);
    p.fillRect(QRect(QPoint(0, 0), size_), QColor(248, 248, 250));
    constexpr int kRow = 32;
    const int columns = std::max(1, size_.width() / 440);
    const int column_width = size_.width() / columns;
    int n = 0;
    for (int c = 0; c < columns; ++c) {
      for (int y = 8; y + kRow <= size_.height(); y += kRow, ++n) {
        const QRect card(c * column_width + 8, y, column_width - 16, kRow - 4);
        p.fillRect(card, n % 2 == 0 ? QColor(255, 255, 255) : QColor(236, 240, 246));
        p.fillRect(QRect(card.left(), card.top(), 4, card.height()), QColor(66, 120, 220));
        p.setPen(QColor(30, 30, 36));
        p.drawText(card.adjusted(12, 0, -120, 0), Qt::AlignVCenter | Qt::AlignLeft,
                   QStringLiteral("Row %1: today we learn to write ni hao and xie xie").arg(n));
        p.setPen(QColor(110, 110, 120));
        p.drawText(card.adjusted(0, 0, -8, 0), Qt::AlignVCenter | Qt::AlignRight,
                   QStringLiteral("Lesson %1 · 12:%2").arg(n % 40).arg(n % 60, 2, 10, QChar('0')));
      }
    }
  }

  // Mean milliseconds of a frame over `frames`, timed as the frames it stands beside are.
  double frame_ms(int frames = 20, Timing timing = Timing::wall) {
    if (timing == Timing::thread_cpu) {
      const double start = thread_cpu_seconds();
      for (int i = 0; i < frames; ++i) paint();
      return (thread_cpu_seconds() - start) * 1e3 / frames;
    }
    const auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < frames; ++i) paint();
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
               .count() /
           frames;
  }

 private:
  QSize size_;
  QImage image_;
  QFont font_;
};

// The median wall milliseconds of `work` done straight on the calling thread over `runs`: the
// reference a stall is judged against (the stall it would be with no thread beside the UI's).
inline double on_thread_ms(const std::function<void()>& work, int runs = 5,
                           Timing timing = Timing::wall) {
  std::vector<double> ms;
  for (int i = 0; i < runs; ++i) {
    if (timing == Timing::thread_cpu) {
      const double start = thread_cpu_seconds();
      work();
      ms.push_back((thread_cpu_seconds() - start) * 1e3);
      continue;
    }
    const auto start = std::chrono::steady_clock::now();
    work();
    ms.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
                     .count());
  }
  return median(std::move(ms));
}

// Today's quiet figure of the frame reference at 1300 x 900, the size every measured window
// has: its median frame alone in a process, 1.9-2.2 ms over four runs at load 35-40 on the
// 15-core build machine (CPU time equal to wall time, so no turns lost to other programs).
inline constexpr double kPlainPaintQuietMs = 2.0;

// A ratio limit with the millisecond goal's meaning on the machine its reference was quiet on,
// to three significant figures.
inline double ratio_limit(double ms_goal, double quiet_reference_ms) {
  char text[32];
  std::snprintf(text, sizeof text, "%.3g", ms_goal / quiet_reference_ms);
  return std::strtod(text, nullptr);
}

// Prints the goal judged as a ratio, `GOAL <name>_vs_<reference> <ratio> <limit> met|missed`
// (the name without its `_ms`; the limit the millisecond goal over the reference's quiet
// figure), and beside it, as information, its milliseconds against the millisecond goal:
// `INFO <name> <ms> <ms goal> <reference> <reference ms>`. A figure that could not be measured
// (a huge ms, or no reference) misses.
inline void print_vs_reference(std::string_view ms_name, double ms, double ms_goal,
                               std::string_view reference, double reference_ms,
                               double quiet_reference_ms) {
  std::string_view base = ms_name;
  if (base.ends_with("_ms")) base.remove_suffix(3);
  const std::string name = std::string(base) + "_vs_" + std::string(reference);
  const double ratio = reference_ms > 0 ? ms / reference_ms : 1e9;
  std::printf("INFO %.*s %.4g %g %.*s %.4g\n", static_cast<int>(ms_name.size()), ms_name.data(), ms,
              ms_goal, static_cast<int>(reference.size()), reference.data(), reference_ms);
  print_goal(name, ratio, ratio_limit(ms_goal, quiet_reference_ms), true);
}

// A frame's goal against the plain paint of the window.
inline void print_frame_vs_plain_paint(std::string_view ms_name, double ms, double ms_goal,
                                       double plain_paint_ms) {
  print_vs_reference(ms_name, ms, ms_goal, kPlainPaint, plain_paint_ms, kPlainPaintQuietMs);
}

}  // namespace bench
