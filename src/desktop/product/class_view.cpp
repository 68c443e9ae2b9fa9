#include "desktop/product/class_view.hpp"

#include <chrono>
#include <exception>

#include "desktop/native/window_handle.hpp"
#include "desktop/workspace/ui/ui.hpp"

namespace product {

namespace ui = workspace::ui;
using gui::px;
using gui::rems;

namespace {

gui::Task<void> poll_state(gui::WeakEntity<ClassView> weak, gui::App& app,
                           std::chrono::milliseconds every) {
  for (;;) {
    co_await app.foreground().timer(every);
    bool done = false;
    if (!weak.update(app, [&](ClassView& v, ClassView::Cx& cx) {
          v.refresh_state(cx);
          done = v.left;
        }) ||
        done)
      co_return;
  }
}

}  // namespace

ClassView ClassView::make(control::room::RoomClient room, std::string lesson_title,
                          std::string course_id,
                          gui::Entity<scene::media::MediaSession> media_session, Cx& cx) {
  ClassView view(std::move(room), std::move(lesson_title), std::move(course_id),
                 std::move(media_session));
  const control::room::RoomState state = view.room.state();
  view.role = state.role();
  view.joined = state.joined;
  view.poll_ = cx.spawn([](gui::WeakEntity<ClassView> weak, gui::App& app) {
    return poll_state(weak, app, std::chrono::seconds(1));
  });
  return view;
}

void ClassView::refresh_state(Cx& cx) {
  const control::room::RoomState state = room.state();
  // The end is in the class's own document once it reads "ended" with nothing left to send;
  // its confirmation by the other participants is not waited for (a solo class has none).
  if (ending && !left && !state.is_open() && !state.pending) return leave(cx);
  if (state.role() == role && state.joined == joined) return;
  role = state.role();
  joined = state.joined;
  cx.notify();
}

void ClassView::leave(Cx& cx) {
  if (left) return;
  left = true;
  room.leave();
  const bool in_call = cx.read(media_session).phase() > 0;
  if (in_call) {
    cx.update(media_session, [](scene::media::MediaSession& m, scene::media::MediaSession::Cx& mcx) {
      m.leave(__FILE__, __LINE__, mcx);
    });
  }
  refresh_state(cx);
  cx.notify();
  cx.emit(RoomLeft{});
}

void ClassView::end_or_leave(bool end, Cx& cx) {
  if (left || ending) return;
  if (!end || !room.send_command("session.end", nlohmann::ordered_json::object())) return leave(cx);
  ending = true;
  // The end shows within a few turns of the class's own thread: read it often until then.
  ending_poll_ = cx.spawn([](gui::WeakEntity<ClassView> weak, gui::App& app) {
    return poll_state(weak, app, std::chrono::milliseconds(50));
  });
  refresh_state(cx);
}

gui::AnyElement ClassView::render(gui::Window&, Cx& cx) {
  std::string state_line = (role.empty() ? std::string("未知身份") : role) + " · " +
                           (left ? "已离开" : joined ? "已进入课堂" : "正在连接…");
  gui::Div invite = ui::row().gap(rems(0.5f));
  if (class_link) {
    invite.child(ui::text_string(*class_link, 12, ui::palette::kMuted).id("class-view-link"))
        .child(ui::badge(link_copied ? "已复制" : "复制邀请").id("class-view-copy"));
  }
  return gui::into_element(
      ui::column()
          .id("class-view-root")
          .size_full()
          .bg(ui::color(0xF4F7FB))
          .p(rems(2))
          .gap(rems(1))
          .child(ui::text_string(lesson_title, 24, ui::palette::kInk)
                     .font_weight(ui::kSemibold)
                     .id("class-view-title"))
          .child(ui::text_string(std::move(state_line), 14, ui::palette::kInk)
                     .id("class-view-state"))
          .child(std::move(invite))
          .child(ui::text_button("class-view-leave", "离开课堂", true, cx,
                                 [](ClassView& v, gui::Window&, Cx& c) { v.leave(c); })));
}

std::optional<gui::AnyWindowHandle> open_classroom_window(gui::App& app,
                                                          const gui::Entity<ClassView>& view,
                                                          const std::string& lesson_title) {
  gui::WindowOptions options;
  options.size = {1300, 900};
  options.min_size = gui::Size{1000, 720};
  options.title = lesson_title + " · PeluClass";
  gui::WeakEntity<ClassView> weak = view.downgrade();
  // The view leaves rather than letting the window close over a running class.
  native::CloseRouter route = [weak](gui::App& a) {
    return weak.update(a, [](ClassView& v, ClassView::Cx& cx) { v.leave(cx); }).has_value();
  };
  try {
    return gui::AnyWindowHandle(native::open_window_with_hook<ClassView>(
        app, options, std::move(route), [view](gui::Window&, gui::App&) { return view; }));
  } catch (const std::exception&) {
    return std::nullopt;
  }
}

}  // namespace product
