/*
 * Shows a web page as a live native view with a snapshot drawn in its place in the interface. The
 * first render that can creates the page, since that needs the window, and each layout then passes
 * it the current bounds. A foreground loop polls the page ten times a second and takes a new
 * snapshot when its frame count has changed. Until a page exists, placing and polling do nothing.
 */
#include "desktop/library_web/preview.hpp"

#include <algorithm>
#include <chrono>

#include "desktop/gui/app/context_impl.hpp"
#include "desktop/gui/elements/canvas.hpp"
#include "desktop/gui/elements/img.hpp"
#include "desktop/native/web/engine.hpp"
#include "desktop/native/wexa.h"
#include "desktop/pdf/pdf.hpp"
#include "desktop/workspace/ui/buttons.hpp"

namespace library_web {
namespace ui = workspace::ui;
using gui::px;
using gui::rems;

namespace {

gui::Task<void> poll_loop(gui::WeakEntity<Preview> weak, gui::App& app) {
  for (;;) {
    co_await app.foreground().timer(std::chrono::milliseconds(100));
    if (!weak.update(app, [](Preview& p, Preview::Cx& cx) { p.poll(cx); })) co_return;
  }
}

}  // namespace

// Only an external page gets the external notice; hosted courseware and unpacked packages share
// the other.
std::string_view notice_text(const WebOrigin& origin) {
  return std::holds_alternative<ExternalPage>(origin) ? kExternalNotice : kCoursewareNotice;
}

Preview::Preview(std::string page_address, WebOrigin page_origin, Cx& cx)
    : address(std::move(page_address)), origin(std::move(page_origin)) {
  // The snapshot has to be dropped through the app, which is at hand here, and the page is closed
  // at release.
  cx.on_release([](Preview& p, gui::App& app) {
    if (p.snapshot) app.drop_image(p.snapshot->id());
    p.page.reset();
  });
  gui::App& app = cx.app();
  poll_task_ =
      app.foreground().spawn([weak = cx.weak_entity(), &app] { return poll_loop(weak, app); });
}

gui::AnyElement Preview::render(gui::Window& window, Cx& cx) {
  // A program that did not set the engine up before its application started cannot hold a page.
  if (!page && !native::web::engine_prepared()) create_error = "无法创建网页视图";
  // Runs before the canvas is built, so a page made now can be placed in this same frame. After a
  // failure `page` stays empty and the next render tries again; a success clears the old error.
  if (!page && native::web::engine_prepared()) {
    auto made = native::web_create_page(address, origin, window);
    if (made) {
      page.emplace(std::move(*made));
      create_error.clear();
    } else {
      create_error = made.error();
    }
  }
  auto weak = cx.weak_entity();
  gui::Div area = gui::div()
                      .id(gui::ElementId("web-preview-page"))
                      .position_relative()
                      .flex_grow()
                      .flex_basis(px(0))
                      .min_h(px(0))
                      .w_full()
                      .bg(gui::white())
                      .child(gui::canvas(
                                 [weak](gui::Bounds b, gui::Window&, gui::App& app) {
                                   (void)weak.update(app, [&](Preview& p, Cx&) { p.place(b); });
                                   // The canvas paints nothing: it is there because its first
                                   // callback receives the bounds that layout gave the area. The
                                   // returned 0 is just the value handed to the empty paint
                                   // callback.
                                   return 0;
                                 },
                                 [](gui::Bounds, int&, gui::Window&, gui::App&) {})
                                 .absolute()
                                 .size_full());
  if (snapshot) area.child(gui::img(snapshot).absolute().size_full());
  // An error the page itself reports goes before one from creating it.
  const std::string& error = status.error.empty() ? create_error : status.error;
  return gui::into_element(
      ui::column()
          .id(gui::ElementId("web-preview"))
          .size_full()
          .gap(rems(0.5f))
          .child(ui::text_string(std::string(notice_text(origin)), 12, 0xDCE4EC))
          .child(ui::toggle_button(gui::ElementId("web-preview-interact"),
                                   interacting ? "结束操作" : "操作网页", false, cx,
                                   [](Preview& p, gui::Window&, Cx& c) { p.toggle_interact(c); }))
          .child(ui::text_string(error, 12, 0xB34C42))
          .child(std::move(area)));
}

// Called on each layout, so the native view follows resizing, and the interaction flags change
// along with its position.
void Preview::place(gui::Bounds b) {
  if (!page) return;
  const std::uint32_t flags = interacting ? 3u : 0u;
  wexa_web_place(page->handle(), b.origin.x, b.origin.y, b.size.width, b.size.height, 0, 0,
                 b.size.width, b.size.height, flags);
}

// Only flips the state and asks for a redraw; the page gets its new flags when that redraw calls
// place.
void Preview::toggle_interact(Cx& cx) {
  const bool was = interacting;
  interacting = !interacting;
  // The snapshot shown next holds what was done on the live page.
  if (was && page) wexa_web_action(page->handle(), 0);
  cx.notify();
}

// Compares the new frame count with the stored one, so an unchanged page costs no snapshot.
void Preview::poll(Cx& cx) {
  if (!page) return;
  native::WebStatus next = native::web_page_state(*page);
  if (next.frames != status.frames) {
    // The clamped height sizes the buffer and the image alike, at four bytes a pixel, so the two
    // must keep using the same value. Widening to size_t first keeps the product out of 32-bit
    // arithmetic.
    const std::uint32_t height = std::clamp(page->height(), kMinSnapshotHeight, kMaxSnapshotHeight);
    const std::size_t bytes = std::size_t{kSnapshotWidth} * height * 4;
    std::vector<std::uint8_t> buffer(bytes, 0);
    if (wexa_web_take_snapshot(page->handle(), buffer.data(), static_cast<std::uint32_t>(bytes)) >=
        1) {
      gui::Image image = pdf::image_from_bgra(std::move(buffer), kSnapshotWidth, height);
      if (image) {
        // The previous snapshot stays until a new image is made, so a failed capture does not
        // blank the area.
        if (snapshot) cx.app().drop_image(snapshot->id());
        snapshot = std::move(image);
        ++snapshots_taken;
      }
    }
  }
  // Stored after the comparison above; any earlier, and the frame counts would always be equal.
  status = std::move(next);
  cx.notify();
}

}  // namespace library_web
