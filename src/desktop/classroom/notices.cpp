/*
 * Turns changes in a student's grants and newly raised hands into notices, and draws a notice as a
 * row with an animated icon. grants_of reduces the room state to four bytes; permit_notices_for
 * compares two such snapshots and picks texts from notice_table by byte position, so both orders
 * must agree. raised_hands and hand_notices do the same for lists of participant ids. The caller
 * keeps the earlier snapshot or list, as nothing is remembered here. For drawing,
 * permission_notice feeds the animation's progress through permit_icon_wiggle into Transformed,
 * which applies the result while painting.
 */
#include "desktop/classroom/notices.hpp"

#include <QPainter>
#include <algorithm>
#include <cmath>
#include <numbers>

#include "desktop/workspace/ui/ui.hpp"

namespace classroom {

namespace ui = workspace::ui;
using gui::px;

namespace {

struct NoticePair {
  PermitNotice granted, withdrawn;
};
// Row i answers for byte i of KnownGrants; a new grant needs a row here, a byte in grants_of and a
// wider loop in permit_notices_for.
const std::array<NoticePair, 4>& notice_table() {
  static const std::array<NoticePair, 4> table{{
      {{"pen", "老师已授权你操作，可以写字、点课件了", true},
       {"lock", "老师已收回操作授权", false}},
      {{"mic", "老师允许你开麦了", true}, {"mic-off", "老师已关闭你的麦克风", false}},
      {{"camera", "老师允许你开摄像头了", true}, {"camera-off", "老师已关闭你的摄像头", false}},
      {{"screen", "老师允许你共享屏幕了", true}, {"screen", "老师已收回屏幕共享", false}},
  }};
  return table;
}

// Draws its child scaled and turned about its centre.
class Transformed final : public gui::Element {
 public:
  Transformed(gui::AnyElement child, Wiggle wiggle) : child_(std::move(child)), wiggle_(wiggle) {}
  gui::LayoutId request_layout(gui::Window& window, gui::App& app) override {
    layout_ = child_->request_layout(window, app);
    return layout_;
  }
  void prepaint(gui::Window& window, gui::App& app) override {
    // paint turns about the centre of these bounds, so they must be stored before it runs.
    bounds_ = window.layout_bounds(layout_);
    child_->prepaint(window, app);
  }
  void paint(gui::Window& window, gui::App& app) override {
    QPainter& painter = window.painter();
    painter.save();
    const float cx = bounds_.origin.x + bounds_.size.width / 2;
    const float cy = bounds_.origin.y + bounds_.size.height / 2;
    // QPainter applies the last call to the child first: centre to the origin, scale, turn, move
    // back. Without the two moves the icon would swing about the painter's origin. rotate takes
    // degrees, hence the conversion from radians.
    painter.translate(cx, cy);
    painter.rotate(wiggle_.rotation * 180.0 / std::numbers::pi);
    painter.scale(wiggle_.scale, wiggle_.scale);
    painter.translate(-cx, -cy);
    child_->paint(window, app);
    painter.restore();
  }
  const char* kind() const override { return "transformed"; }

 private:
  gui::AnyElement child_;
  Wiggle wiggle_;
  gui::LayoutId layout_ = 0;
  gui::Bounds bounds_;
};

}  // namespace

KnownGrants grants_of(const workspace::room::ClassroomRoomState& s) {
  return {static_cast<std::uint8_t>(s.operation_allowed),
          static_cast<std::uint8_t>(s.can_publish_audio),
          static_cast<std::uint8_t>(s.can_publish_video),
          static_cast<std::uint8_t>(s.can_share_screen)};
}

std::vector<PermitNotice> permit_notices_for(const KnownGrants& known, const KnownGrants& now) {
  std::vector<PermitNotice> out;
  // Only the first byte carries the unknown mark, so the first real state after kUnknownGrants
  // makes no notices, whatever is already granted.
  if (known[0] == 2) return out;
  for (std::size_t i = 0; i < 4; ++i) {
    // From {0,1,0,0} to {1,0,0,0} this yields the granted "pen" notice, then the "mic-off" one.
    if (known[i] == now[i]) continue;
    out.push_back(now[i] ? notice_table()[i].granted : notice_table()[i].withdrawn);
  }
  return out;
}

std::vector<std::string> raised_hands(const workspace::room::ClassroomRoomState& state) {
  std::vector<std::string> ids;
  for (const auto& p : state.participants)
    if (p.hand_raised && !p.is_teacher) ids.push_back(p.id);
  return ids;
}

std::vector<PermitNotice> hand_notices(const std::vector<std::string>& before,
                                       const std::vector<std::string>& now) {
  std::vector<PermitNotice> out;
  // A lowered hand makes no notice, and two newly raised hands make two equal ones.
  for (const std::string& id : now)
    if (std::ranges::find(before, id) == before.end()) out.push_back({"hand", "学生举手了", true});
  return out;
}

Wiggle permit_icon_wiggle(float p) {
  p = std::clamp(p, 0.f, 1.f);
  // At p = 0.25 the scale is 1 + 0.4 × 1 × 0.75 = 1.3 and the rotation 0.45 × -1 × 0.75, about
  // -0.34. From p = 0.5 on sin(2b) is not positive, so max holds the scale at 1 while the swings
  // fade out.
  const double b = std::numbers::pi * p;
  const double fade = 1.0 - p;
  return {static_cast<float>(1.0 + 0.4 * std::max(std::sin(2 * b), 0.0) * fade),
          static_cast<float>(0.45 * std::sin(6 * b) * fade)};
}

gui::Div permission_notice(const PermitNotice& notice, std::size_t index, std::uint64_t serial,
                           gui::Window& window) {
  // With an index below 4, ids of successive serials stay apart: index 3 of serial 0 gives 3,
  // index 0 of serial 1 gives 4.
  const gui::ElementId icon_id("permit-icon", index + 4 * serial);
  const float progress =
      window.animation_progress(icon_id, {kPermitIconWiggle, gui::Easing::Linear});
  const std::uint32_t tone = notice.granted ? 0x9EC694 : 0xE5B072;
  gui::Div icon = gui::div().id(icon_id).size(px(18)).child(
      ui::icon(notice.icon).size(px(18)).text_color(ui::color(tone)));
  gui::Div disc = gui::div()
                      .size(px(32))
                      .flex_shrink_0()
                      .rounded_full()
                      .flex()
                      .items_center()
                      .justify_center()
                      .bg(gui::rgba(notice.granted ? 0x9EC69430 : 0xE5B07230))
                      .child(std::make_unique<Transformed>(gui::into_element(std::move(icon)),
                                                           permit_icon_wiggle(progress)));
  return ui::row()
      .gap(px(12))
      .child(std::move(disc))
      .child(ui::text_string(notice.text, 14, 0xDAE0DF));
}

}  // namespace classroom
