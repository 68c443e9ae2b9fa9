/*
 * Embeds a web page in a view and answers its requests for a sign-in token. The constructor fills
 * the start configuration and starts a timer loop; render makes the page on the first frame that
 * can, and reports the laid-out bounds to place. Each tick runs on_page_message, which compares
 * the page's state with the last one seen and drains its messages. A token request starts a
 * separate task that fetches in the background and comes back through deliver. Both tasks hold the
 * view weakly, so neither keeps it alive.
 */
#include "desktop/product/site/site_page.hpp"

#include <chrono>
#include <cmath>

#include "desktop/native/web/engine.hpp"
#include "desktop/native/wexa.h"

namespace product::site {

namespace {

using namespace std::chrono_literals;

// The wait comes before the update, so the first poll runs 100 ms after construction. A failed
// update means the view is gone and ends the loop.
gui::Task<void> poll_task(gui::WeakEntity<SitePage> view, gui::App& app) {
  for (;;) {
    co_await app.foreground().timer(100ms);
    if (!view.update(app, [](SitePage& v, SitePage::Cx& cx) { v.on_page_message(cx); })) co_return;
  }
}

gui::Task<void> token_task(gui::WeakEntity<SitePage> view, gui::App& app,
                           control::ControlClient client, std::uint64_t id) {
  // A named task: a temporary inside the co_await expression is destroyed twice by this
  // compiler.
  gui::Task<std::expected<std::string, std::string>> job =
      app.background().spawn([client = std::move(client)] { return client.bearer_token(); });
  // Only the fetch runs in the background; the view is touched after this await. A failed fetch is
  // answered too, with "error" in place of "token" under the same id, so the page can match it to
  // its request.
  auto token = co_await job;
  Json answer = {{"type", "token"}, {"id", id}};
  if (token)
    answer["token"] = *token;
  else
    answer["error"] = token.error();
  (void)view.update(app, [&](SitePage& v, SitePage::Cx&) { v.deliver(answer); });
}

}  // namespace

std::string origin_text(std::string_view address) {
  auto url = base::Url::parse(address);
  if (!url || !url->host() || url->host()->empty()) return "";
  std::string out = url->scheme() + "://" + *url->host();
  // The port appears only when the parsed address carries one; path and query are dropped. Both
  // sides of the comparison in deliver go through this function, so they are written alike.
  if (url->port()) out += ":" + std::to_string(*url->port());
  return out;
}

std::optional<std::uint64_t> token_request_id(std::string_view message) {
  // With exceptions off, malformed text gives a discarded value, which is not an object and so
  // ends at the next check.
  Json parsed = Json::parse(message, nullptr, false);
  if (!parsed.is_object()) return std::nullopt;
  const auto type = parsed.find("type");
  if (type == parsed.end() || !type->is_string() || type->get<std::string>() != "token")
    return std::nullopt;
  const auto id = parsed.find("id");
  if (id == parsed.end()) return std::nullopt;
  // This test must precede the is_number_integer one, which also holds for unsigned numbers and
  // would turn every valid id away.
  if (id->is_number_unsigned()) return id->get<std::uint64_t>();
  if (id->is_number_integer()) return std::nullopt;  // negative
  if (id->is_number_float()) {
    const double value = id->get<double>();
    // The bound is 2^53, below which a double holds every whole number exactly, so the cast loses
    // nothing: 7.0 gives 7, while 7.5 and -1.0 give none.
    if (value >= 0 && value < 9.007199254740992e15 && std::floor(value) == value)
      return static_cast<std::uint64_t>(value);
  }
  return std::nullopt;
}

SitePage::SitePage(base::Url url, control::ControlClient service, std::string studio, Cx& cx)
    : address(url.href()), client(std::move(service)) {
  start_data = Json::object();
  start_data["origin"] = origin_text(address);
  start_data["apiBase"] = origin_text(client.address_text());
  start_data["tenantId"] = std::move(studio);
  gui::App& app = cx.app();
  poll_ = app.foreground().spawn([weak = cx.weak_entity(), &app] { return poll_task(weak, app); });
}

gui::AnyElement SitePage::render(gui::Window& window, Cx& cx) {
  // The engine must be set up before the application starts; the program does, so a window
  // without it cannot hold a page.
  if (!page && failure.empty() && !native::web::engine_prepared()) failure = "无法创建网页视图";
  if (!page && failure.empty()) {
    auto made = native::web_create_app_page(address, start_data, window);
    if (made)
      page.emplace(std::move(*made));
    else
      failure = made.error();
  }
  auto weak = cx.weak_entity();
  return gui::into_element(gui::div()
                               .id("site-page")
                               .size_full()
                               .child(gui::canvas(
                                          [weak](gui::Bounds b, gui::Window&, gui::App& app) {
                                            (void)weak.update(
                                                app, [&](SitePage& v, Cx&) { v.place(b); });
                                            // The 0 merely fills the int that the second callback
                                            // receives; the work is done by the call to place.
                                            return 0;
                                          },
                                          [](gui::Bounds, int&, gui::Window&, gui::App&) {})
                                          .size_full()));
}

void SitePage::place(gui::Bounds bounds) {
  placement = bounds;
  send_placement();
}

void SitePage::send_placement() const {
  if (!page || !placement) return;
  const gui::Bounds& b = *placement;
  // Hiding the page drops the input bit as well: shown with input gives 3, shown without gives 1,
  // hidden gives 0 whatever accepts_input says.
  const std::uint32_t flags = shown ? (1u | (accepts_input ? 2u : 0u)) : 0u;
  wexa_web_place(page->handle(), b.origin.x, b.origin.y, b.size.width, b.size.height, 0, 0,
                 b.size.width, b.size.height, flags);
}

void SitePage::on_page_message(Cx& cx) {
  if (!page) return;
  const native::WebStatus status = native::web_page_state(*page);
  // The count is compared with the last one stored, not with zero, so a crash already handled does
  // not reload the page on every tick.
  if (status.crashes != page_status.crashes) wexa_web_action(page->handle(), 1);
  // Must be worked out before page_status is overwritten below, or nothing would ever differ.
  const bool changed = status.error != page_status.error || status.title != page_status.title ||
                       status.ready != page_status.ready;
  page_status = status;
  while (const char* message = wexa_web_next_message(page->handle())) {
    const auto id = token_request_id(message);
    if (!id) continue;
    // The task takes its own copy of the client, as it may outlive this view.
    cx.spawn([service = client, number = *id](gui::WeakEntity<SitePage> weak, gui::App& app) {
        return token_task(weak, app, service, number);
      }).detach();
  }
  // shown and accepts_input are plain fields that send nothing when set; repeating the placement
  // on each tick carries their changes to the page.
  send_placement();
  if (changed) cx.notify();
}

void SitePage::deliver(const Json& answer) {
  if (!page) return;
  // The token is the website's alone: a page that moved to another origin gets no answer.
  const std::string now_at = native::web_page_state(*page).url;
  if (origin_text(now_at) != start_data["origin"].get<std::string>()) return;
  // Compact JSON has no raw NUL: the text goes whole.
  wexa_web_post_message(page->handle(), answer.dump().c_str());
  ++answers_posted;
}

}  // namespace product::site
