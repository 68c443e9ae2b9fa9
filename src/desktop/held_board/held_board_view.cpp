/*
 * Shows the stored board of a finished lesson, read-only, in a window of its own. Making the view
 * creates a locked board and a scene document around it, then starts a fetch whose answer comes
 * back through show. That answer either records a failure or feeds the document, which was built
 * on the same board that render displays. Until one of the two arrives, render shows a loading
 * text.
 */
#include "desktop/held_board/held_board_view.hpp"

#include <exception>

#include "desktop/workspace/ui/ui.hpp"

namespace held_board {

namespace ui = workspace::ui;
using gui::px;
using gui::rems;
using Json = base::json::Json;

namespace {

// The parameters are taken by value because the coroutine outlives its caller's arguments. The
// view is held weakly, so a pending request does not keep a closed view alive.
gui::Task<void> fetch(gui::WeakEntity<HeldBoardView> weak, gui::App& app,
                      control::ControlClient client, std::string tenant, std::string lesson) {
  // Named, not a temporary of the await: the coroutine keeps it whole.
  gui::Task<std::expected<control::HeldBoard, std::string>> job = app.background().spawn(
      [client = std::move(client), tenant = std::move(tenant), lesson = std::move(lesson)] {
        // Runs on the background executor with its own client and strings, touching no view state;
        // the result is applied only after the await.
        return control::fetch_held_board(client, tenant, lesson);
      });
  auto answer = co_await job;
  (void)weak.update(
      app, [&](HeldBoardView& v, HeldBoardView::Cx& cx) { v.show(std::move(answer), cx); });
}

// A participant of no rights: the shared board view reads everything and may change nothing.
const Json& onlooker() {
  // Static because a reference to it is returned.
  static const Json kOnlooker{{"canWriteBoard", false}, {"canEditMaterials", false}};
  return kOnlooker;
}

gui::Div message(std::string_view text, std::uint32_t rgb) {
  return ui::column()
      .id("held-board-message")
      .flex_1()
      .items_center()
      .justify_center()
      .child(ui::text_string(std::string(text), 15, rgb));
}

}  // namespace

HeldBoardView HeldBoardView::make(control::ControlClient client, std::string tenant,
                                  std::string lesson_id, std::string title, Cx& cx) {
  auto board = cx.new_entity<scene::Board>([](scene::Board::Cx& c) { return scene::Board(c); });
  // Locks the board before the document is built on it.
  cx.update(board, [](scene::Board& b, scene::Board::Cx& bcx) { b.set_editable(false, bcx); });
  auto document = cx.new_entity<cloud_scene::CloudScene>([&](cloud_scene::CloudScene::Cx& c) {
    auto s = cloud_scene::CloudScene::make(board, std::string(), c);
    // Marks this machine keeps for a live class are no business of a finished one.
    s.marks.scan_done = true;
    return s;
  });
  if (title.empty()) title = "课堂板书";
  // The view receives copies of the client and ids, since the originals are moved into the task
  // just below. The order of these two statements therefore matters.
  HeldBoardView view(client, tenant, lesson_id, std::move(title), board, document);
  // The view owns the task through this member.
  view.fetch_ = cx.spawn(
      [client = std::move(client), tenant = std::move(tenant), lesson = std::move(lesson_id)](
          gui::WeakEntity<HeldBoardView> weak, gui::App& app) mutable {
        return fetch(weak, app, std::move(client), std::move(tenant), std::move(lesson));
      });
  return view;
}

// Sets either failure or held, and render chooses its page by them. Both branches notify, as the
// view would otherwise keep showing the loading text.
void HeldBoardView::show(std::expected<control::HeldBoard, std::string> answer, Cx& cx) {
  if (!answer) {
    failure = std::move(answer.error());
    cx.notify();
    return;
  }
  // Must precede the handle, which shares this document. Only the document is moved out of the
  // answer, so the session id can still be read on the next line.
  held = std::make_shared<control::room::HeldDocument>(std::move(answer->document));
  control::room::RoomHandle handle{held, client_, tenant_, answer->session_id, {}, {}};
  const Json& participants = base::json::member_or_null(held->document(), "participants");
  static const Json kNoMediaPlan;
  cx.update(document, [&](cloud_scene::CloudScene& s, cloud_scene::CloudScene::Cx& c) {
    s.apply_snapshot(std::move(handle), false, onlooker(), participants, kNoMediaPlan,
                     held->scene(), c);
  });
  cx.notify();
}

gui::AnyElement HeldBoardView::render(gui::Window&, Cx& cx) {
  gui::Div header =
      ui::row()
          .id("held-board-header")
          .gap(rems(0.75f))
          .items_center()
          .padding_x(rems(1.25f))
          .padding_y(rems(0.75f))
          .border_b(1)
          .border_color(ui::color(ui::palette::kLine))
          .child(ui::text_string(title, 16, ui::palette::kInk).font_weight(ui::kSemibold))
          .child(ui::badge_string(std::string(kReadOnlyBadge)));
  gui::Div page = ui::column().id("held-board").size_full().bg(ui::color(0xFFFFFF));
  page.child(std::move(header));
  // Failure is tested first, as held is also empty then and the loading text would show instead.
  if (failure) {
    page.child(message(*failure, ui::palette::kMuted));
  } else if (!held) {
    page.child(message(kLoadingText, ui::palette::kMuted));
  } else {
    // The zero minimum height lets the area shrink below its content in the column. The board is
    // then pinned to all its edges and clipped to it.
    gui::Div area = gui::div().flex_1().min_h(px(0)).position_relative().overflow_hidden();
    area.child(gui::div().absolute().inset(px(0)).child(gui::into_element(board)));
    page.child(std::move(area));
  }
  (void)cx;
  return gui::into_element(std::move(page));
}

// The window's root is the entity passed in, so the caller and the window share one view. A
// failure to open that throws a standard exception becomes an empty result.
std::optional<gui::AnyWindowHandle> open_held_board_window(gui::App& app,
                                                           const gui::Entity<HeldBoardView>& view) {
  gui::WindowOptions options;
  options.size = {1100, 760};
  options.min_size = gui::Size{720, 480};
  options.title = app.read(view).title + " · 板书 · PeluClass";
  try {
    return gui::AnyWindowHandle(
        app.open_window<HeldBoardView>(options, [view](gui::Window&, gui::App&) { return view; }));
  } catch (const std::exception&) {
    return std::nullopt;
  }
}

}  // namespace held_board
