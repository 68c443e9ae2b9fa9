/*
 * Drives the product window from outside in 50 ms ticks: waits, screenshots and site steps are all
 * built on settle(), and the root is read or changed between ticks, inside one window update. The
 * tasks capture `this`, so the harness must outlive them. Labels and names arrive as views and are
 * copied into the task. settle() also notes when it first finds a drawn frame, which
 * ms_since_first_frame() measures from.
 */
#include "desktop/product/family_check/harness.hpp"

#include <chrono>

#include "desktop/check_support/fault_points.hpp"
#include "desktop/check_support/lines.hpp"
#include "desktop/check_support/shots.hpp"
#include "desktop/product/check/shot_reporters.hpp"
#include "desktop/product/family_check/rows.hpp"
#include "desktop/product/frame_rules.hpp"

namespace product::family_check {

using namespace std::chrono_literals;
using check_support::fail;

bool own_profile_loaded(ProductRoot& root, gui::App& app) {
  if (!root.user()) return false;
  // Two layers are tested: there may be an answer for the student while the profile in it is still
  // absent.
  const auto shown = root.student_data_for(root.user()->id, app);
  return shown && shown->has_value();
}

void unequal(std::string_view message, std::string_view left, std::string_view right) {
  fail("assertion `left == right` failed: " + std::string(message) +
       " (left: " + std::string(left) + ", right: " + std::string(right) + ")");
}

gui::Task<void> Harness::settle(int ticks) {
  return app_.foreground().spawn([this, ticks]() -> gui::Task<void> {
    for (int i = 0; i < ticks; ++i) {
      co_await waits_.pause(50ms);
      with_window([this](gui::Window& w) {
        // This is the time of the first tick that finds a drawn frame, not of the drawing itself;
        // it is looked at before this tick's own refresh.
        if (!first_frame_ && w.frame_count() > 0) first_frame_ = app_.foreground().now();
        w.refresh();
      });
    }
  });
}

gui::Task<void> Harness::wait_for(std::string_view label_view, const Condition& condition_in) {
  return app_.foreground().spawn(
      [this, label = std::string(label_view), condition = condition_in]() -> gui::Task<void> {
        for (int tick = 0; tick < kWaitTicks; ++tick) {
          // A tick passes before the first test, so the condition is not judged in the same
          // instant as the action before it; 400 ticks come to at least 20 s.
          co_await settle(1);
          const bool met = with_root([&](ProductRoot& r, gui::Window&, ProductRoot::Cx& cx) {
            // Busy is tested before the error, so a status left from earlier does not end the
            // check while work is still running.
            if (r.busy) return false;
            if (r.status_is_error) fail("family UI: " + label + ": " + r.status);
            return condition(r, cx.app());
          });
          if (met) co_return;
        }
        fail("family UI: " + label + " timeout");
      });
}

gui::Task<void> Harness::shot(std::string_view name_view) {
  return app_.foreground().spawn([this, name = std::string(name_view)]() -> gui::Task<void> {
    co_await settle(8);
    // The folder is read anew for every shot.
    if (const auto folder = check_support::shot_folder())
      check::save_ui_shot(*folder, "desktop-" + name, window_, app_);
  });
}

namespace {

// The site page's own failure, else the page's error, else none once it is ready.
std::optional<std::string> site_notice(const site::SitePage& page) {
  if (!page.failure.empty()) return page.failure;
  if (!page.page_status.error.empty()) return page.page_status.error;
  if (page.page_status.ready) return std::nullopt;
  return std::string("正在打开…");
}

}  // namespace

gui::Task<void> Harness::site_step(std::string_view name_view) {
  return app_.foreground().spawn([this, name = std::string(name_view)]() -> gui::Task<void> {
    std::optional<std::string> notice;
    for (int tick = 0; tick < kSiteTicks; ++tick) {
      co_await settle(1);
      notice = with_root([&](ProductRoot& r, gui::Window&, ProductRoot::Cx& cx) {
        if (r.route.page != ProductRoute::Page::Site || !r.site_page)
          fail("family UI: " + name + " opened no site page: " + r.status);
        return site_notice(cx.read(*r.site_page));
      });
      // A notice does not fail the check: a page in error has all 300 ticks, at least 15 s, to
      // recover, and what remains then is printed as status=Some(...).
      if (!notice) break;
    }
    const auto summary = with_root([&](ProductRoot& r, gui::Window&, ProductRoot::Cx& cx) {
      if (r.route.page != ProductRoute::Page::Site || !r.site_page)
        fail("family UI: " + name + " opened no site page: " + r.status);
      const site::SitePage& page = cx.read(*r.site_page);
      return std::pair(strip_brand_suffix(page.page_status.title), page.address);
    });
    check_support::write_line(
        "FAMILY_SITE " + name + " title=" + debug_quoted(summary.first) +
            " status=" + (notice ? "Some(" + debug_quoted(*notice) + ")" : std::string("None")) +
            " " + summary.second,
        check_support::Stream::standard_output);
    co_await settle(40);
    co_await shot(name);
  });
}

std::optional<double> Harness::ms_since_first_frame() const {
  if (!first_frame_) return std::nullopt;
  return std::chrono::duration<double, std::milli>(app_.foreground().now() - *first_frame_).count();
}

void Harness::go_back() {
  with_root([](ProductRoot& r, gui::Window&, ProductRoot::Cx& cx) {
    if (r.route.page != ProductRoute::Page::Site) return;
    // With the fault on, the route goes to the lessons instead, which website() notices because it
    // expects 作业. The reload further down depends on the route set here.
    r.route = PELU_FAULT("family_back_elsewhere") ? ProductRoute{ProductRoute::Page::Lessons, {}}
                                                  : r.site_return_route;
    r.open_web_entry.reset();
    r.site_page.reset();
    r.reload_students_for_route(cx);
    cx.notify();
  });
}

}  // namespace product::family_check
