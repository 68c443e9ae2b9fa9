#pragma once
// The marker every part floating over the board is wrapped in (menus, notices, toolbars,
// hints): each frame its layout step adds its visible bounds to the board's overlay list, so the
// native page windows of web materials are cut out beneath it.
#include <memory>
#include <vector>

#include "desktop/gui/gui.hpp"

namespace scene::web {

using OverlayRects = std::shared_ptr<std::vector<gui::Bounds>>;

class Occluder final : public gui::Element {
 public:
  Occluder(gui::AnyElement child, OverlayRects rects)
      : child_(std::move(child)), rects_(std::move(rects)) {}
  gui::LayoutId request_layout(gui::Window& window, gui::App& app) override;
  void prepaint(gui::Window& window, gui::App& app) override;
  void paint(gui::Window& window, gui::App& app) override;
  const char* kind() const override { return "over-board"; }

 private:
  gui::AnyElement child_;
  OverlayRects rects_;
  gui::LayoutId layout_ = 0;
};

template <class E>
gui::AnyElement occluder(E&& element, const OverlayRects& rects) {
  return std::make_unique<Occluder>(gui::into_element(std::forward<E>(element)), rects);
}

}  // namespace scene::web
