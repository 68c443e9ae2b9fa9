/*
 * Polls for class links that arrived from outside and hands them to the root, which raises the
 * main window and opens the join form for each. The loop runs on the foreground executor and holds
 * the root weakly, so it doesn't keep it alive.
 */
#include "desktop/product/join_link_watch.hpp"

#include <chrono>

#include "core/control/site/site.hpp"
#include "desktop/app/deep_links.hpp"
#include "desktop/product/product_root.hpp"
#include "desktop/tray/tray.hpp"

namespace product {

void ProductRoot::accept_join_links(std::vector<std::string> links, Cx& cx) {
  for (std::string& link : links) {
    tray::show_main_window(cx.app());
    const auto code = control::site::parse_join_code(link);
    refuse_if_in_class(code, cx);
    // Must follow refuse_if_in_class, which replaces the form and would wipe a notice set earlier.
    if (!code && join_form) join_form->notice = quick::kUnrecognisedLinkText;
  }
}

namespace quick {

namespace {

gui::Task<void> watch(gui::WeakEntity<ProductRoot> weak, gui::App& app) {
  using namespace std::chrono_literals;
  for (;;) {
    co_await app.foreground().timer(300ms);
    std::vector<std::string> links = app::take_pending_join_links();
    // The lambda returns true so that an empty result can only mean the root is gone, which ends
    // the loop.
    const auto alive = weak.update(app, [&](ProductRoot& root, ProductRoot::Cx& cx) {
      if (!links.empty()) root.accept_join_links(std::move(links), cx);
      return true;
    });
    if (!alive) co_return;
  }
}

}  // namespace

gui::Task<void> join_link_watch(gui::WeakEntity<ProductRoot> root, gui::App& app) {
  return app.foreground().spawn([root, &app] { return watch(root, app); });
}

}  // namespace quick

}  // namespace product
