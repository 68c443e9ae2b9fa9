/*
 * Turns an address and its source into a native web page and reads that page's status back.
 * Creation first checks the input and settles kind, folder and height in a PageRequest, then
 * converts the texts for the C entry, and wraps the returned handle in a WebPage that closes it.
 * Failures come back as messages in the expected's error. The courseware check flag and one
 * environment variable change what a request asks for, so they must be set before the page is
 * created.
 */
#include "desktop/native/web_page.hpp"

#include <cstdlib>

#include "core/scene/web_address.hpp"
#include "desktop/native/boundary.hpp"
#include "desktop/native/wexa.h"
#include "desktop/native/window_handle.hpp"

namespace native {

namespace {

// Read when a package request is built; changing it later does not alter pages that already exist.
std::atomic<bool> check_active{false};

// Self-contained, so it needs no network. The button changes its own text and the document title,
// which makes a click observable through the title, and the 1200px section gives the page
// something to scroll.
constexpr std::string_view kFixturePage =
    "<!doctype html><meta charset=\"utf-8\"><title>课堂网页 · 输入测试</title><style>"
    "body{margin:0;background:#edf7f0;color:#164836;font:28px sans-serif}"
    "header{background:#126746;color:white;padding:48px}main{padding:40px}"
    "input,button{font:24px sans-serif;padding:16px}"
    "section{height:1200px;background:linear-gradient(#edf7f0,#d5dcff)}</style>"
    "<header>植物观察课堂</header><main><h2>可输入、点击与滚动</h2>"
    "<input aria-label=\"观察记录\" placeholder=\"输入观察记录\">"
    "<button onclick=\"this.textContent='已完成';document.title='网页交互完成'\">完成观察</button>"
    "<section>向下滚动查看更多内容</section></main>\n";

constexpr std::string_view kBadText = "网页地址无效";

}  // namespace

void set_courseware_check_active() {
  check_active = true;
}
void clear_courseware_check_active() {
  check_active = false;
}
bool courseware_check_active() {
  return check_active;
}

std::string_view web_fixture_page() {
  return kFixturePage;
}

WebStatus read_web_status(std::string_view text) {
  const auto end = text.find_last_not_of(" \t\n\r");
  // With exceptions off, bad JSON gives a discarded value, which is not an object and so ends in
  // the default record. Empty or blank text takes the same path.
  const auto j = nlohmann::json::parse(text.substr(0, end == std::string_view::npos ? 0 : end + 1),
                                       nullptr, false);
  WebStatus s;
  if (!j.is_object()) return s;
  // A missing key or a value of the wrong type falls back to the default for that field alone; the
  // others are still read.
  auto flag = [&](const char* k) { return j.contains(k) && j[k].is_boolean() && j[k].get<bool>(); };
  // Only non-negative integers count: -1 or 2.5 gives 0.
  auto count = [&](const char* k) -> std::uint64_t {
    return j.contains(k) && j[k].is_number_unsigned() ? j[k].get<std::uint64_t>() : 0;
  };
  auto str = [&](const char* k) {
    return j.contains(k) && j[k].is_string() ? j[k].get<std::string>() : std::string();
  };
  s.ready = flag("ready");
  s.interactive = flag("interactive");
  s.shown = flag("shown");
  s.nonblank = flag("nonblank");
  s.frames = count("frames");
  s.crashes = count("crashes");
  s.error = str("error");
  s.title = str("title");
  s.url = str("url");
  return s;
}

// A moved-from page holds null and closes nothing, so each handle is closed once.
WebPage::~WebPage() {
  if (handle_) wexa_web_close(handle_);
}

WebPage::WebPage(WebPage&& other) noexcept
    : handle_(std::exchange(other.handle_, nullptr)), height_(other.height_) {}

WebPage& WebPage::operator=(WebPage&& other) noexcept {
  // Without this test, assigning a page to itself would close the handle it goes on holding.
  if (this != &other) {
    if (handle_) wexa_web_close(handle_);
    handle_ = std::exchange(other.handle_, nullptr);
    height_ = other.height_;
  }
  return *this;
}

// For a package the address is an entry path inside the folder; for other sources it is a web
// address, and the parsed form is what gets passed on. Only packages fill `folder` and take their
// height from it.
std::expected<PageRequest, std::string> web_page_request(std::string_view address,
                                                         const scene::WebSource& target) {
  PageRequest r;
  if (const auto* package = std::get_if<scene::CoursewarePackage>(&target)) {
    if (!scene::web_address::valid_entry_path(address)) return std::unexpected("课件入口无效");
    r.address = std::string(address);
    r.folder = owned_text(package->folder.c_str());
    // Read here, once per request: 3 while the courseware check is active, else 2.
    r.kind = courseware_check_active() ? 3 : 2;
    r.height = scene::web_address::deck_height(package->folder);
  } else {
    auto parsed = scene::web_address::parse(address);
    if (!parsed) return std::unexpected(parsed.error());
    r.address = *parsed;
    r.kind = std::holds_alternative<scene::HostedCourseware>(target) ? 1 : 0;
    r.height = scene::web_address::kDefaultDeckHeight;
  }
  // The comparison uses the address after parsing, and `html` stays empty unless both conditions
  // hold.
  if (std::getenv("WEXA_WEB_SCENE_TEST") && r.address == kWebFixtureAddress)
    r.html = std::string(kFixturePage);
  return r;
}

std::expected<WebPage, std::string> web_create_page(std::string_view address,
                                                    const scene::WebSource& target,
                                                    std::intptr_t window) {
  auto request = web_page_request(address, target);
  if (!request) return std::unexpected(request.error());
  // These converted strings must outlive the create call, which receives pointers into them. Any
  // failed conversion gives the bad-address message.
  auto a = c_string(request->address);
  auto h = c_string(request->html);
  auto f = c_string(request->folder);
  if (!a || !h || !f) return std::unexpected(std::string(kBadText));
  void* handle = wexa_web_create(window, a->c_str(), h->c_str(), f->c_str(), request->kind,
                                 static_cast<double>(request->height));
  // Kinds 2 and 3 are the package kinds, so a null handle there is reported as packages being
  // unsupported.
  if (!handle)
    return std::unexpected(request->kind >= 2 ? "此系统暂不支持课件包" : "无法创建网页视图");
  return WebPage(handle, request->height);
}

std::expected<WebPage, std::string> web_create_page(std::string_view address,
                                                    const scene::WebSource& target,
                                                    gui::Window& window) {
  return web_create_page(address, target, window_native_handle(window));
}

std::expected<WebPage, std::string> web_create_app_page(std::string_view address,
                                                        const nlohmann::json& configuration,
                                                        std::intptr_t window) {
  auto a = c_string(address);
  // The replace handler keeps invalid UTF-8 in the configuration from throwing out of dump.
  auto c = c_string(configuration.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace));
  if (!a || !c) return std::unexpected(std::string(kBadText));
  void* handle = wexa_web_create_app_page(window, a->c_str(), c->c_str());
  if (!handle) return std::unexpected(std::string("无法创建网页视图"));
  // An app page has no deck height, so it carries 0.
  return WebPage(handle, 0);
}

std::expected<WebPage, std::string> web_create_app_page(std::string_view address,
                                                        const nlohmann::json& configuration,
                                                        gui::Window& window) {
  return web_create_app_page(address, configuration, window_native_handle(window));
}

WebStatus web_page_state(const WebPage& page) {
  // A moved-from page reports the default record without a native call.
  if (!page.handle()) return {};
  // The native text is valid only until the next status call on this page; the owned copy lasts
  // until parsing is done.
  return read_web_status(owned_text(wexa_web_status(page.handle())));
}

}  // namespace native
