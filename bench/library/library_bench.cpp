// The library screen at 1300 x 900 against the local classroom service: one full frame of a
// grid of 500 materials with their thumbnails, and one keystroke in the search box over 2,000
// materials until the next frame is drawn (the filter, lower-casing and sort run at render).
#include <stdlib.h>

#include <QImage>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "core/control/dev_login.hpp"
#include "desktop/app/assets.hpp"
#include "desktop/gui/app/context_impl.hpp"
#include "desktop/gui/gui.hpp"
#include "desktop/library/library_view.hpp"
#include "goal.hpp"
#include "local_service.hpp"
#include "rounds.hpp"

namespace {

using library::LibraryView;
using Json = nlohmann::ordered_json;

constexpr const char* kGridCourse = "0b6f8a3e-1c2d-4e5f-8a9b-0c1d2e3f4a5b";
constexpr const char* kSearchCourse = "1c7f9b4e-2d3e-4f60-9bac-1d2e3f4a5b6c";
constexpr int kDistinctPictures = 100;

double ms_since(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

struct Screen {
  gui::AnyWindowHandle window;
  gui::Entity<LibraryView> view;
};

Screen open_screen(gui::App& app, const control::ControlClient& client, const std::string& tenant,
                   const char* course) {
  gui::WindowOptions options;
  options.size = {1300, 900};
  Screen s;
  s.window = app.open_window<LibraryView>(options, [&](gui::Window&, gui::App& a) {
    s.view = a.new_entity<LibraryView>([&](LibraryView::Cx& cx) {
      return LibraryView::make(client, tenant, course, "基准课程", cx);
    });
    return s.view;
  });
  if (!app.run_until_idle(std::chrono::seconds(60))) throw std::runtime_error("load hung");
  const LibraryView& v = app.read(s.view);
  if (!v.library || v.busy) throw std::runtime_error("library not loaded: " + v.status);
  return s;
}

double frame_ms(gui::App& app, const Screen& s) {
  app.update(s.view, [](LibraryView&, LibraryView::Cx& cx) { cx.notify(); });
  const auto start = std::chrono::steady_clock::now();
  (void)app.update_window(s.window, [](gui::Window& w, gui::App& a) { w.draw(a); });
  return ms_since(start);
}

// Distinct pictures of a thumbnail's largest size, shared round-robin by the versions.
void give_thumbnails(gui::App& app, const Screen& s) {
  std::vector<gui::Image> pictures;
  for (int i = 0; i < kDistinctPictures; ++i) {
    QImage image(480, 360, QImage::Format_ARGB32);
    image.fill(QColor::fromHsv(i * 3 % 360, 120, 220));
    pictures.push_back(gui::ImageData::from_qimage(image));
  }
  app.update(s.view, [&](LibraryView& v, LibraryView::Cx& cx) {
    std::size_t i = 0;
    for (const auto& asset : v.library->assets)
      if (asset.current_version_id) v.thumbnails[*asset.current_version_id] = pictures[i++ % pictures.size()];
    cx.notify();
  });
}

}  // namespace

int main() {
  int status = 0;
  try {
    char folder[] = "/tmp/library-bench-XXXXXX";
    if (::mkdtemp(folder) == nullptr) throw std::runtime_error("no temporary folder");
    ::setenv("HOME", folder, 1);
    ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
    testing_support::LocalService service(std::vector<std::string>{});
    service.assets(Json{{"pageSize", 200}, {"seed", {{"count", 500}, {"courseId", kGridCourse}}}});
    service.assets(Json{{"seed", {{"count", 2000}, {"courseId", kSearchCourse}}}});
    auto client = control::ControlClient::create(service.address(), control::ClientOptions{});
    if (!client || !control::dev_login(*client, "teacher")) throw std::runtime_error("no sign-in");

    gui::App app;
    app.set_assets(::app::assets());
    Screen grid = open_screen(app, *client, service.tenant(), kGridCourse);
    give_thumbnails(app, grid);
    for (int warm = 0; warm < 5; ++warm) (void)frame_ms(app, grid);
    std::vector<double> frames;
    for (int i = 0; i < 60; ++i) frames.push_back(frame_ms(app, grid));
    const double grid_ms = bench::median(frames);
    app.close_window(grid.window);
    app.run_until_idle();

    Screen search = open_screen(app, *client, service.tenant(), kSearchCourse);
    for (int warm = 0; warm < 5; ++warm) (void)frame_ms(app, search);
    // Keystrokes typed and taken back: "素材 1", "素材 12", … each one frame.
    const std::vector<std::string> typed = {"素", "素材", "素材 ", "素材 1", "素材 12", "素材 1",
                                            "素材 ", "素材", "素", ""};
    // Until the frame is drawn; what the keystroke leaves pending runs afterwards, off the clock.
    std::vector<double> keys;
    for (int round = 0; round < 6; ++round) {
      for (const auto& text : typed) {
        const auto start = std::chrono::steady_clock::now();
        app.update(app.read(search.view).search, [&](library::TextInput& t, library::TextInput::Cx& c) {
          t.set_text(text, c);
        });
        (void)app.update_window(search.window, [](gui::Window& w, gui::App& a) { w.draw(a); });
        keys.push_back(ms_since(start));
        app.run_until_parked();
      }
    }
    const double key_ms = bench::median(keys);
    const double idle_ms = frame_ms(app, search);
    std::printf("500 materials with thumbnails at 1300 x 900: median frame %.2f ms of %zu\n",
                grid_ms, frames.size());
    std::printf("search over 2,000 materials: median keystroke to frame %.2f ms of %zu "
                "(an unchanged frame of the same screen %.2f ms)\n",
                key_ms, keys.size(), idle_ms);
    bench::print_goal("library_grid_frame_ms", grid_ms, 8, true);
    bench::print_goal("library_search_keystroke_ms", key_ms, 8, true);
    app.close_window(search.window);
    app.run_until_idle();
    std::error_code ignored;
    std::filesystem::remove_all(folder, ignored);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "library_bench: %s\n", e.what());
    status = 1;
  }
  return status;
}
