// Adding and changing materials: the file and courseware-folder pickers, whose answer becomes
// the upload task, the web link with its dialog, and the card menu's rename and delete.
#include <QString>

#include "core/scene/web_address.hpp"
#include "desktop/gui/app/context_impl.hpp"
#include "desktop/gui/platform/prompts.hpp"
#include "desktop/library/library_view.hpp"

namespace library {
namespace {

// The handle and options are taken by value because they are used across the wait. The view is
// held weakly, so a picker left open does not keep it alive.
gui::Task<void> await_paths(gui::WeakEntity<LibraryView> weak, gui::App& app,
                            gui::PathPromptOptions options, gui::Window* window) {
  auto prompt = gui::prompt_for_paths(app, options, window);
  std::optional<std::vector<std::string>> paths = co_await prompt;
  // No value means the picker gave no answer, and nothing is uploaded.
  if (!paths) co_return;
  (void)weak.update(app, [&](LibraryView& view, LibraryView::Cx& cx) {
    view.upload_paths(std::move(*paths), cx);
  });
}

// The lambda only forwards to await_paths, whose by-value parameters live in the coroutine's own
// frame, so the wait does not depend on the lambda's captures. The task is detached because no one
// keeps it.
void pick(gui::PathPromptOptions options, gui::Window* window, LibraryView::Cx& cx) {
  cx.spawn([options = std::move(options), window](gui::WeakEntity<LibraryView> weak,
                                                  gui::App& app) {
      return await_paths(weak, app, options, window);
    }).detach();
}

}  // namespace

void LibraryView::pick_files(gui::Window* window, Cx& cx) {
  if (task.busy) return;
  pick({.files = true,
        .directories = false,
        .multiple = true,
        .title = "上传 PNG / JPEG / PDF / MP4 / PPTX 到课程素材库"},
       window, cx);
}

void LibraryView::pick_courseware_folder(gui::Window* window, Cx& cx) {
  if (task.busy) return;
  pick({.files = false,
        .directories = true,
        .multiple = false,
        .title = "选择课件文件夹（根目录有 index.html）"},
       window, cx);
}

void LibraryView::open_link_dialog(Cx& cx) {
  adding.dialog = dialog::Link{};
  cx.notify();
}

void LibraryView::start_rename(const Asset& asset, gui::Window& window, Cx& cx) {
  // Replaces whatever an earlier rename left in the shared input.
  cx.update(adding.asset_name, [&](TextInput& t, TextInput::Cx& c) { t.set_text(asset.name, c); });
  cx.read(adding.asset_name).focus_handle.focus(window);
  adding.dialog = dialog::Rename{asset};
  cx.notify();
}

// A material used in the draft being edited is refused with a status message and no dialog opens;
// with no draft, the question is asked straight away.
void LibraryView::request_delete(const Asset& asset, Cx& cx) {
  auto edited = editor.edited_draft(cx.app());
  if (edited && uses_asset(*edited, asset.id)) {
    task.status_error = true;
    task.status = "「" + asset.name + "」在当前备课里，先从备课中移除再删除";
    cx.notify();
    return;
  }
  adding.dialog = dialog::Delete{asset};
  cx.notify();
}

// The dialog is cleared before asset is read, so asset must not refer to the copy inside
// adding.dialog. A viewer showing this material is closed before the task starts.
void LibraryView::delete_asset(const Asset& asset, Cx& cx) {
  adding.dialog.reset();
  if (preview.viewer && preview.viewer->asset.id == asset.id) close_viewer(cx);
  run_task(
      "正在删除素材…", [course = course, asset] { return delete_and_reload(course, asset); }, cx);
}

void LibraryView::rename_asset(const Asset& asset, Cx& cx) {
  // Outer spaces are dropped, so " Map " becomes "Map" and a name of spaces alone is refused, with
  // the dialog left open.
  const std::string name =
      QString::fromStdString(cx.read(adding.asset_name).text()).trimmed().toStdString();
  if (name.empty()) {
    task.refuse("请输入素材名称");
    return cx.notify();
  }
  adding.dialog.reset();
  cx.notify();
  // An unchanged name closes the dialog without starting a task.
  if (name == asset.name) return;
  run_task(
      "正在重命名素材…",
      [course = course, asset, name] { return rename_and_reload(course, asset, name); }, cx);
}

void LibraryView::upload_paths(std::vector<std::string> paths, Cx& cx) {
  if (paths.empty()) return;
  std::vector<std::filesystem::path> entries(paths.begin(), paths.end());
  run_task(
      "准备上传素材…",
      [course = course, entries = std::move(entries), progress = task.progress,
       cancel = task.upload_cancel, waiting = task.waiting] {
        return upload_materials(course, entries, *progress, *cancel, waiting);
      },
      cx);
}

// The address is checked before the name, and either refusal returns before the dialog is cleared,
// so the typed text can be corrected.
void LibraryView::save_web_link(Cx& cx) {
  auto address = scene::web_address::parse(cx.read(adding.link_url).text());
  if (!address) {
    task.refuse(address.error());
    return cx.notify();
  }
  std::string name = cx.read(adding.link_name).text();
  // Trimming serves only the emptiness test here: " Map " is saved with its spaces, unlike in a
  // rename.
  if (QString::fromStdString(name).trimmed().isEmpty()) {
    task.refuse("请输入网页素材名称");
    return cx.notify();
  }
  adding.dialog.reset();
  run_task(
      "正在保存网页素材…",
      [course = course, name = std::move(name), url = std::move(*address)] {
        return add_web_link(course, name, url);
      },
      cx);
}

}  // namespace library
