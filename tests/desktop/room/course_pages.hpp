/*
 * Opens real product windows for the teacher and the student of an ended lesson and brings each to
 * the page of that lesson's course. open_course_page builds the window, replaces the ways out to
 * the system, connects, signs in and then opens the page, waiting between these steps because
 * connecting and signing in finish later. The remaining helpers draw a window and search its dump.
 * Each side owns its root and driver, which TearDown releases before the base class takes the rest
 * down.
 */
#pragma once
// The ended-lesson class with each user's own product window on the lesson's course page.
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "core/control/dev_login.hpp"
#include "desktop/product/product_root.hpp"
#include "desktop/product/works.hpp"
#include "ended_lesson.hpp"

namespace room::testing {

using product::ProductRoot;

// One user's product window, signed in on a connection of its own; what it hands the system is
// kept here, so nothing opens a browser or a player.
struct ProductSide {
  // Empty until open_course_page has run, which lets TearDown pass over a side that a test did not
  // use.
  std::optional<gui::WindowHandle<ProductRoot>> window;
  gui::Entity<ProductRoot> root;
  std::optional<gui::TestDriver> driver;
  std::vector<std::string> handed;
};

class CoursePages : public EndedLesson {
 protected:
  void TearDown() override {
    for (ProductSide* side : {&teacher_pages, &student_pages}) {
      // The driver works on the window, so it goes first, then the window, then the handle to its
      // root.
      side->driver.reset();
      if (side->window) app.close_window(*side->window);
      side->root = {};
    }
    // Lets the work queued by the closing windows run while the base class's service still exists.
    app.run_until_idle();
    EndedLesson::TearDown();
  }

  // The identity's product window on the lesson's course page.
  void open_course_page(ProductSide& side, const char* identity) {
    ::setenv("WEXA_CLASSROOM_URL", service.address().c_str(), 1);
    gui::WindowOptions o;
    o.size = {1300, 900};
    // open_window returns only the window's handle, so the root is kept from inside the builder.
    side.window = app.open_window<ProductRoot>(o, [&](gui::Window&, gui::App& a) {
      side.root = a.new_entity<ProductRoot>([](ProductRoot::Cx& cx) {
        return ProductRoot::make({"peluclass", "--product-ui-smoke"}, cx);
      });
      return side.root;
    });
    // The replacements have to be in place before connect() starts any work. They hold the side by
    // reference, so it must outlive its window.
    side.root.update(app, [&side](ProductRoot& r, ProductRoot::Cx& cx) {
      r.openers.address = [&side](const std::string& address) {
        side.handed.push_back("address " + address);
        return product::OpenResult();
      };
      r.openers.file = [&side](const std::filesystem::path& file) {
        side.handed.push_back("file " + file.string());
        return product::OpenResult();
      };
      r.record_event = [](std::string_view, const Json&) {};
      r.connect(cx);
    });
    side.driver.emplace(app, *side.window);
    ASSERT_TRUE(until([&] { return r(side).client.has_value() && !r(side).busy; }))
        << r(side).status;
    // The client and the identity are copied into the task, because it may run after this update
    // has returned. A failed sign-in or load comes back as the task's error and shows up in the
    // status text of the check below.
    side.root.update(app, [identity](ProductRoot& r, ProductRoot::Cx& cx) {
      r.run_task(
          "正在登录…",
          [client = *r.client, identity = std::string(identity)] {
            if (auto in = control::dev_login(client, identity); !in)
              return product::ProductTaskResult(std::unexpected(in.error()));
            auto data = control::load_account_data(client, std::nullopt);
            if (!data) return product::ProductTaskResult(std::unexpected(data.error()));
            return product::ProductTaskResult(product::AccountLoaded{std::move(*data)});
          },
          cx);
    });
    ASSERT_TRUE(until([&] { return r(side).signed_in() && !r(side).busy; })) << r(side).status;
    side.root.update(app, [&](ProductRoot& r, ProductRoot::Cx& cx) {
      // A student reaches the course through the family's page, other roles through the studio's.
      if (r.role_in_studio() == "student")
        r.open_family_course(lesson.course_id, cx);
      else
        r.open_course(lesson.course_id, cx);
    });
  }
  const ProductRoot& r(const ProductSide& side) { return app.read(side.root); }
  std::string window_dump(ProductSide& side) {
    // Draws first, so that the dump shows the present state and not the last frame.
    side.driver->draw();
    return side.driver->dump();
  }
  bool window_has(ProductSide& side, const std::string& id) {
    // The space after the id keeps a longer id with the same beginning from matching.
    return window_dump(side).find("#" + id + " ") != std::string::npos;
  }
  bool window_shows(ProductSide& side, const std::string& text) {
    return window_dump(side).find(text) != std::string::npos;
  }
  void shoot_window(ProductSide& side, const char* name) {
    // Without PELU_SHOTS set, no picture is written.
    if (const char* dir = std::getenv("PELU_SHOTS"))
      side.driver->save_png(std::string(dir) + "/" + name + ".png");
  }

  ProductSide teacher_pages, student_pages;
};

}  // namespace room::testing
