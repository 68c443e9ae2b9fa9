#pragma once
// A studio (or a bare test board) as the root of a real offscreen window on the manual clock,
// over a scripted call host that records what reached it.
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "desktop/app/assets.hpp"
#include "desktop/gui/app/context_impl.hpp"
#include "desktop/gui/testing/test_driver.hpp"
#include "desktop/gui/testing/tree_dump.hpp"
#include "desktop/studio/studio.hpp"

namespace studio::testing {

struct ScriptedHost {
  Json status;  // what the host reports
  int status_reads = 0;
  struct Entered {
    std::string room;
    bool synthetic = false;
    std::string user_id;
  };
  std::vector<Entered> entered;
};

inline StudioHost scripted(const std::shared_ptr<ScriptedHost>& script) {
  StudioHost host;
  host.enter_room = [script](const native::call::RtcCredentials& c, std::string_view room,
                             bool synthetic) -> std::expected<void, std::string> {
    script->entered.push_back({std::string(room), synthetic, c.user_id});
    return {};
  };
  host.status = [script] {
    ++script->status_reads;
    return script->status;
  };
  return host;
}

// The lines the board writes, in order.
struct Lines {
  std::vector<std::string> written;
  std::size_t count(std::string_view prefix) const {
    std::size_t n = 0;
    for (const auto& l : written) n += l.starts_with(prefix);
    return n;
  }
};

struct StudioFixture {
  explicit StudioFixture(bool open_pdf = true) : app({.manual_clock = true}) {
    app.set_assets(::app::assets());
    script = std::make_shared<ScriptedHost>();
    gui::WindowOptions o;
    o.size = {1300, 900};
    o.title = "studio";
    handle = app.open_window<Studio>(o, [&](gui::Window& w, gui::App& a) {
      if (open_pdf) {
        view = open_studio(w, a, scripted(script), false);
      } else {
        view = a.insert_entity(a.reserve_entity<Studio>(),
                               [&](Studio::Cx& cx) { return Studio::make(scripted(script), cx); });
      }
      a.update(a.read(view).board, [&](Board& b, Board::Cx&) {
        b.write_line = [this](std::string_view l) { lines.written.emplace_back(l); };
      });
      return view;
    });
    driver.emplace(app, handle);
    settle();
  }
  ~StudioFixture() {
    driver.reset();
    app.run_until_idle();
  }
  // Background work done, its results applied, one frame drawn.
  void settle() {
    for (int i = 0; i < 4; ++i) {
      app.run_until_idle();
      driver->draw();
    }
  }
  template <class F>
  decltype(auto) board_do(F&& f) {
    return app.update(app.read(view).board,
                      [&](Board& b, Board::Cx& cx) -> decltype(auto) { return f(b, cx); });
  }
  template <class F>
  decltype(auto) studio_do(F&& f) {
    return app.update(view, [&](Studio& s, Studio::Cx& cx) -> decltype(auto) { return f(s, cx); });
  }
  const Studio& s() const { return app.read(view); }
  const Board& b() const { return app.read(s().board); }
  gui::TestDriver& d() { return *driver; }
  gui::Point canvas_at(float x, float y) const {
    return {b().canvas_origin.x + x, b().canvas_origin.y + y};
  }
  // The first text inside the element with this id in the last frame, from the tree dump.
  std::string text_of(const std::string& id) {
    return gui::testing::text_in_dump(driver->dump(), id);
  }

  gui::App app;
  std::shared_ptr<ScriptedHost> script;
  gui::Entity<Studio> view;
  gui::WindowHandle<Studio> handle;
  std::optional<gui::TestDriver> driver;
  Lines lines;
};

}  // namespace studio::testing
