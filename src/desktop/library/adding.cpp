// Adding materials: the file and courseware-folder pickers, whose answer becomes the upload
// task, the web-link dialog's opening, and the card menu's rename and delete starters.
#include "desktop/gui/app/context_impl.hpp"
#include "desktop/gui/platform/prompts.hpp"
#include "desktop/library/library_view.hpp"

namespace library {
namespace {

gui::Task<void> await_paths(gui::WeakEntity<LibraryView> weak, gui::App& app,
                            gui::PathPromptOptions options, gui::Window* window) {
  auto prompt = gui::prompt_for_paths(app, options, window);
  std::optional<std::vector<std::string>> paths = co_await prompt;
  if (!paths) co_return;
  (void)weak.update(app, [&](LibraryView& view, LibraryView::Cx& cx) {
    view.upload_paths(std::move(*paths), cx);
  });
}

void pick(gui::PathPromptOptions options, gui::Window* window, LibraryView::Cx& cx) {
  cx.spawn([options = std::move(options), window](gui::WeakEntity<LibraryView> weak,
                                                  gui::App& app) {
      return await_paths(weak, app, options, window);
    }).detach();
}

}  // namespace

void LibraryView::pick_files(gui::Window* window, Cx& cx) {
  if (busy) return;
  pick({.files = true,
        .directories = false,
        .multiple = true,
        .title = "上传 PNG / JPEG / PDF / MP4 / PPTX 到课程素材库"},
       window, cx);
}

void LibraryView::pick_courseware_folder(gui::Window* window, Cx& cx) {
  if (busy) return;
  pick({.files = false,
        .directories = true,
        .multiple = false,
        .title = "选择课件文件夹（根目录有 index.html）"},
       window, cx);
}

void LibraryView::open_link_dialog(Cx& cx) {
  dialog = dialog::Link{};
  cx.notify();
}

void LibraryView::start_rename(const Asset& asset, gui::Window& window, Cx& cx) {
  cx.update(asset_name, [&](TextInput& t, TextInput::Cx& c) { t.set_text(asset.name, c); });
  cx.read(asset_name).focus_handle.focus(window);
  dialog = dialog::Rename{asset};
  cx.notify();
}

void LibraryView::request_delete(const Asset& asset, Cx& cx) {
  auto edited = edited_draft(cx.app());
  if (edited && uses_asset(*edited, asset.id)) {
    status_error = true;
    status = "「" + asset.name + "」在当前备课里，先从备课中移除再删除";
    cx.notify();
    return;
  }
  dialog = dialog::Delete{asset};
  cx.notify();
}

}  // namespace library
