#pragma once
// A product root in an offscreen window of an app on the manual clock, in a home of its own,
// against the tests' local classroom service.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "core/control/dev_login.hpp"
#include "desktop/gui/gui.hpp"
#include "desktop/gui/testing/test_driver.hpp"
#include "desktop/product/product_root.hpp"
#include "desktop/product/works.hpp"
#include "local_service.hpp"
#include "support/product_root_probe.hpp"

namespace product::testing {

using testing_support::LocalService;

// The work of a development sign-in: the identity's login, then its account.
inline Work dev_sign_in_work(control::ControlClient client, std::string identity) {
  return [client = std::move(client), identity = std::move(identity)] {
    if (auto in = control::dev_login(client, identity); !in)
      return ProductTaskResult(std::unexpected(in.error()));
    auto data = control::load_account_data(client, std::nullopt);
    if (!data) return ProductTaskResult(std::unexpected(data.error()));
    return ProductTaskResult(AccountLoaded{std::move(*data)});
  };
}

// HOME and the XDG folders in a fresh folder for the case.
struct OwnHome {
  OwnHome() {
    std::string pattern = (std::filesystem::temp_directory_path() / "product-home-XXXXXX").string();
    folder = ::mkdtemp(pattern.data());
    for (const char* sub : {".local/share", ".config", ".cache"})
      std::filesystem::create_directories(folder / sub);
    ::setenv("HOME", folder.c_str(), 1);
    ::setenv("XDG_DATA_HOME", (folder / ".local/share").c_str(), 1);
    ::setenv("XDG_CONFIG_HOME", (folder / ".config").c_str(), 1);
    ::unsetenv("LOCALAPPDATA");
  }
  ~OwnHome() {
    std::error_code ignored;
    std::filesystem::remove_all(folder, ignored);
  }
  std::filesystem::path folder;
};

// A student's profile stored in the record page as its load would store it.
inline void store_profile(ProductRoot& r, ProductRoot::Cx& cx, std::string_view student_id,
                          model::service::Profile profile) {
  cx.update(r.record_page, [&](student::RecordPage& page, student::RecordPage::Cx& c) {
    const std::string key = page.profile_key(student_id);
    page.profile_slot.finish(page.profile_slot.begin(key), key, std::move(profile));
    c.notify();
  });
}
// The record page as before any profile was loaded.
inline void forget_profiles(ProductRoot& r, ProductRoot::Cx& cx) {
  cx.update(r.record_page,
            [](student::RecordPage& page, student::RecordPage::Cx&) { page.profile_slot = {}; });
}

class ProductFixture : public ::testing::Test {
 protected:
  // Opens the root; with the default arguments it does not connect at start.
  void open(std::vector<std::string> arguments = {"peluclass", "--product-ui-smoke"}) {
    gui::WindowOptions options;
    options.size = window_size;
    window = app.open_window<ProductRoot>(options, [&](gui::Window&, gui::App& a) {
      root = a.new_entity<ProductRoot>(
          [&](ProductRoot::Cx& cx) { return ProductRoot::make(arguments, cx); });
      return root;
    });
    // Nothing reaches the system or the diagnostics log: both are kept here to be read.
    app.update(root, [this](ProductRoot& r, ProductRoot::Cx&) {
      r.openers.address = [this](const std::string& address) {
        handed.push_back("address " + address);
        return OpenResult();
      };
      r.openers.file = [this](const std::filesystem::path& file) {
        handed.push_back("file " + file.string());
        return OpenResult();
      };
      r.record_event = [this](std::string_view event, const Json& fields) {
        events.push_back(std::string(event) + " " + fields.dump());
      };
    });
    driver.emplace(app, window);
    driver->draw();
  }
  void SetUp() override {
    ::setenv("WEXA_CLASSROOM_URL", service.address().c_str(), 1);
    service.reset();
    service.set_classroom();
  }
  void TearDown() override {
    driver.reset();
    for (auto w : app.windows()) app.close_window(w);
    root = {};
    ASSERT_TRUE(app.run_until_idle());
  }
  const ProductRoot& state() { return app.read(root); }
  const students::StudentsPage& students_page() { return app.read(state().students_page); }
  const family::FamilyPages& family_pages() { return app.read(state().family_pages); }
  const courses::CoursesPage& courses_page() { return app.read(state().courses_page); }
  void set_course_filter(std::optional<std::string> course) {
    app.update(root, [&](ProductRoot& r, ProductRoot::Cx& cx) {
      cx.update(r.students_page, [&](students::StudentsPage& p, students::StudentsPage::Cx& c) {
        p.course_id = std::move(course);
        c.notify();
      });
    });
  }
  template <class F>
  decltype(auto) with_root(F&& f) {
    return app.update(root, std::forward<F>(f));
  }
  void settle() {
    ASSERT_TRUE(app.run_until_idle());
    driver->draw();
  }
  std::vector<std::string> follow_ups() {
    return with_root(
        [](ProductRoot& r, ProductRoot::Cx&) { return ProductRootProbe::take_follow_ups(r); });
  }
  // Connected and signed in as a local test identity, with the follow-ups so far dropped.
  void sign_in(const char* identity) {
    with_root([](ProductRoot& r, ProductRoot::Cx& cx) { r.connect(cx); });
    settle();
    ASSERT_TRUE(state().client);
    dev_sign_in(identity);
    ASSERT_TRUE(state().signed_in()) << state().status;
    follow_ups();
  }
  // The development sign-in of a local test identity on the root's connection, through the gate.
  void dev_sign_in(const char* identity) {
    with_root([&](ProductRoot& r, ProductRoot::Cx& cx) {
      r.run_task("正在登录，请在浏览器完成验证…", dev_sign_in_work(*r.client, identity), cx);
    });
    settle();
  }
  // The free board entered through the gate as the product window enters it; a class on success.
  void enter_free_board() {
    with_root([&](ProductRoot& r, ProductRoot::Cx& cx) {
      r.run_task(
          "正在打开自由白板…",
          [open = r.realtime_opener, client = *r.client, studio = *r.tenant_id(),
           device = r.device_id] { return free_board_work(open, client, studio, device); },
          cx);
    });
    settle();
    ASSERT_TRUE(state().classroom) << state().status;
  }
  // A new course of the signed-in studio with one lesson "第一课" in 2030, made through the
  // service; in `lesson`.
  void make_lesson(control::Lesson& lesson) {
    const std::string studio = "v1/tenants/" + service.tenant() + "/";
    const control::ControlClient client = *state().client;
    auto course = client.request<Json>("POST", studio + "courses",
                                       Json{{"title", "新课程"}, {"teacherIds", Json::array()}});
    ASSERT_TRUE(course) << course.error();
    auto made = client.request<Json>("POST", studio + "lessons",
                                     Json{{"courseId", (*course)["id"]},
                                          {"title", "第一课"},
                                          {"startsAt", "2030-01-01T10:00:00Z"},
                                          {"endsAt", "2030-01-01T10:45:00Z"},
                                          {"timeZone", "UTC"}});
    ASSERT_TRUE(made) << made.error();
    lesson.id = (*made)["id"];
    lesson.course_id = (*course)["id"];
    lesson.title = "第一课";
  }
  // A window whose root is the view `make` builds, drawn once: its element tree.
  template <class V, class Make>
  std::string drawn_once(gui::Size size, Make make) {
    gui::WindowOptions options;
    options.size = size;
    auto host = app.open_window<V>(options, [&](gui::Window&, gui::App& a) {
      return a.new_entity<V>([&](gui::Context<V>&) { return make(); });
    });
    gui::TestDriver d(app, host);
    d.draw();
    std::string dump = d.dump();
    app.close_window(host);
    EXPECT_TRUE(app.run_until_idle());
    return dump;
  }
  bool editable(const gui::Entity<TextInput>& input) { return app.read(input).is_enabled(); }

  std::vector<std::string> handed;  // what the window handed to the system's openers
  std::vector<std::string> events;  // diagnostics events, with their fields
  gui::Size window_size{1300, 900};
  OwnHome home;
  LocalService& service = LocalService::get();
  gui::App app{{.manual_clock = true}};
  gui::Entity<ProductRoot> root;
  gui::WindowHandle<ProductRoot> window;
  std::optional<gui::TestDriver> driver;
};

}  // namespace product::testing
