// Preparing a pasted 5000 × 3000 screenshot against the image library's own decode and PNG
// encode of the same picture, and the UI thread's longest stall between Ctrl+V and the send.
#include <QBuffer>
#include <QClipboard>
#include <QGuiApplication>
#include <QImage>
#include <QImageReader>
#include <QImageWriter>
#include <QMimeData>
#include <QPainter>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <random>
#include <vector>

#include "core/control/temp_folder.hpp"
#include "desktop/app/assets.hpp"
#include "desktop/classroom/classroom_view.hpp"
#include "desktop/gui/app/context_impl.hpp"
#include "desktop/gui/testing/test_driver.hpp"
#include "desktop/workspace/paste/paste_input.hpp"
#include "desktop/workspace/paste/prepare.hpp"
#include "goal.hpp"
#include "paste_to_student.hpp"
#include "reference.hpp"
#include "rounds.hpp"

namespace {

// Today's figure of the preparation done straight on the thread: 884 ms at load 31.
constexpr double kPrepareQuietMs = 884;

namespace paste = workspace::paste;
using Clock = std::chrono::steady_clock;

// A screenshot-like picture: flat panels, gradients and rows of small marks.
QImage screenshot(int w, int h) {
  QImage image(w, h, QImage::Format_RGB32);
  QPainter p(&image);
  QLinearGradient g(0, 0, w, h);
  g.setColorAt(0, QColor(240, 244, 248));
  g.setColorAt(1, QColor(200, 214, 230));
  p.fillRect(image.rect(), g);
  std::mt19937 random(3);
  for (int i = 0; i < 400; ++i) {
    const int x = static_cast<int>(random() % static_cast<unsigned>(w - 200));
    const int y = static_cast<int>(random() % static_cast<unsigned>(h - 40));
    p.fillRect(x, y, 40 + static_cast<int>(random() % 160), 6 + static_cast<int>(random() % 30),
               QColor::fromRgb(random() & 0xffffff));
  }
  p.setPen(Qt::black);
  for (int y = 20; y < h; y += 24)
    p.drawText(10, y, QString("第 %1 行 · lesson notes 2026-12-28").arg(y));
  return image;
}

QByteArray png_of(const QImage& image) {
  QByteArray out;
  QBuffer buffer(&out);
  buffer.open(QIODevice::WriteOnly);
  QImageWriter(&buffer, "png").write(image);
  return out;
}

double ms(Clock::duration d) {
  return std::chrono::duration<double, std::milli>(d).count();
}

// The prepared picture's time against decode + PNG encode of the same bytes, median over rounds;
// the preparation's own median, done straight on this thread, in `prepare_ms`.
double prepare_vs_codec(const QByteArray& png, const std::filesystem::path& root,
                        double& prepare_ms) {
  const paste::PrepareContext context{root / "peluclass-paste", std::chrono::system_clock::now()};
  const std::string bytes(png.constData(), static_cast<std::size_t>(png.size()));
  const auto times = bench::interleaved_seconds(
      5, {[&] {
            auto path = paste::prepare_pasted_file(
                paste::PastedPicture{paste::PictureEncoding::Encoded, bytes}, context);
            if (!path) std::fprintf(stderr, "prepare failed: %s\n", path.error().c_str());
          },
          [&] {
            QBuffer in;
            in.setData(png);
            in.open(QIODevice::ReadOnly);
            QImageReader reader(&in, "png");
            reader.setAllocationLimit(256);
            (void)png_of(reader.read());
          }});
  std::vector<double> ratios;
  for (std::size_t r = 0; r < times[0].size(); ++r) ratios.push_back(times[0][r] / times[1][r]);
  prepare_ms = bench::median(times[0]) * 1000;
  std::printf("prepare %.0f ms, decode + png %.0f ms (medians)\n", prepare_ms,
              bench::median(times[1]) * 1000);
  return bench::median(ratios);
}

// Ctrl+V in a teacher's classroom window with the screenshot on the clipboard: the key's handling
// and the finishing step, each timed on the UI thread; the longest over the rounds.
double ui_stall_ms(gui::App& app, const QByteArray& png) {
  auto media = app.new_entity<call_session::MediaSession>([](call_session::MediaSession::Cx& cx) {
    return call_session::MediaSession(cx, call_session::MediaServices{});
  });
  gui::Entity<classroom::ClassroomView> view;
  gui::WindowOptions o;
  o.size = {1300, 900};
  auto handle = app.open_window<classroom::ClassroomView>(o, [&](gui::Window&, gui::App& a) {
    view = a.new_entity<classroom::ClassroomView>([&](classroom::ClassroomView::Cx& cx) {
      return classroom::ClassroomView("课堂", media, cx);
    });
    return view;
  });
  gui::TestDriver driver(app, handle);
  driver.draw();
  std::optional<Clock::time_point> sent_at;
  classroom::SharedBoardLink link;
  link.state = [](const gui::App&) {
    classroom::SharedBoardState s;
    s.is_teacher = true;
    return s;
  };
  link.send_local_file = [&](const std::filesystem::path&, std::optional<gui::Point>, gui::App&) {
    sent_at = Clock::now();
  };
  view.update(app, [&](classroom::ClassroomView& v, classroom::ClassroomView::Cx& cx) {
    workspace::room::ClassroomRoomState s;
    s.connected = s.is_teacher = s.shared_room = s.room_live = s.operation_allowed =
        s.can_write_board = true;
    v.apply_room_state(s, cx);
    v.attach_cloud(v.board, std::move(link), cx);
  });
  driver.draw();
  double longest = 0;
  for (int round = 0; round < 8; ++round) {
    auto* data = new QMimeData;
    data->setData("image/png", png);
    QGuiApplication::clipboard()->setMimeData(data);
    driver.focus(gui::ElementId("object-board"));
    const auto center = driver.bounds(gui::ElementId("object-board"))->center();
    driver.mouse_move(center);
    sent_at.reset();
    const auto key = Clock::now();
    driver.key_down("v", {.control = true});
    longest = std::max(longest, ms(Clock::now() - key));
    // The finishing step runs as one foreground turn once the preparation is done.
    while (!sent_at) {
      app.run_until_idle();
    }
    const auto before = Clock::now();
    view.update(app, [&](classroom::ClassroomView& v, classroom::ClassroomView::Cx& cx) {
      v.finish_paste(std::filesystem::path("/tmp/none.png"), gui::Point{1, 1}, cx);
    });
    longest = std::max(longest, ms(Clock::now() - before));
    driver.draw();
  }
  return longest;
}

}  // namespace

int main() {
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  gui::App app({.manual_clock = true});
  app.set_assets(::app::assets());
  TempFolder temp;
  const QByteArray big = png_of(screenshot(5000, 3000));
  std::printf("5000 x 3000 screenshot: %lld bytes of PNG\n", static_cast<long long>(big.size()));
  double prepare_ms = 0;
  const double ratio = prepare_vs_codec(big, temp.path(), prepare_ms);
  const double stall = ui_stall_ms(app, big);
#ifdef PELU_BENCH_WITH_SERVICE
  const auto to_student = paste_bench::paste_to_student(png_of(screenshot(1920, 1080)), 5);
  std::printf("1920 x 1080 screenshot to the student: paste %.0f ms, send %.0f ms (medians)\n",
              to_student.paste_ms, to_student.send_ms);
#endif
  bench::print_goal("paste_prepare_vs_codec", ratio, 1.3, true);
  // The stall against the preparation done straight on the thread.
  bench::print_vs_reference("paste_ui_stall_ms", stall, 8, bench::kOnThread, prepare_ms,
                            kPrepareQuietMs);
#ifdef PELU_BENCH_WITH_SERVICE
  bench::print_goal("paste_to_student_vs_send", to_student.ratio, 1.3, true);
#endif
  return 0;
}
