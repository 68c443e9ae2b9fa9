#pragma once
// The mute button and the drawn level bar, placed side by side by the caller. The handler
// handler(V&, bool muted, int level, gui::Window&, gui::Context<V>&) receives every change.
#include <algorithm>
#include <cmath>
#include <memory>
#include <string>

#include "desktop/gui/elements/canvas.hpp"
#include "desktop/workspace/ui/buttons.hpp"

namespace workspace::ui {

struct VolumeLevels {
  float fraction;         // 0 when muted
  std::string_view icon;  // "volume-mute", "volume-low" or "volume"
  int restore_level;      // the level an unmute returns to
};
VolumeLevels volume_levels(bool muted, int level);
// The level at a pointer x over a bar [left, left + width): 0 to 100.
int level_at(float x, float left, float width);
// Bars narrower than this take no input and draw nothing.
inline constexpr float kLevelBarMinWidth = 28;

using LevelBar = gui::Canvas<std::optional<gui::HitboxId>>;

struct VolumeControl {
  gui::Div mute_button;
  LevelBar level_bar;
};

namespace detail {
using LevelReport = std::function<void(bool muted, int level, gui::Window&, gui::App&)>;
LevelBar level_bar(const gui::SharedString& id, float fraction, LevelReport report);
}  // namespace detail

template <class V, class F>
VolumeControl volume_control(gui::SharedString id, bool muted, int level,
                             gui::SharedString audible_hint, gui::SharedString muted_hint,
                             gui::Context<V>& cx, F handler) {
  using gui::px;
  const VolumeLevels lv = volume_levels(muted, level);
  auto shared = std::make_shared<F>(std::move(handler));
  gui::WeakEntity<V> view = cx.weak_entity();
  detail::LevelReport report = [view, shared](bool m, int l, gui::Window& w, gui::App& app) {
    (void)view.update(app, [&](V& v, gui::Context<V>& vcx) { (*shared)(v, m, l, w, vcx); });
  };
  const bool audible = lv.fraction > 0;
  const int restore = lv.restore_level;
  gui::Div mute = detail::shell_with(gui::ElementId(std::string(id.view()) + "-mute"),
                                     [report, audible, restore](gui::Window& w, gui::App& a) {
                                       report(audible, restore, w, a);
                                     })
                      .size(px(26))
                      .p(px(0))
                      .flex()
                      .items_center()
                      .justify_center()
                      .border_color(gui::transparent_black())
                      .bg(gui::transparent_black())
                      .text_color(color(palette::kDarkIcon))
                      .hover([](gui::StyleBuilder& s) { s.bg(color(palette::kDarkIconHover)); })
                      .child(icon(lv.icon).size(px(17)).text_color(color(palette::kDarkIcon)));
  mute = hint(std::move(mute), audible ? audible_hint : muted_hint);
  return {std::move(mute), detail::level_bar(id, lv.fraction, std::move(report))};
}

}  // namespace workspace::ui
