/*
 * Computes what a volume control shows and turns pointer positions into levels. The bar's prepaint
 * step registers a hitbox and passes it to paint, which draws rail, fill and knob and then
 * installs the mouse listeners. Those listeners share a dragging flag, kept in the window's
 * element state under a key built from the global id and the bar's id, and send each new level
 * through report.
 */
#include "desktop/workspace/ui/volume_control.hpp"

#include "desktop/gui/window/paint.hpp"

namespace workspace::ui {

VolumeLevels volume_levels(bool muted, int level) {
  level = std::clamp(level, 0, 100);
  // Muted at 30 gives fraction 0, the mute icon and restore level 30; unmuted at 0 looks the same
  // but restores to 100, so that unmuting is audible.
  const float v = muted ? 0.f : static_cast<float>(level) / 100.f;
  const std::string_view icon = v == 0 ? "volume-mute" : (v < 0.5f ? "volume-low" : "volume");
  return {v, icon, level != 0 ? level : 100};
}

int level_at(float x, float left, float width) {
  // The knob's centre stays 5 px inside each end. For a bar 64 wide at left 100 the track is 54,
  // so x = 132 gives 27 / 54 and level 50.
  const float track = width - 10;
  if (track <= 0) return 0;
  const float f = std::clamp((x - (left + 5)) / track, 0.f, 1.f);
  return static_cast<int>(std::lround(f * 100));
}

namespace detail {

LevelBar level_bar(const gui::SharedString& id, float fraction, LevelReport report) {
  using gui::px;
  const std::string key_suffix = std::string("/level-bar:").append(id.view());
  auto prepaint = [key_suffix](gui::Bounds b, gui::Window& w,
                               gui::App&) -> std::optional<gui::HitboxId> {
    (void)w.element_state<bool>(w.global_id() + key_suffix);  // the dragging flag lives on
    // An empty result also keeps paint from installing listeners.
    if (b.size.width < kLevelBarMinWidth) return std::nullopt;
    const gui::HitboxId hb = w.insert_hitbox(b);
    w.set_cursor_style(hb, gui::Cursor::PointingHand);
    return hb;
  };
  auto paint = [key_suffix, fraction, report](gui::Bounds b, std::optional<gui::HitboxId>& hit,
                                              gui::Window& w, gui::App&) {
    if (!hit) return;  // too narrow: invisible and inert
    const float y = b.top() + b.size.height / 2;
    // Must use the same 5 px inset as level_at, or the knob would not sit under the pointer.
    const float track = b.size.width - 10;
    const gui::Bounds rail{{b.left() + 5, y - 1.5f}, {track, 3}};
    const auto r15 = gui::Corners<float>::all(1.5f);
    w.paint_quad(rail, color(palette::kLevelTrack), {}, {}, gui::BorderStyle::Solid, r15);
    // Square at its start: the fill's first column is the track's start, as a probe of the
    // pixels reads it (a rounded end would shade that column out of the fill's colour).
    w.paint_quad({rail.origin, {track * fraction, 3}}, color(palette::kLevelFill), {}, {},
                 gui::BorderStyle::Solid, {});
    const float kx = b.left() + 5 + track * fraction;
    w.paint_quad({{kx - 5, y - 5}, {10, 10}}, color(palette::kLevelKnob), {}, {},
                 gui::BorderStyle::Solid, gui::Corners<float>::all(5));

    const gui::HitboxId hb = *hit;
    const std::string key = w.global_id() + key_suffix;
    w.on_mouse_event<gui::MouseDownEvent>([hb, key, report](const gui::MouseDownEvent& e,
                                                            gui::DispatchPhase ph, gui::Window& win,
                                                            gui::App& app) {
      if (ph != gui::DispatchPhase::Bubble || e.button != gui::MouseButton::Left ||
          !win.is_hovered(hb))
        return;
      // Starts the drag; the report below follows at once, so a press without movement already
      // sets the level. It passes muted as false, so using the bar also ends a mute.
      win.element_state<bool>(key) = true;
      const gui::Bounds bb = win.hitbox_bounds(hb);
      report(false, level_at(e.position.x, bb.left(), bb.size.width), win, app);
    });
    w.on_mouse_event<gui::MouseMoveEvent>([hb, key, report](const gui::MouseMoveEvent& e,
                                                            gui::DispatchPhase ph, gui::Window& win,
                                                            gui::App& app) {
      // The capture phase and the missing hover test let a drag go on after the pointer leaves the
      // bar; level_at then holds the level at 0 or 100.
      if (ph != gui::DispatchPhase::Capture || !e.dragging() || !win.element_state<bool>(key))
        return;
      const gui::Bounds bb = win.hitbox_bounds(hb);
      report(false, level_at(e.position.x, bb.left(), bb.size.width), win, app);
    });
    w.on_mouse_event<gui::MouseUpEvent>(
        [key](const gui::MouseUpEvent&, gui::DispatchPhase ph, gui::Window& win, gui::App&) {
          // A release anywhere ends the drag, since no hitbox is tested.
          if (ph == gui::DispatchPhase::Capture) win.element_state<bool>(key) = false;
        });
  };
  // With no minimum width and a large shrink factor, the bar gives up its width well ahead of
  // siblings with ordinary factors when the row is tight.
  return std::move(gui::canvas(std::move(prepaint), std::move(paint))
                       .w(px(64))
                       .h(px(24))
                       .min_w(px(0))
                       .flex_shrink(100));
}

}  // namespace detail
}  // namespace workspace::ui
