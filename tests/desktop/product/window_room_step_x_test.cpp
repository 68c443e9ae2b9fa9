// The product check's room step with its press, under real X input: the product window on a
// private X server shows the teacher's class with a courseware page on the board; the step opens
// the smoke menu and presses the page's middle through the server. The press reaches the page
// (its commit comes back) and the page's report of it closes the menu.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <QApplication>
#include <QCoreApplication>
#include <QWidget>
#include <fstream>
#include <memory>
#include <optional>
#include <thread>

#include "core/control/temp_folder.hpp"
#include "desktop/check_support/failure.hpp"
#include "desktop/cloud_scene/courseware/control.hpp"
#include "desktop/native/web/engine.hpp"
#include "desktop/native/window_handle.hpp"
#include "desktop/native/window_steps.hpp"
#include "desktop/product/check/page_click_check.hpp"
#include "desktop/product/check/window_room_step.hpp"
#include "product/product_fixture.hpp"
#include "room/room_class.hpp"
#include "support/call/engine_on_x.hpp"

namespace product::testing {
namespace {

using check::RoomStepRequest;
using namespace std::chrono_literals;

[[maybe_unused]] auto* const environment =
    ::testing::AddGlobalTestEnvironment(new testing_support::EngineOnX("1600x1000x24"));

// Each press inside the page counts, and the count goes out as the page's state.
constexpr const char* kPressPage = R"HTML(<!doctype html><html><head><meta charset="utf-8">
<style>html, body { margin: 0; height: 100%; background: #60a0e0; }</style></head>
<body><script>
  window.state = {presses: 0};
  document.addEventListener('pointerdown', () => {
    window.state = {presses: window.state.presses + 1};
    pelu.commit(window.state);
  });
  pelu.connect({state: () => window.state, restore: d => { window.state = d; }});
</script></body></html>)HTML";

class WindowRoomStepOnX : public room::testing::RoomClass {
 protected:
  void SetUp() override {
    ASSERT_TRUE(testing_support::EngineOnX::ready());
    room::testing::RoomClass::SetUp();
    if (HasFatalFailure()) return;
    // The teacher's class lives in the product window alone, as in the product check: its page
    // windows open there.
    teacher.driver.reset();
    app.close_window(teacher.window);
    gui::WindowOptions options;
    options.size = {1280, 800};
    product = app.open_window<ProductRoot>(options, [&](gui::Window&, gui::App& a) {
      root = a.new_entity<ProductRoot>([](ProductRoot::Cx& cx) {
        return ProductRoot::make({"peluclass", "--product-ui-smoke"}, cx);
      });
      return root;
    });
    app.run_until_idle();
  }
  void TearDown() override {
    for (gui::AnyWindowHandle w : app.windows())
      if (w == product) app.close_window(w);
    root = {};
    room::testing::RoomClass::TearDown();
  }
  std::string step(RoomStepRequest request) {
    request.teacher = teacher.view;
    request.second = student.view;
    try {
      const auto done = check::step_room(app, product, root, request);
      if (!done) return done.error();
    } catch (const check_support::CheckFailure& failure) {
      return failure.sentence;
    }
    return "";
  }
  // Turns of the Qt loop and the app, the product window drawn each time, until `done`.
  bool drawn_until(const std::function<bool()>& done) {
    for (int i = 0; i < 1500; ++i) {
      QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
      app.advance_clock(room::kRoomPollPeriod);
      app.run_until_idle();
      (void)app.update_window(product, [](gui::Window& w, gui::App& a) { w.draw(a); });
      student.driver->draw();
      if (done()) return true;
      std::this_thread::sleep_for(10ms);
    }
    return false;
  }
  const cloud_scene::CloudScene& scene() const { return app.read(v(teacher).live_document); }

  OwnHome home;
  gui::AnyWindowHandle product;
  gui::Entity<ProductRoot> root;
};

TEST_F(WindowRoomStepOnX, ThePressLandsInTheLivePageAndClosesTheMenu) {
  ASSERT_EQ(step({.action = 26}), "");  // the window shows the teacher's class
  ASSERT_TRUE(drawn_until([&] { return scene().can_edit_materials; }));
  // Over the other windows, so the server hands the press to this one.
  (void)app.update_window(product, [](gui::Window& w, gui::App&) {
    if (QWidget* widget = QWidget::find(static_cast<WId>(native::window_native_handle(w))))
      widget->raise();
  });

  TempFolder folder;
  std::ofstream(folder.path() / "index.html") << kPressPage;
  app.update(v(teacher).live_document,
             [&](cloud_scene::CloudScene& s, cloud_scene::CloudScene::Cx& cx) {
               s.send_local_file(folder.path(), scene::Vec2{80, 60}, cx);
             });
  const auto page = [&]() -> const cloud_scene::courseware::CoursewareControl* {
    const auto& all = scene().courseware.controls;
    return all.empty() ? nullptr : &all.begin()->second;
  };
  const std::string untouched =
      cloud_scene::courseware::page_state_hash("index.html", Json{{"presses", 0}});
  // The page runs in its window on the teacher's board and leads.
  ASSERT_TRUE(drawn_until([&] {
    const auto* p = page();
    return p && p->connected && p->applied_hash == untouched &&
           app.read(app.read(v(teacher).classroom).board).embedded().page_hosts.size() == 1;
  }));

  const auto presses = [&] {
    const auto counted = check::press_counter(app, product, teacher.view);
    EXPECT_TRUE(counted) << counted.error();
    return counted.value_or(0);
  };
  const std::uint64_t before = presses();
  ASSERT_EQ(step({.open_menu = true, .press = true, .action = 26}), "");
  EXPECT_TRUE(v(teacher).smoke_menu_open(app)) << "the press arrives only after the step";
  const std::string pressed =
      cloud_scene::courseware::page_state_hash("index.html", Json{{"presses", 1}});
  EXPECT_TRUE(drawn_until([&] { return page()->applied_hash == pressed; }))
      << "the press never reached the page";
  EXPECT_TRUE(drawn_until([&] { return !v(teacher).smoke_menu_open(app); }))
      << "a press inside the page left the menu open";
  // The page reported the press; a press on the board beside the page is the board's own and
  // leaves the page's count alone.
  const std::uint64_t reported = presses();
  EXPECT_TRUE(check::press_reached_page(before, reported));
  const auto beside = v(teacher).first_live_item_screen_origin(1.25f, 0.5f, app);
  ASSERT_TRUE(beside);
  ASSERT_TRUE(native::step_drag(app, product, *beside, *beside));
  for (int i = 0; i < 20; ++i) (void)drawn_until([] { return true; });
  EXPECT_FALSE(check::press_reached_page(reported, presses()))
      << "a press on the board reached as far as the page";
}

}  // namespace
}  // namespace product::testing
