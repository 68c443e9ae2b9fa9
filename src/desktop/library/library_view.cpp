/*
 * Runs the library's slow work in the background and brings the results back to the view. run_task
 * marks the view busy, locks the editor's inputs and passes the work to await_outcome, whose
 * result finish_task applies according to its type. Each finished task then looks for versions
 * without a picture, which await_thumbnails fetches under a flag of its own, beside any task. The
 * coroutines hold the view weakly, so results for a released view are dropped.
 */
#include "desktop/library/library_view.hpp"

#include <fmt/format.h>
#include <algorithm>
#include <chrono>

#include "core/control/materials/reads.hpp"
#include "core/control/materials/thumbnails.hpp"
#include "desktop/gui/app/context_impl.hpp"
#include "desktop/library/pdf_card.hpp"
#include "desktop/library/presentation.hpp"

namespace library {
namespace {

constexpr auto kRelayInterval = std::chrono::milliseconds(150);

gui::Entity<TextInput> input(LibraryView::Cx& cx, const char* placeholder) {
  return cx.new_entity<TextInput>([&](TextInput::Cx& c) {
    return TextInput::make(c, gui::SharedString(""), gui::SharedString(placeholder));
  });
}

// Polls for as long as the view lives, copying the text the background work reports into the
// status line.
gui::Task<void> relay_progress(gui::WeakEntity<LibraryView> weak, gui::App& app) {
  for (;;) {
    co_await app.foreground().timer(kRelayInterval);
    auto alive = weak.update(app, [](LibraryView& view, LibraryView::Cx& cx) {
      // Leaves before the notify, so an idle view is not redrawn every 150 ms.
      if (!view.task.busy) return;
      std::string text = view.task.progress->read();
      // No report yet keeps the text the task was started with.
      if (!text.empty()) view.task.status = std::move(text);
      cx.notify();
    });
    if (!alive) co_return;
  }
}

// The handle and the work are taken by value, so they live in the coroutine while it is suspended.
gui::Task<void> await_outcome(gui::WeakEntity<LibraryView> weak, gui::App& app, Work work) {
  // The time added to `task_time` runs from here until finish_task has returned, so it includes
  // any wait for the background and the applying of the result.
  const auto started = std::chrono::steady_clock::now();
  gui::Task<LibraryOutcome> job = app.background().spawn(std::move(work));
  LibraryOutcome outcome = co_await job;
  // Gone with the view: the outcome goes with it.
  (void)weak.update(app, [&](LibraryView& view, LibraryView::Cx& cx) {
    view.finish_task(std::move(outcome), cx);
    view.task.task_time += std::chrono::steady_clock::now() - started;
  });
}

using Decoded = std::vector<std::pair<std::string, std::optional<Picture>>>;

// Each asset must have a current version, which is dereferenced below without a test;
// missing_thumbnails picks only such assets.
gui::Task<void> await_thumbnails(gui::WeakEntity<LibraryView> weak, gui::App& app, Course course,
                                 std::vector<Asset> assets) {
  gui::Task<std::expected<Decoded, std::string>> job =
      app.background().spawn([course = std::move(course),
                              assets = std::move(assets)]() -> std::expected<Decoded, std::string> {
        auto fetched = control::materials::thumbnail_grants(course.client, course.tenant,
                                                            course.course_id, assets);
        // A failed fetch stores no entries at all, so the same versions are asked for again after
        // the next task.
        if (!fetched) return std::unexpected(fetched.error());
        Decoded out;
        for (auto& thumbnail : *fetched) {
          std::optional<Picture> picture;
          if (thumbnail.bytes) {
            auto decoded =
                load_image_checked(std::move(*thumbnail.bytes), kThumbnailWidth, kThumbnailHeight);
            // A picture that cannot be decoded stays empty and is later stored as tried.
            if (decoded) picture = std::move(*decoded);
          }
          out.emplace_back(std::move(thumbnail.asset_version_id), std::move(picture));
        }
        // Every version asked for gets its entry, so none is asked for twice.
        for (const auto& asset : assets)
          if (std::ranges::none_of(
                  out, [&](const auto& e) { return e.first == *asset.current_version_id; }))
            out.emplace_back(*asset.current_version_id, std::nullopt);
        // A PDF without a real picture from the service shows its own first page.
        for (auto& [version, picture] : out) {
          if (!needs_own_pdf_picture(picture)) continue;
          const auto asset = std::ranges::find_if(
              assets, [&](const Asset& a) { return a.current_version_id == version; });
          if (asset == assets.end() || asset->kind != "pdf") continue;
          auto read = control::materials::read_asset_preview(course.client, course.tenant,
                                                             course.course_id, *asset);
          // When the preview cannot be read or drawn, the entry keeps whatever the service gave.
          if (!read) continue;
          if (auto page = pdf_first_page_picture(std::move(read->second)))
            picture = std::move(*page);
        }
        return out;
      });
  auto result = co_await job;
  (void)weak.update(app, [&](LibraryView& view, LibraryView::Cx& cx) {
    // Must be cleared before load_thumbnails is called below, which does nothing while it is set.
    view.catalogue.thumbnails_loading = false;
    if (result) {
      for (auto& [version, picture] : *result) {
        // Stays null for a version without a picture and is stored all the same, which marks it as
        // tried.
        gui::Image image;
        if (picture)
          image = gui::ImageData::from_pixels(picture->bgra, picture->width, picture->height,
                                              gui::ImageData::Format::Bgra);
        view.catalogue.store_thumbnail(version, std::move(image), cx.app());
      }
      // Picks up versions that joined the list during this fetch. Called only after a success:
      // after a failure the same versions would still be missing, and the request would repeat
      // without end.
      view.load_thumbnails(cx);
    }
    cx.notify();
  });
}

void apply_library(std::expected<CourseLibrary, std::string> loaded, TaskState& task,
                   Catalogue& catalogue) {
  if (loaded) {
    catalogue.set_library(std::move(*loaded));
  } else {
    // The change went through; only the new list did not come.
    task.refuse(loaded.error());
  }
}

}  // namespace

LibraryView LibraryView::make(ControlClient client, std::string tenant, std::string course_id,
                              std::string course_title, Cx& cx) {
  LibraryView view(Course{std::move(client), std::move(tenant), std::move(course_id)},
                   std::move(course_title));
  // Images have to be given back while the app is at hand, which the destructor does not have.
  // Taking the viewer out first leaves the view without one while its image is handed back.
  cx.on_release([](LibraryView& v, gui::App& app) {
    if (auto closing = std::exchange(v.preview.viewer, std::nullopt)) {
      if (auto* image = std::get_if<shown::Image>(&closing->shown))
        v.preview.hand_back(image->image, app);
      if (auto* pdf = std::get_if<shown::Pdf>(&closing->shown))
        v.preview.hand_back(pdf->image, app);
    }
    v.catalogue.drop_thumbnails(app);
  });
  view.catalogue.search = input(cx, "搜索素材");
  // The search text lives in its own entity, so this is what redraws the grid as the teacher
  // types.
  view.catalogue.search_observation =
      cx.observe(view.catalogue.search,
                 [](LibraryView&, const gui::Entity<TextInput>&, Cx& c) { c.notify(); });
  view.editor.title = input(cx, "备课标题");
  view.editor.note = input(cx, "只给老师看的提示，不发送给学生");
  view.editor.goal = input(cx, "这一步的教学目标，只给老师看");
  view.adding.link_name = input(cx, "网页素材名称");
  view.adding.link_url = input(cx, "https://…");
  view.adding.asset_name = input(cx, "素材名称");
  // Put off until the view exists as an entity, because both calls work through it and it is still
  // being built here.
  cx.defer([](LibraryView& v, Cx& c) {
    v.reload_library(c);
    v.task.progress_relay = c.spawn(
        [](gui::WeakEntity<LibraryView> weak, gui::App& app) { return relay_progress(weak, app); });
  });
  return view;
}

LibraryView::~LibraryView() {
  // Tells an upload still running in the background that it can stop.
  if (task.upload_cancel) task.upload_cancel->store(true);
}

void LibraryView::run_task(std::string running_text, Work work, Cx& cx) {
  // A second task is dropped without a message, not queued.
  if (task.busy) return;
  task.begin(std::move(running_text));
  // The work holds a copy of the draft, so text typed from now on would not be part of it;
  // finish_task unlocks the inputs.
  editor.set_inputs_enabled(false, cx.app());
  cx.spawn([work = std::move(work)](gui::WeakEntity<LibraryView> weak, gui::App& app) mutable {
      return await_outcome(weak, app, std::move(work));
    }).detach();
  cx.notify();
}

// Unlocks the view for every outcome, failures included, then applies what the outcome carries and
// looks for new pictures.
void LibraryView::finish_task(LibraryOutcome outcome, Cx& cx) {
  task.busy = false;
  editor.set_inputs_enabled(true, cx.app());
  std::visit(
      [&](auto& o) {
        using T = std::decay_t<decltype(o)>;
        if constexpr (std::is_same_v<T, Failed>) {
          task.status_error = true;
          task.status = std::move(o.message);
        } else if constexpr (std::is_same_v<T, Reloaded>) {
          catalogue.set_library(std::move(o.library));
          task.status = "素材库已更新";
        } else if constexpr (std::is_same_v<T, Uploaded>) {
          // Files may have gone up although the new list could not be read; the old list then
          // stays.
          if (o.library) catalogue.set_library(std::move(*o.library));
          task.status_error = !o.failures.empty();
          if (o.failures.empty()) {
            task.status = "素材已上传";
          } else {
            task.status.clear();
            // The separator goes before each failure but the first, so two failures read as first,
            // separator, second.
            for (std::size_t i = 0; i < o.failures.size(); ++i)
              task.status += (i ? std::string(kUploadJoin) : std::string()) + o.failures[i];
          }
        } else if constexpr (std::is_same_v<T, Opened> || std::is_same_v<T, Saved>) {
          constexpr bool opened = std::is_same_v<T, Opened>;
          // The text later edits are compared with. It and the title have to be taken before the
          // preparation is moved into the draft.
          editor.saved = draft_json(o.preparation);
          // Only opening resets the inputs; after a save they already hold what was saved, and an
          // open editor stays open.
          if constexpr (opened) {
            cx.update(editor.title,
                      [&](TextInput& t, TextInput::Cx& c) { t.set_text(o.preparation.title, c); });
            editor.editing_note.reset();
            editor.editing_goal.reset();
          }
          editor.draft = std::move(o.preparation);
          task.status = opened ? "备课已打开" : "备课已保存";
          // Comes after the status text, so that a list that failed to load is reported in place
          // of the success.
          apply_library(std::move(o.library), task, catalogue);
        } else if constexpr (std::is_same_v<T, Added>) {
          // `editor.saved` is left alone, so the added item counts as an unsaved change.
          editor.draft = std::move(o.preparation);
          task.status = "已加入备课，保存后可在其他设备读取";
        } else if constexpr (std::is_same_v<T, Published>) {
          task.status = "已发布固定快照 · " + o.snapshot_id.substr(0, 8);
        } else if constexpr (std::is_same_v<T, SavedForReturn>) {
          // The save that close_library started has gone through, so the view can close now.
          cx.emit(CloseLibrary{});
        }
      },
      outcome);
  load_thumbnails(cx);
  cx.notify();
}

void LibraryView::reload_library(Cx& cx) {
  run_task(
      "正在读取课程素材…", [course = course] { return reload(course); }, cx);
}

void LibraryView::load_thumbnails(Cx& cx) {
  // Together with the flag set below this keeps one batch running at a time; the running batch
  // calls back here when it succeeds.
  if (!catalogue.library || catalogue.thumbnails_loading) return;
  std::vector<Asset> missing = catalogue.missing_thumbnails();
  if (missing.empty()) return;
  catalogue.thumbnails_loading = true;
  cx.spawn([course = course, missing = std::move(missing)](gui::WeakEntity<LibraryView> weak,
                                                           gui::App& app) mutable {
      return await_thumbnails(weak, app, std::move(course), std::move(missing));
    }).detach();
}

// Gives an error when the last task ended in one, false while work is running, and otherwise the
// preview's own answer.
std::expected<bool, std::string> LibraryView::is_settled(const gui::App& app) const {
  // An error counts only once nothing is running, so one left from an earlier task is not reported
  // during the next.
  if (!task.busy && task.status_error)
    return std::unexpected("library effect failed: " + task.status);
  if (task.busy || catalogue.thumbnails_loading) return false;
  return preview.settled(app);
}

std::string LibraryView::check_state_text(const gui::App& app) const {
  return fmt::format("busy={} thumbs={} web=[{}]", task.busy, catalogue.thumbnails_loading,
                     preview.web_state_text(app));
}

}  // namespace library
