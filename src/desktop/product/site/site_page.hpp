#pragma once
// A page of the service's website shown inside the product window: the embedded app page made
// on the first frame with its start configuration, kept placed over the view's area, its status
// polled ten times a second, reloaded after a renderer failure, and its token requests answered
// while it stays on the website's origin.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "core/base/json.hpp"
#include "core/base/url.hpp"
#include "core/control/control_client.hpp"
#include "desktop/gui/gui.hpp"
#include "desktop/native/web_page.hpp"

namespace product::site {

using Json = base::json::Json;

// "scheme://host[:port]" of an address; "" when it does not parse.
std::string origin_text(std::string_view address);

// The request number of a page message {"type":"token","id":n} (n a whole number from 0);
// none for anything else.
std::optional<std::uint64_t> token_request_id(std::string_view message);

class SitePage {
 public:
  using Cx = gui::Context<SitePage>;

  // Starts the poll, which ends with the view.
  SitePage(base::Url address, control::ControlClient client, std::string studio, Cx& cx);

  gui::AnyElement render(gui::Window& window, Cx& cx);
  // The view's laid-out bounds: the page follows them.
  void place(gui::Bounds bounds);
  // Forgets the bounds, so that the next frame places the page again.
  void clear_placement() { placement.reset(); }
  // One poll: the status, a reload after a new crash, the token requests, the placement again.
  void on_page_message(Cx& cx);
  // Hands the answer to the page while it still shows the website's origin.
  void deliver(const Json& answer);

  std::string address;
  control::ControlClient client;
  Json start_data;  // {"origin", "apiBase", "tenantId"}
  std::optional<native::WebPage> page;
  std::string failure;  // once set, no further attempt to make the page
  native::WebStatus page_status;
  std::optional<gui::Bounds> placement;
  bool accepts_input = true;
  bool shown = true;  // hidden while a window overlay covers it
  std::uint64_t answers_posted = 0;

 private:
  void send_placement() const;

  gui::Task<void> poll_;
};

}  // namespace product::site
