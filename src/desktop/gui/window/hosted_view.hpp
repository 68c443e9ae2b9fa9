#pragma once
// Native child widgets inside a window (a web page, later video surfaces): the widget sits at
// its element's laid-out bounds, clipped to the element's content mask and masked where `gui`
// content painted later covers it (menus, toasts over a web page), shown while its element is
// in the frame and hidden when it is not.
#include <QPointer>
#include <QWidget>
#include <memory>

#include "desktop/gui/layout/styled.hpp"
#include "desktop/gui/window/element.hpp"
#include "desktop/gui/window/window.hpp"

namespace gui::inline window {

// Held by the view across frames; owns the widget while no window holds it.
class HostedView {
 public:
  explicit HostedView(std::unique_ptr<QWidget> widget) : widget_(widget.release()) {}
  ~HostedView() { delete widget_.data(); }
  HostedView(const HostedView&) = delete;
  HostedView& operator=(const HostedView&) = delete;
  QWidget* widget() const { return widget_.data(); }

 private:
  QPointer<QWidget> widget_;
};

class Hosted final : public Element, public Styled<Hosted> {
 public:
  explicit Hosted(std::shared_ptr<HostedView> view) : view_(std::move(view)) {
    style_.display = Display::Flex;
  }
  Style& style_mut() { return style_; }
  LayoutId request_layout(Window& window, App&) override {
    layout_ = window.request_layout(style_, {});
    return layout_;
  }
  void prepaint(Window& window, App&) override {
    const Bounds b = window.layout_bounds(layout_);
    if (window.recording()) window.record_element(window.element_record("hosted", b));
    if (view_) window.host_view(view_, b);
  }
  void paint(Window&, App&) override {}
  const char* kind() const override { return "hosted"; }

 private:
  std::shared_ptr<HostedView> view_;
  Style style_;
  LayoutId layout_ = 0;
};

inline Hosted hosted(std::shared_ptr<HostedView> view) {
  return Hosted(std::move(view));
}

}  // namespace gui::inline window
