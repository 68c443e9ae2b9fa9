// The page entries of the native boundary over the page host.
#include <QWebEngineView>
#include <QWidget>
#include <span>

#include "desktop/native/web/page.hpp"
#include "desktop/native/wexa.h"

namespace {

native::web::Page* page_of(void* handle) {
  return static_cast<native::web::Page*>(handle);
}

// Null from the C side becomes an empty string, so a missing html text counts as no HTML in
// Page::create.
std::string text(const char* t) {
  return t ? std::string(t) : std::string();
}

}  // namespace

extern "C" {

// The caller owns the returned page and ends it with wexa_web_close. Null comes back when no
// widget has the id in parent, or when Page::create refuses the address.
void* wexa_web_create(std::intptr_t parent, const char* address, const char* html,
                      const char* folder, int kind, double page_height) {
  native::web::PageOptions o;
  o.parent = QWidget::find(static_cast<WId>(parent));
  o.address = text(address);
  o.html = text(html);
  o.folder = text(folder);
  o.kind = kind;
  o.page_height = page_height;
  return native::web::Page::create(o);
}

void* wexa_web_create_app_page(std::intptr_t parent, const char* address, const char* config) {
  // The presence of a configuration is what makes Page::create choose the app rules, so a null one
  // is refused here instead of giving an ordinary page.
  if (!config) return nullptr;
  native::web::PageOptions o;
  o.parent = QWidget::find(static_cast<WId>(parent));
  o.address = text(address);
  o.page_height = 768.0;
  o.app_configuration = std::string(config);
  return native::web::Page::create(o);
}

void wexa_web_place(void* page, double x, double y, double width, double height, double clip_x,
                    double clip_y, double clip_width, double clip_height, std::uint32_t flags) {
  if (page)
    page_of(page)->place({x, y, width, height}, {clip_x, clip_y, clip_width, clip_height}, flags);
}

void wexa_web_set_occluders(void* page, const float* floats, int count) {
  if (!page) return;
  // A null array or a count of zero or less becomes an empty span, so a null pointer is never
  // paired with a length.
  const std::size_t n = floats && count > 0 ? static_cast<std::size_t>(count) : 0;
  page_of(page)->set_occluders(std::span<const float>(floats, n));
}

// The text lives in the page and the next status call replaces it, so a caller that keeps it must
// copy it first. The call is more than a read: it may park a page whose placement has lapsed.
const char* wexa_web_status(void* page) {
  return page ? page_of(page)->status() : "";
}

std::uint32_t wexa_web_take_snapshot(void* page, unsigned char* buffer, std::uint32_t capacity) {
  return page ? page_of(page)->take_snapshot(buffer, capacity) : 0;
}

void wexa_web_post_message(void* page, const char* json) {
  if (page) page_of(page)->post_message(json);
}

const char* wexa_web_next_message(void* page) {
  return page ? page_of(page)->next_message() : nullptr;
}

void wexa_web_navigate(void* page, const char* target) {
  if (page) page_of(page)->navigate(target);
}

void wexa_web_action(void* page, int code) {
  if (page) page_of(page)->action(code);
}

void wexa_web_click_element(void* page, std::uint32_t index) {
  if (page) page_of(page)->click_element(index);
}

void wexa_web_close(void* page) {
  // Deleting null does nothing, so this entry needs no check of its own.
  delete page_of(page);
}
}
