// The studio's element tree: header, call panel, scene bar, tool bar, the board or the media
// region beside the sidebar, and the bottom bar.
#include <fmt/format.h>
#include <cmath>

#include "desktop/native/boundary.hpp"
#include "desktop/native/studio_hooks.hpp"
#include "desktop/studio/studio.hpp"
#include "desktop/studio/studio_page.hpp"
#include "desktop/workspace/ui/basics.hpp"

namespace studio {

namespace {

namespace ui = workspace::ui;
using gui::px;
using gui::rems;

// Colours are written as 0xRRGGBB and go through ui::color where they are used.
constexpr std::uint32_t kInk = 0x29493E;
constexpr std::uint32_t kGreen = 0x28785E;
constexpr std::uint32_t kMuted = 0x80958A;
constexpr std::uint32_t kLine = 0xDCE5DD;

// The color is both the fill of the dot and the value given to the pen. The selected dot is found
// by comparing it with model.pen_color, so the two must match exactly.
struct Swatch {
  const char* id;
  std::uint32_t color;
};
constexpr Swatch kSwatches[] = {{"red", 0xD36555},
                                {"blue", 0x5A83AE},
                                {"green", 0x52846A},
                                {"gold", 0xCAA64D},
                                {"ink", 0x364D43}};

// Panel text keeps the ink colour in both states; Tool text is grey until its button is active,
// then green.
enum class ButtonStyle { Panel, Tool };

using Handler = std::function<void(Studio&, gui::Window&, Studio::Cx&)>;

// Builds a clickable label whose handler gets the studio, the window and the context. The look is
// fixed when the tree is built, so a change of the active state shows at the next render.
gui::Div button(const char* id, std::string label, ButtonStyle style, bool active, Studio::Cx& cx,
                Handler handler) {
  const bool tool = style == ButtonStyle::Tool;
  const std::uint32_t text = tool ? (active ? kGreen : 0x738677) : kInk;
  // Chosen here and captured by value below, since the hover callback runs after this function has
  // returned.
  const std::uint32_t hover = tool ? 0xE7EEE5 : 0xE2EEE5;
  return gui::div()
      .id(id)
      .cursor_pointer()
      .padding_y(rems(0.5f))
      .padding_x(rems(0.75f))
      .rounded(rems(0.375f))
      .text_size(12)
      .text_color(ui::color(text))
      .bg(ui::color(active ? 0xE2EEE5 : 0xF6F8F3))
      .flex_shrink_0()
      .whitespace_nowrap()
      .hover([hover](gui::StyleBuilder& s) { s.bg(ui::color(hover)); })
      .on_click(cx.listener([handler = std::move(handler)](Studio& s, const gui::ClickEvent&,
                                                           gui::Window& w, Studio::Cx& c) {
        // The handler runs before the redraw request, so handlers that only call the host, such as
        // leaving or switching the camera, need not notify themselves.
        handler(s, w, c);
        c.notify();
      }))
      .child(std::move(label));
}

// Shrinking is off because a one-pixel line could otherwise vanish in a crowded row.
gui::Div divider(float height) {
  return gui::div().w(px(1)).h(px(height)).mx(rems(0.5f)).bg(ui::color(kLine)).flex_shrink_0();
}

// Makes one text element for each line so that the line height is set explicitly. Empty text gives
// one empty line, and a closing line break adds an empty one at the end.
gui::Div lines(std::string text, float size, std::uint32_t color, float line_height) {
  gui::Div column = ui::column();
  std::size_t start = 0;
  while (true) {
    // For "a\nb" the first pass finds the break at 1 and takes "a"; the second starts at 2, finds
    // none and takes "b". On that last pass the length is far too large, which substr cuts to what
    // remains.
    const std::size_t end = text.find('\n', start);
    column.child(
        ui::text_string(text.substr(start, end - start), size, color).line_height(px(line_height)));
    if (end == std::string::npos) break;
    start = end + 1;
  }
  return column;
}

// A region whose window bounds go to the native view hook at every paint.
gui::AnyElement native_region(const char* id, void* host, std::uint32_t slot) {
  // The canvas draws nothing itself: its first callback returns a dummy 0, which the paint
  // callback receives and ignores. The zero minimum height lets the region shrink with the window.
  return gui::into_element(gui::div().id(id).flex_grow().min_h(px(0)).child(
      gui::canvas([](gui::Bounds, gui::Window&, gui::App&) { return 0; },
                  [host, slot](gui::Bounds b, int&, gui::Window&, gui::App&) {
                    // Done while painting because the final bounds are known only after layout. A
                    // resized window thus moves the native view along with the region.
                    native::studio_place_view(host, slot, b.origin.x, b.origin.y, b.size.width,
                                              b.size.height);
                  })
          .size_full()));
}

// A status key that holds the boolean true (any other value reads as false).
bool is_true(const Json& status, const char* key) {
  if (!status.is_object()) return false;
  const auto found = status.find(key);
  return found != status.end() && found->is_boolean() && found->get<bool>();
}

// "phase" the integer 2 marks the join button (2.0 does not).
bool in_room(const Json& status) {
  if (!status.is_object()) return false;
  const auto phase = status.find("phase");
  // The type is tested before the value because the JSON library finds 2.0 equal to 2.
  return phase != status.end() && phase->is_number_integer() && *phase == 2;
}

// A board control: the board acts, then takes the keyboard focus.
Handler on_board(BoardCommand command) {
  // The command is captured by value, as the handler runs long after the button was built. The
  // button then redraws the studio too, which is needed because the highlighted tool, the zoom
  // label and the page label are read from the board's model during the studio's render.
  return [command](Studio& s, gui::Window& w, Studio::Cx& cx) {
    cx.update(s.board, [&](Board& b, Board::Cx& bcx) {
      b.command(command, bcx);
      // A click on a button can take the focus away from the board, so it is given back once the
      // command has run.
      w.focus(b.focus_handle);
    });
  };
}

}  // namespace

gui::AnyElement Studio::render(gui::Window&, Cx& cx) {
  // This reference serves the current render only. The click handlers below do not capture it;
  // they reach the board again through the studio they are given.
  const Board& b = cx.read(board);
  const scene::CardModel& model = b.model;
  void* native_host = host.handle.get();

  // Captures by reference, which works because it is called only within this render. The click
  // handler inside outlives the render and therefore captures just the target.
  auto scene_button = [&](const char* id, const char* label, StudioScene target) {
    return button(id, label, ButtonStyle::Panel, scene == target, cx,
                  [target](Studio& s, gui::Window&, Cx& c) {
                    s.show_scene(target, c);
                    // The studio's scene and the native one are separate states and both must
                    // change. The cast relies on the values of StudioScene: 0 for the PDF, 1 for
                    // the video and 2 for the web page.
                    native::studio_show_scene(s.host.handle.get(), static_cast<int>(target));
                    if (target != StudioScene::Video) return;
                    // The host is asked at the moment of the click, so a video that already plays
                    // gets no second play request. A missing "videoPlaying" counts as not playing.
                    const Json now = s.host.status ? s.host.status() : Json();
                    if (!is_true(now, "videoPlaying"))
                      native::studio_play_video(s.host.handle.get(), 0);
                  });
  };

  // A fixed-height bar that may not shrink, as are the other bars; justify_between sets the title
  // group and the version text at opposite ends.
  gui::Div header =
      ui::row()
          .h(px(67))
          .flex_shrink_0()
          .items_center()
          .justify_between()
          .padding_x(rems(1.25f))
          .border_b(1)
          .border_color(ui::color(kLine))
          .child(ui::row()
                     .items_center()
                     .gap(rems(1))
                     .child(ui::text("wexa", 25, kGreen).font_weight(700))
                     .child(ui::text("课堂 · 原生画布体验", 13, kInk)))
          .child(ui::text("原生媒体测试 0.3.0  /  Qt 6 · GStreamer WebRTC", 11, kMuted));

  // The preview column keeps its 340 pixels while the controls take the rest of the width. The run
  // of 35 spaces pushes the second caption to the right within a single text, so the caption's
  // place depends on the font. Labels and the highlighted join button come from the last polled
  // status, whereas the microphone and camera handlers read the host again when pressed.
  gui::Div call_panel =
      gui::div()
          .flex_row()
          .h(px(130))
          .flex_shrink_0()
          .gap(rems(1))
          .p(rems(0.75f))
          .border_b(1)
          .border_color(ui::color(kLine))
          .child(
              ui::column()
                  .w(px(340))
                  .flex_shrink_0()
                  .gap(rems(0.25f))
                  .child(ui::text_string("我的画面" + std::string(35, ' ') + "对方画面", 11, kMuted)
                             .whitespace_nowrap())
                  .child(native_region("rtc-preview", native_host, 0)))
          .child(
              ui::column()
                  .flex_grow()
                  .flex_basis(gui::relative(0))
                  .min_w(px(0))
                  .gap(rems(0.5f))
                  .child(
                      ui::row()
                          .items_center()
                          .gap(rems(0.5f))
                          .child(ui::text_string("腾讯 TRTC · 房间 " + room, 12, kInk))
                          .child(button("room", "修改", ButtonStyle::Panel, false, cx,
                                        [](Studio& s, gui::Window&, Cx& c) { s.change_room(c); })))
                  .child(ui::row()
                             .gap(rems(0.5f))
                             .child(button(
                                 "rtc-join", "加入通话", ButtonStyle::Panel, in_room(status), cx,
                                 [](Studio& s, gui::Window&, Cx& c) { s.join(false, c); }))
                             .child(button("rtc-synthetic", "测试画面", ButtonStyle::Panel, false,
                                           cx,
                                           [](Studio& s, gui::Window&, Cx& c) { s.join(true, c); }))
                             .child(button(
                                 "rtc-mic", is_true(status, "mic") ? "静音" : "开麦",
                                 ButtonStyle::Panel, false, cx,
                                 [](Studio& s, gui::Window&, Cx&) { s.switch_microphone(); }))
                             .child(button("rtc-camera",
                                           is_true(status, "camera") ? "关摄像头" : "开摄像头",
                                           ButtonStyle::Panel, false, cx,
                                           [](Studio& s, gui::Window&, Cx&) { s.switch_camera(); }))
                             .child(button("rtc-leave", "离开", ButtonStyle::Panel, false, cx,
                                           [](Studio& s, gui::Window&, Cx&) { s.leave(); })))
                  .child(ui::text_string(status_line(), 11, kGreen).id("rtc-status"))
                  .child(ui::text_string(statistics_line(), 10, kMuted).id("rtc-stats")));

  // The first three buttons choose a scene; those after the divider load something into the video
  // or web view, or go back a page.
  gui::Div scene_bar =
      ui::row()
          .h(px(46))
          .flex_shrink_0()
          .items_center()
          .gap(rems(0.5f))
          .padding_x(rems(1))
          .border_b(1)
          .border_color(ui::color(kLine))
          .child(scene_button("scene-pdf", "PDF 画布", StudioScene::Pdf))
          .child(scene_button("scene-video", "内嵌视频", StudioScene::Video))
          .child(scene_button("scene-web", "内嵌网页", StudioScene::Web))
          .child(divider(20))
          .child(button("open-video", "打开视频文件", ButtonStyle::Panel, false, cx,
                        [](Studio& s, gui::Window& w, Cx& c) { s.await_video_choice(w, c); }))
          .child(button("open-web", "输入网址", ButtonStyle::Panel, false, cx,
                        [](Studio& s, gui::Window&, Cx& c) {
                          const std::string address =
                              native::ask_text(s.host.handle.get(), 1, "https://example.com/");
                          // An empty answer leaves both the page and the scene untouched.
                          if (address.empty()) return;
                          // The address is handed over before the web scene is shown. The same
                          // hook also receives video paths and the HTML of the test page, so this
                          // argument is plain text of several kinds.
                          native::platform_text_hook(s.host.handle.get(), address);
                          s.show_scene(StudioScene::Web, c);
                          native::studio_show_scene(s.host.handle.get(), 2);
                        }))
          .child(button("web-demo", "测试网页", ButtonStyle::Panel, false, cx,
                        [](Studio& s, gui::Window&, Cx& c) {
                          // Passes the page's HTML itself where the button before it passes an
                          // address. Pressing it again hands the page over afresh.
                          native::platform_text_hook(s.host.handle.get(), kTestPage);
                          s.show_scene(StudioScene::Web, c);
                          native::studio_show_scene(s.host.handle.get(), 2);
                        }))
          .child(button("web-back", "网页后退", ButtonStyle::Panel, false, cx,
                        [](Studio& s, gui::Window&, Cx&) {
                          // Acts on the native page alone and leaves the studio's scene as it is,
                          // so it can be pressed while the PDF or the video is shown.
                          native::studio_page_back(s.host.handle.get(), 1);
                        }));

  const scene::Tool tool = model.tool;
  // Pen, select and pan show the current tool by their active state. The other buttons are single
  // actions and pass false. The zoom label has a fixed width so that its neighbours stay put as
  // the digits change: a zoom of 1.2 reads "120%", and 0.954 is rounded to "95%".
  gui::Div tool_bar =
      ui::row()
          .h(px(55))
          .flex_shrink_0()
          .items_center()
          .justify_between()
          .padding_x(rems(1))
          .border_b(1)
          .border_color(ui::color(kLine))
          .child(ui::row()
                     .items_center()
                     .gap(rems(0.5f))
                     .child(button("pen", "画笔  P", ButtonStyle::Tool, tool == scene::Tool::Pen,
                                   cx, on_board(BoardCommand::Pen)))
                     .child(button("select", "选择  V", ButtonStyle::Tool,
                                   tool == scene::Tool::Select, cx, on_board(BoardCommand::Select)))
                     .child(button("pan", "漫游  H", ButtonStyle::Tool, tool == scene::Tool::Pan,
                                   cx, on_board(BoardCommand::Pan)))
                     .child(divider(21))
                     .child(button("undo", "撤销", ButtonStyle::Tool, false, cx,
                                   on_board(BoardCommand::Undo)))
                     .child(button("redo", "重做", ButtonStyle::Tool, false, cx,
                                   on_board(BoardCommand::Redo)))
                     .child(button("clear", "清空笔迹", ButtonStyle::Tool, false, cx,
                                   on_board(BoardCommand::Clear))))
          .child(ui::row()
                     .items_center()
                     .gap(rems(0.5f))
                     .child(button("zoom-out", "−", ButtonStyle::Tool, false, cx,
                                   on_board(BoardCommand::ZoomOut)))
                     .child(ui::text_string(fmt::format("{:.0f}%", model.zoom * 100), 11, kInk)
                                .id("zoom-label")
                                .w(px(45))
                                .text_center())
                     .child(button("zoom-in", "＋", ButtonStyle::Tool, false, cx,
                                   on_board(BoardCommand::ZoomIn)))
                     .child(button("fit", "复位视角", ButtonStyle::Tool, false, cx,
                                   on_board(BoardCommand::Fit))));

  gui::Div swatches = ui::row().items_center().gap(rems(0.5f));
  for (const Swatch& sw : kSwatches) {
    // Copied out of the loop so that the click handler holds the number itself.
    const std::uint32_t color = sw.color;
    // The border is there in both states, white for the chosen pen colour and the dot's own colour
    // otherwise, so choosing a dot does not change its size.
    swatches.child(
        gui::div()
            .id(sw.id)
            .size(px(22))
            .rounded_full()
            .cursor_pointer()
            .bg(ui::color(color))
            .border(2)
            .border_color(ui::color(model.pen_color == color ? 0xFFFFFF : color))
            .on_click(cx.listener([color](Studio& s, const gui::ClickEvent&, gui::Window&, Cx& c) {
              // The colour is an argument and not a BoardCommand, so this goes to the board
              // directly instead of through on_board, and it does not move the keyboard focus. The
              // studio has to be notified as well, because the white ring is drawn by its render.
              c.update(s.board,
                       [&](Board& board, Board::Cx& bcx) { board.set_pen_color(color, bcx); });
              c.notify();
            })));
  }

  // The counts and timings are the studio's copies from the latest BoardStats event, while the pen
  // colour and width are read from the board's model. The width buttons compare for equality with
  // 3 and 7, so another width would highlight neither. The empty growing element near the end
  // pushes the closing note to the bottom when there is height to spare; when there is too little,
  // the column scrolls.
  gui::Div sidebar =
      ui::column()
          .id("sidebar")
          .w(px(224))
          .flex_shrink_0()
          .p(rems(1.25f))
          .bg(ui::color(0xFAFCF8))
          .border_l(1)
          .border_color(ui::color(kLine))
          .gap(rems(1))
          .overflow_y_scroll()
          .child(ui::text("体验一下操作手感", 13, kInk).font_weight(600))
          .child(ui::text_string(scene_status_line(b.status), 11, kGreen).id("scene-status"))
          .child(ui::text("高密度笔迹 · 保留全部移动点", 11, kGreen))
          .child(lines("画笔：在课件上写字、画圈。\n选择：拖动 PDF 页面。\n漫游：拖动整个画布。",
                       12, kMuted, 24))
          .child(gui::div()
                     .border_t(1)
                     .border_color(ui::color(kLine))
                     .pt(rems(1))
                     .child(std::move(swatches)))
          .child(ui::row()
                     .gap(rems(0.5f))
                     .child(button("thin", "细", ButtonStyle::Tool, model.pen_width == 3.0f, cx,
                                   on_board(BoardCommand::Thin)))
                     .child(button("thick", "粗", ButtonStyle::Tool, model.pen_width == 7.0f, cx,
                                   on_board(BoardCommand::Thick))))
          .child(lines("滚轮 / 双指：平移画布\n⌘ + 滚轮：以指针为中心缩放\n⌘Z / ⇧⌘Z：撤销 / 重做",
                       11, kMuted, 22))
          .child(ui::text("当前页状态", 11, kMuted)
                     .mt(rems(0.75f))
                     .border_t(1)
                     .border_color(ui::color(kLine))
                     .pt(rems(1)))
          .child(ui::text_string(fmt::format("{} 笔  /  {} 点", strokes, points), 21, kInk)
                     .id("board-counts"))
          .child(
              lines(fmt::format("最近一次画布构建：{:.2f} ms\n已绘制 {} 帧\n仅 CPU 绘制指令耗时，\n"
                                "不是输入到屏幕的延迟。",
                                build_ms, frames),
                    11, kMuted, 21)
                  .id("board-build"))
          .child(button("stress", "添加 100 笔测试", ButtonStyle::Tool, false, cx,
                        on_board(BoardCommand::StressStrokes)))
          .child(gui::div().flex_grow())
          .child(lines("视频 / 网页先体验播放与交互，\n批注仅在 PDF "
                       "画布中生效。\n重新打开或关闭会清空批注。",
                       10, 0x99A691, 20));

  // The board entity belongs to the studio and not to this element, so its strokes and page
  // survive a change to another scene and back. On the other two scenes an empty region takes its
  // place, and its bounds are sent for slot 1; slot 0 is the call preview.
  gui::AnyElement content =
      scene == StudioScene::Pdf
          ? gui::AnyElement(std::make_unique<gui::ViewElement>(gui::AnyView(board)))
          : native_region("media-region", native_host, 1);

  // The page index counts from 0, so the label adds 1: index 0 of four pages reads "1 / 4". The
  // growing element before the note pushes it to the right end.
  gui::Div bottom_bar =
      ui::row()
          .h(px(65))
          .flex_shrink_0()
          .items_center()
          .gap(rems(0.75f))
          .padding_x(rems(1.25f))
          .border_t(1)
          .border_color(ui::color(kLine))
          .child(gui::div()
                     .id("open-pdf")
                     .cursor_pointer()
                     .padding_y(rems(0.5f))
                     .padding_x(rems(0.75f))
                     .rounded(rems(0.375f))
                     .bg(ui::color(0xE2EEE5))
                     .text_size(12)
                     .text_color(ui::color(kInk))
                     .flex_shrink_0()
                     .on_click(
                         cx.listener([](Studio& s, const gui::ClickEvent&, gui::Window& w, Cx& c) {
                           c.update(s.board, [&](Board& board, Board::Cx& bcx) {
                             // Choosing a file needs the window, so the board's method is called
                             // with it here. This listener does not notify the studio itself.
                             board.await_pdf_choice(w, bcx);
                           });
                         }))
                     .child("打开 PDF"))
          .child(button("demo-pdf", "测试 PDF", ButtonStyle::Tool, false, cx,
                        on_board(BoardCommand::TestPdf)))
          .child(button("previous", "上一页", ButtonStyle::Tool, false, cx,
                        on_board(BoardCommand::PreviousPage)))
          .child(
              ui::text_string(fmt::format("{} / {}", model.page + 1, model.pages.size()), 12, kInk)
                  .id("page-label"))
          .child(button("next", "下一页", ButtonStyle::Tool, false, cx,
                        on_board(BoardCommand::NextPage)))
          .child(gui::div().flex_grow())
          .child(ui::text("每页独立批注 · 本次打开期间保留", 10, kMuted));

  // The bars have fixed heights that add up to 363 pixels (67 + 130 + 46 + 55 + 65), and the
  // middle row takes what is left: about 537 in a window 900 high. Its zero basis and zero minimum
  // height make it give way to the bars however tall its contents are. Inside it the same holds
  // for width, so the sidebar keeps its 224 pixels.
  return gui::into_element(ui::column()
                               .id("studio-root")
                               .size_full()
                               .font_family("Segoe UI")
                               .text_color(ui::color(kInk))
                               .bg(ui::color(0xFFFFFF))
                               .child(std::move(header))
                               .child(std::move(call_panel))
                               .child(std::move(scene_bar))
                               .child(std::move(tool_bar))
                               .child(gui::div()
                                          .flex_row()
                                          .flex_grow()
                                          .flex_basis(gui::relative(0))
                                          .min_h(px(0))
                                          .child(gui::div()
                                                     .flex_row()
                                                     .flex_grow()
                                                     .flex_basis(gui::relative(0))
                                                     .min_w(px(0))
                                                     .child(std::move(content)))
                                          .child(std::move(sidebar)))
                               .child(std::move(bottom_bar)));
}

gui::Entity<Studio> open_studio(gui::Window& window, gui::App& app, StudioHost host, bool smoke) {
  // The entity is reserved first so that make already has a context for it, which it needs to
  // subscribe to the board and start the poll. The host is moved, so the builder can run only
  // once.
  auto studio = app.insert_entity(app.reserve_entity<Studio>(), [&](Studio::Cx& cx) {
    return Studio::make(std::move(host), cx);
  });
  // A copy of the handle, so that no reference into the studio is held while the app updates the
  // board.
  const gui::Entity<Board> board = app.read(studio).board;
  app.update(board, [&](Board& b, Board::Cx& cx) {
    window.focus(b.focus_handle);
    b.open_pdf(std::nullopt, cx);
    // A smoke run does its own fitting in step 0, so no second fit is queued for it here.
    if (!smoke) b.fit_on_next_frame(window, cx);
  });
  return studio;
}

}  // namespace studio
