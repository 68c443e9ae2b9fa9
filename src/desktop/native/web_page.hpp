#pragma once
// The desktop's pages: a board web object's or a preview's page from its address or package,
// the site's app page, and the page's status as a record. A `WebPage` closes its native page
// when it goes.
#include <atomic>
#include <cstdint>
#include <expected>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "core/scene/object.hpp"
#include "desktop/gui/gui.hpp"

namespace native {

// Set by the courseware self-checks before they open courseware; package pages made while it
// is set take the click probe. Cleared when a check is done with its test pages.
void set_courseware_check_active();
void clear_courseware_check_active();
bool courseware_check_active();

// The web self-check's page: while WEXA_WEB_SCENE_TEST is set, this address shows the fixture
// page instead of loading.
inline constexpr std::string_view kWebFixtureAddress = "https://pelu-web-selftest.invalid/fixture";
std::string_view web_fixture_page();

struct WebStatus {
  bool ready = false, interactive = false, shown = false, nonblank = false;
  std::uint64_t frames = 0, crashes = 0;
  std::string error, title, url;
  friend bool operator==(const WebStatus&, const WebStatus&) = default;
};
// The all-default record when the text is not one status object (white space may follow).
WebStatus read_web_status(std::string_view text);

class WebPage {
 public:
  WebPage(void* handle, std::uint32_t height) : handle_(handle), height_(height) {}
  ~WebPage();
  WebPage(WebPage&& other) noexcept;
  WebPage& operator=(WebPage&& other) noexcept;
  WebPage(const WebPage&) = delete;
  WebPage& operator=(const WebPage&) = delete;
  void* handle() const { return handle_; }
  std::uint32_t height() const { return height_; }

 private:
  void* handle_ = nullptr;
  std::uint32_t height_ = 0;
};

// What the creating entry is given, once the address and target are checked.
struct PageRequest {
  std::string address;
  std::string html;
  std::string folder;
  int kind = 0;
  std::uint32_t height = 768;
};
std::expected<PageRequest, std::string> web_page_request(std::string_view address,
                                                         const scene::WebSource& target);

std::expected<WebPage, std::string> web_create_page(std::string_view address,
                                                    const scene::WebSource& target,
                                                    std::intptr_t window);
std::expected<WebPage, std::string> web_create_page(std::string_view address,
                                                    const scene::WebSource& target,
                                                    gui::Window& window);
std::expected<WebPage, std::string> web_create_app_page(std::string_view address,
                                                        const nlohmann::json& configuration,
                                                        std::intptr_t window);
std::expected<WebPage, std::string> web_create_app_page(std::string_view address,
                                                        const nlohmann::json& configuration,
                                                        gui::Window& window);
WebStatus web_page_state(const WebPage& page);

}  // namespace native
