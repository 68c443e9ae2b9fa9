/*
 * Builds two panels, the menu for sending local files and the web-link dialog, and holds the
 * view's handlers behind them. A menu entry closes the menu and opens a path picker; a detached
 * task waits for the answer and hands the chosen paths to the shared board's link. The dialog's
 * text is trimmed and given a scheme before it goes to the same link, whose refusal text keeps the
 * dialog open. The view's `popover` field says which panel is open, so handlers set it and then
 * notify to have the change drawn.
 */
#include "desktop/classroom/imports.hpp"

#include <algorithm>
#include <array>

#include "desktop/classroom/classroom_view.hpp"
#include "desktop/classroom/tools.hpp"
#include "desktop/gui/platform/prompts.hpp"
#include "desktop/workspace/ui/ui.hpp"

namespace classroom {

namespace ui = workspace::ui;
using gui::px;
using gui::rems;
using Cx = ClassroomView::Cx;

namespace {

// The id doubles as the element id of the menu button, and `import_entries` looks for "video-file"
// by text, so renaming that one would empty the restricted menu.
constexpr std::array<ImportEntry, 5> kEntries{{
    {"pdf", "PDF 文档", "发送 PDF", false},
    {"pptx", "PPT 课件（.pptx）", "发送 PPT（.pptx）", false},
    {"image", "图片 PNG / JPEG", "发送图片", false},
    {"video-file", "视频 MP4", "发送视频", false},
    {"courseware-folder", "网页课件（文件夹）", "发送课件文件夹", true},
}};

constexpr std::uint32_t kLinkAccent = 0x4D7396;

// Waits for the picker and sends each chosen path in its order; a view gone skips the path.
gui::Task<void> file_chooser_task(gui::Task<std::optional<std::vector<std::string>>> prompt,
                                  gui::WeakEntity<ClassroomView> weak, gui::App& app) {
  std::optional<std::vector<std::string>> paths = co_await prompt;
  // No list means nothing was chosen, so nothing is sent and no message appears.
  if (!paths) co_return;
  for (const std::string& path : *paths)
    (void)weak.update(app, [&](ClassroomView& v, Cx& cx) { v.send_picked_material(path, cx); });
}

// The frame shared by the menu and the dialog. It fixes the right edge beside the tool column and
// leaves the top to the caller, which computes it from the board's height.
gui::Div light_panel(const char* id, float width) {
  return ui::column()
      .id(id)
      .occlude()
      .absolute()
      .right(px(kToolColumnReach))
      .w(px(width))
      .p(px(12))
      .gap(px(8))
      .items_stretch()
      .rounded(px(8))
      .bg(ui::color(0xFFFFFF))
      .shadow({{{0, 10}, 24, -4, gui::rgba(0x00000040)}});
}

gui::Div menu_item(const char* id, const char* label, Cx& cx,
                   std::function<void(ClassroomView&, gui::Window&, Cx&)> run) {
  return ui::text_button(id, label, false, cx, std::move(run))
      .text_color(ui::color(kLinkAccent))
      .self_stretch();
}

// A press outside closes the menu. On the bare board it goes no further, so that the press that
// closes a menu draws nothing; on another control it goes on to that control.
gui::Div closing_outside(gui::Div menu, gui::WeakEntity<ClassroomView> weak) {
  return std::move(menu).on_mouse_down_out([weak](const gui::MouseDownEvent& e, gui::Window& w,
                                                  gui::App& a) {
    // Stays false when the view is already gone, and the press then goes on as usual.
    bool on_board = false;
    (void)weak.update(a, [&](ClassroomView& v, Cx& vcx) {
      // The floating controls lie within the board's bounds but count as controls, so a press on
      // one closes the menu and still reaches it.
      const scene::Board& b = vcx.read(v.board);
      on_board = b.bounds.contains(e.position) &&
                 std::ranges::none_of(b.floating_controls,
                                      [&](const gui::Bounds& r) { return r.contains(e.position); });
      (void)v.close_popover(vcx);
    });
    if (on_board) w.stop_propagation();
  });
}

}  // namespace

// Returns copies whose texts point at string literals, so an entry may be kept in a click handler
// after the list is gone.
std::vector<ImportEntry> import_entries(bool restricted) {
  std::vector<ImportEntry> out;
  // The string_view compares the characters; comparing the two `const char*` values would compare
  // addresses.
  for (const ImportEntry& e : kEntries)
    if (!restricted || std::string_view(e.id) == "video-file") out.push_back(e);
  return out;
}

// With a board 600 high and the tool column's top at 100, 381 is cut to 380. On a board 200 high
// the limit would be -20, so 8 takes its place.
float imports_menu_top(float h) {
  return std::min(tool_column_top(h) + 281, std::max(h - 220, 8.0f));
}
// Reserves 190 rather than 220 below its top: with the same 600 and 100 the limit is 410, so the
// dialog stays at 381.
float web_link_dialog_top(float h) {
  return std::min(tool_column_top(h) + 281, std::max(h - 190, 8.0f));
}

std::optional<std::string> web_link_address(std::string_view typed) {
  constexpr std::string_view blanks = " \t\n\v\f\r";
  const std::size_t first = typed.find_first_not_of(blanks);
  // Covers the empty text as well, and must come before `substr`, which throws when its start is
  // npos.
  if (first == std::string_view::npos) return std::nullopt;
  // Both positions are inclusive, hence the + 1: in "  abc\n" they are 2 and 4, which gives three
  // characters.
  const std::string_view text = typed.substr(first, typed.find_last_not_of(blanks) - first + 1);
  if (text.find("://") != std::string_view::npos) return std::string(text);
  return "https://" + std::string(text);
}

void ClassroomView::choose_import(const ImportEntry& entry, gui::Window& window, Cx& cx) {
  popover = ClassroomPopover::None;
  gui::PathPromptOptions options;
  // Files and folders exclude each other, so the folder entry cannot return a single file.
  options.files = !entry.folders;
  options.directories = entry.folders;
  options.multiple = true;
  options.title = entry.confirm;
  options.accept_label = entry.confirm;
  auto prompt = gui::prompt_for_paths(cx.app(), options, &window);
  // The task gets a weak handle, so an open picker does not keep the view alive; it is detached
  // because the view stores no handle to it.
  cx.spawn([prompt = std::move(prompt)](gui::WeakEntity<ClassroomView> weak,
                                        gui::App& app) mutable {
      // The coroutine takes the prompt and the handle by value, so both live in its own frame and
      // it does not depend on this closure while it waits.
      return file_chooser_task(std::move(prompt), weak, app);
    }).detach();
  cx.notify();
}

// Passes no board point, which leaves the placing to the shared board. Without a link the path is
// dropped silently.
void ClassroomView::send_picked_material(const std::filesystem::path& path, Cx& cx) {
  if (cloud && cloud->send_local_file) cloud->send_local_file(path, std::nullopt, cx.app());
}

void ClassroomView::open_web_link_dialog(gui::Window& window, Cx& cx) {
  popover = ClassroomPopover::WebLink;
  // Removes the refusal of an earlier attempt; the text in the field is left as it was.
  web_link_error.clear();
  window.focus(cx.read(link_input).focus_handle);
  cx.notify();
}

void ClassroomView::add_web_link(Cx& cx) {
  const auto address = web_link_address(cx.read(link_input).text());
  // A blank field or a missing link leaves the dialog open and unchanged.
  if (!address || !cloud || !cloud->insert_web_page) return;
  // A returned text is the refusal; an empty optional means the page was accepted.
  if (auto refusal = cloud->insert_web_page(*address, cx.app())) {
    web_link_error = std::move(*refusal);
  } else {
    popover = ClassroomPopover::None;
    web_link_error.clear();
    // The field is emptied on success alone, so that a refused address can be corrected instead of
    // typed again.
    cx.update(link_input, [](workspace::input::TextInput& t, workspace::input::TextInput::Cx& tcx) {
      t.set_text("", tcx);
    });
  }
  cx.notify();
}

gui::Div imports_menu(const scene::Board& b, bool lesson_class, Cx& cx) {
  gui::Div menu = light_panel("imports-menu", 200).top(px(imports_menu_top(b.model.viewport.y)));
  menu.child(ui::row()
                 .justify_between()
                 .items_center()
                 .child(ui::text("发送本机文件", 13, 0x22303C).font_weight(ui::kSemibold))
                 .child(ui::icon_label_button(
                     "close-imports", "close", "关闭", false, false, cx,
                     [](ClassroomView& v, gui::Window&, Cx& vcx) { (void)v.close_popover(vcx); })));
  // The click handler captures the entry by value because it runs long after this loop's list is
  // destroyed.
  for (const ImportEntry& entry : import_entries(b.import_restricted))
    menu.child(menu_item(
        entry.id, entry.label, cx,
        [entry](ClassroomView& v, gui::Window& w, Cx& vcx) { v.choose_import(entry, w, vcx); }));
  menu.child(
      ui::text(lesson_class ? "上传后学生会自动接收，最大 64 MB" : "最大 64 MB", 11, 0x6B7A88));
  menu.child(gui::div().h(px(1)).bg(ui::color(0xE1E6EB)));
  menu.child(menu_item("web-link", "网页链接", cx, [](ClassroomView& v, gui::Window& w, Cx& vcx) {
    v.open_web_link_dialog(w, vcx);
  }));
  return closing_outside(std::move(menu), cx.weak_entity());
}

gui::Div web_link_dialog(const ClassroomView& v, bool lesson_class, Cx& cx) {
  const scene::Board& b = cx.read(v.board);
  gui::Div dialog =
      light_panel("web-link-dialog", 340).top(px(web_link_dialog_top(b.model.viewport.y)));
  dialog.child(ui::text("打开网页", 13, 0x22303C).font_weight(ui::kSemibold));
  const auto weak = cx.weak_entity();
  dialog.child(gui::div()
                   .id("web-link-field")
                   .on_key_down([weak](const gui::KeyDownEvent& e, gui::Window& w, gui::App& a) {
                     // Other keys return here untouched and continue on their way; Enter does the
                     // same as the open button and then stops.
                     if (e.keystroke.key != "enter") return;
                     (void)weak.update(
                         a, [](ClassroomView& view, Cx& vcx) { view.add_web_link(vcx); });
                     w.stop_propagation();
                   })
                   .child(v.link_input));
  dialog.child(ui::text(lesson_class
                            ? "网页会出现在白板上，每个人在自己的电脑上浏览，滚动和点击不同步。"
                            : "网页会出现在白板上。",
                        11, 0x6B7A88));
  if (!v.web_link_error.empty())
    dialog.child(ui::text_string(v.web_link_error, 12, 0xC0392B).id("web-link-error"));
  dialog.child(ui::row()
                   .justify_end()
                   .gap(px(8))
                   .child(ui::text_button("web-cancel", "取消", false, cx,
                                          [](ClassroomView& view, gui::Window&, Cx& vcx) {
                                            (void)view.close_popover(vcx);
                                          }))
                   .child(ui::text_button("web-open", "打开", true, cx,
                                          [](ClassroomView& view, gui::Window&, Cx& vcx) {
                                            view.add_web_link(vcx);
                                          })));
  return closing_outside(std::move(dialog), weak);
}

}  // namespace classroom
