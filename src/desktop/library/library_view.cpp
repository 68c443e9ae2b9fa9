#include "desktop/library/library_view.hpp"

#include <fmt/format.h>
#include <QString>
#include <algorithm>
#include <chrono>

#include "core/control/materials/reads.hpp"
#include "core/control/materials/thumbnails.hpp"
#include "core/scene/web_address.hpp"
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

gui::Task<void> relay_progress(gui::WeakEntity<LibraryView> weak, gui::App& app) {
  for (;;) {
    co_await app.foreground().timer(kRelayInterval);
    auto alive = weak.update(app, [](LibraryView& view, LibraryView::Cx& cx) {
      if (!view.busy) return;
      std::string text = view.progress->read();
      if (!text.empty()) view.status = std::move(text);
      cx.notify();
    });
    if (!alive) co_return;
  }
}

gui::Task<void> await_outcome(gui::WeakEntity<LibraryView> weak, gui::App& app, Work work) {
  const auto started = std::chrono::steady_clock::now();
  gui::Task<LibraryOutcome> job = app.background().spawn(std::move(work));
  LibraryOutcome outcome = co_await job;
  // Gone with the view: the outcome goes with it.
  (void)weak.update(app, [&](LibraryView& view, LibraryView::Cx& cx) {
    view.finish_task(std::move(outcome), cx);
    view.task_time += std::chrono::steady_clock::now() - started;
  });
}

using Decoded = std::vector<std::pair<std::string, std::optional<Picture>>>;

gui::Task<void> await_thumbnails(gui::WeakEntity<LibraryView> weak, gui::App& app, Course course,
                                 std::vector<Asset> assets) {
  gui::Task<std::expected<Decoded, std::string>> job =
      app.background().spawn([course = std::move(course),
                              assets = std::move(assets)]() -> std::expected<Decoded, std::string> {
        auto fetched = control::materials::thumbnail_grants(course.client, course.tenant,
                                                            course.course_id, assets);
        if (!fetched) return std::unexpected(fetched.error());
        Decoded out;
        for (auto& thumbnail : *fetched) {
          std::optional<Picture> picture;
          if (thumbnail.bytes) {
            auto decoded =
                load_image_checked(std::move(*thumbnail.bytes), kThumbnailWidth, kThumbnailHeight);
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
          if (!read) continue;
          if (auto page = pdf_first_page_picture(std::move(read->second)))
            picture = std::move(*page);
        }
        return out;
      });
  auto result = co_await job;
  (void)weak.update(app, [&](LibraryView& view, LibraryView::Cx& cx) {
    view.thumbnails_loading = false;
    if (result) {
      for (auto& [version, picture] : *result) {
        gui::Image image;
        if (picture)
          image = gui::ImageData::from_pixels(picture->bgra, picture->width, picture->height,
                                              gui::ImageData::Format::Bgra);
        auto& slot = view.thumbnails[version];
        if (slot) cx.app().drop_image(slot->id());
        slot = std::move(image);
      }
      view.load_thumbnails(cx);
    }
    cx.notify();
  });
}

}  // namespace

LibraryView LibraryView::make(ControlClient client, std::string tenant, std::string course_id,
                              std::string course_title, Cx& cx) {
  LibraryView view(Course{std::move(client), std::move(tenant), std::move(course_id)},
                   std::move(course_title));
  cx.on_release([](LibraryView& v, gui::App& app) {
    if (auto closing = std::exchange(v.viewer, std::nullopt)) {
      if (auto* image = std::get_if<shown::Image>(&closing->shown)) v.hand_back(image->image, app);
      if (auto* pdf = std::get_if<shown::Pdf>(&closing->shown)) v.hand_back(pdf->image, app);
    }
    for (auto& [version, image] : v.thumbnails)
      if (image) app.drop_image(image->id());
    v.thumbnails.clear();
  });
  view.search = input(cx, "搜索素材");
  view.search_observation_ = cx.observe(
      view.search, [](LibraryView&, const gui::Entity<TextInput>&, Cx& c) { c.notify(); });
  view.title = input(cx, "备课标题");
  view.note = input(cx, "只给老师看的提示，不发送给学生");
  view.goal = input(cx, "这一步的教学目标，只给老师看");
  view.link_name = input(cx, "网页素材名称");
  view.link_url = input(cx, "https://…");
  view.asset_name = input(cx, "素材名称");
  view.upload_cancel = std::make_shared<materials::CancelFlag>(false);
  view.progress = std::make_shared<materials::ProgressText>();
  cx.defer([](LibraryView& v, Cx& c) {
    v.reload_library(c);
    v.progress_relay = c.spawn(
        [](gui::WeakEntity<LibraryView> weak, gui::App& app) { return relay_progress(weak, app); });
  });
  return view;
}

LibraryView::~LibraryView() {
  if (upload_cancel) upload_cancel->store(true);
}

std::optional<Preparation> LibraryView::edited_draft(const gui::App& app) const {
  if (!draft) return std::nullopt;
  const gui::App& a = app;
  PendingTexts texts;
  texts.title = a.read(title).text();
  texts.note_item = editing_note;
  if (editing_note) texts.note = a.read(note).text();
  texts.goal_stage = editing_goal;
  if (editing_goal) texts.goal = a.read(goal).text();
  return with_pending_texts(*draft, texts);
}

bool LibraryView::dirty(const gui::App& app) const {
  auto edited = edited_draft(app);
  return edited && draft_json(*edited) != saved;
}

std::vector<std::size_t> LibraryView::visible_indices(const gui::App& app) const {
  std::vector<std::size_t> out;
  if (!library) return out;
  const std::string query = lower_text(app.read(search).text());
  const auto& assets = library->assets;
  const bool lowered = lowered_names_.size() == assets.size();
  for (std::size_t i = 0; i < assets.size(); ++i) {
    const Asset& asset = assets[i];
    if (kind_filter && filter_kind(asset.kind) != *kind_filter) continue;
    if (!query.empty()) {
      const std::string name = lowered ? lowered_names_[i] : lower_text(asset.name);
      if (name.find(query) == std::string::npos) continue;
    }
    out.push_back(i);
  }
  std::ranges::stable_sort(out, [&](std::size_t a, std::size_t b) {
    const Asset& x = assets[a];
    const Asset& y = assets[b];
    if (x.created_at != y.created_at) return x.created_at > y.created_at;
    return x.name < y.name;
  });
  return out;
}

std::vector<Asset> LibraryView::visible_assets(const gui::App& app) const {
  std::vector<Asset> out;
  for (std::size_t i : visible_indices(app)) out.push_back(library->assets[i]);
  return out;
}

std::optional<Asset> LibraryView::neighbour_asset(const std::optional<std::string>& id, int step,
                                                  const gui::App& app) const {
  if (!id) return std::nullopt;
  const auto visible = visible_assets(app);
  auto at = std::ranges::find(visible, *id, &Asset::id);
  if (at == visible.end()) return std::nullopt;
  const auto p = (at - visible.begin()) + step;
  if (p < 0 || p >= static_cast<std::ptrdiff_t>(visible.size())) return std::nullopt;
  return visible[static_cast<std::size_t>(p)];
}

const Asset* LibraryView::find_asset(std::string_view id) const {
  if (!library) return nullptr;
  auto at = std::ranges::find(library->assets, id, &Asset::id);
  return at == library->assets.end() ? nullptr : &*at;
}

void LibraryView::set_editor_inputs_enabled(bool enabled, Cx& cx) {
  for (auto* field : {&title, &note, &goal})
    cx.update(*field, [&](TextInput& t, TextInput::Cx& c) { t.set_enabled(enabled, c); });
}

void LibraryView::refuse(std::string message, Cx& cx) {
  status = std::move(message);
  status_error = true;
  cx.notify();
}

void LibraryView::run_task(std::string running_text, Work work, Cx& cx) {
  if (busy) return;
  busy = true;
  set_editor_inputs_enabled(false, cx);
  status = std::move(running_text);
  status_error = false;
  materials::store_progress_text(*progress, "");
  cx.spawn([work = std::move(work)](gui::WeakEntity<LibraryView> weak, gui::App& app) mutable {
      return await_outcome(weak, app, std::move(work));
    }).detach();
  cx.notify();
}

void LibraryView::set_library(CourseLibrary loaded) {
  lowered_names_.clear();
  for (const auto& asset : loaded.assets) lowered_names_.push_back(lower_text(asset.name));
  library = std::move(loaded);
}

void LibraryView::apply_library(std::expected<CourseLibrary, std::string> loaded) {
  if (loaded) {
    set_library(std::move(*loaded));
  } else {
    // The change went through; only the new list did not come.
    status = loaded.error();
    status_error = true;
  }
}

void LibraryView::finish_task(LibraryOutcome outcome, Cx& cx) {
  busy = false;
  set_editor_inputs_enabled(true, cx);
  std::visit(
      [&](auto& o) {
        using T = std::decay_t<decltype(o)>;
        if constexpr (std::is_same_v<T, Failed>) {
          status_error = true;
          status = std::move(o.message);
        } else if constexpr (std::is_same_v<T, Reloaded>) {
          set_library(std::move(o.library));
          status = "素材库已更新";
        } else if constexpr (std::is_same_v<T, Uploaded>) {
          if (o.library) set_library(std::move(*o.library));
          status_error = !o.failures.empty();
          if (o.failures.empty()) {
            status = "素材已上传";
          } else {
            status.clear();
            for (std::size_t i = 0; i < o.failures.size(); ++i)
              status += (i ? std::string(kUploadJoin) : std::string()) + o.failures[i];
          }
        } else if constexpr (std::is_same_v<T, Opened> || std::is_same_v<T, Saved>) {
          constexpr bool opened = std::is_same_v<T, Opened>;
          saved = draft_json(o.preparation);
          if constexpr (opened) {
            cx.update(title,
                      [&](TextInput& t, TextInput::Cx& c) { t.set_text(o.preparation.title, c); });
            editing_note.reset();
            editing_goal.reset();
          }
          draft = std::move(o.preparation);
          status = opened ? "备课已打开" : "备课已保存";
          apply_library(std::move(o.library));
        } else if constexpr (std::is_same_v<T, Added>) {
          draft = std::move(o.preparation);
          status = "已加入备课，保存后可在其他设备读取";
        } else if constexpr (std::is_same_v<T, Published>) {
          status = "已发布固定快照 · " + o.snapshot_id.substr(0, 8);
        } else if constexpr (std::is_same_v<T, SavedForReturn>) {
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

void LibraryView::delete_asset(const Asset& asset, Cx& cx) {
  dialog.reset();
  if (viewer && viewer->asset.id == asset.id) close_viewer(cx);
  run_task(
      "正在删除素材…", [course = course, asset] { return delete_and_reload(course, asset); }, cx);
}

void LibraryView::rename_asset(const Asset& asset, Cx& cx) {
  const std::string name =
      QString::fromStdString(cx.read(asset_name).text()).trimmed().toStdString();
  if (name.empty()) return refuse("请输入素材名称", cx);
  dialog.reset();
  cx.notify();
  if (name == asset.name) return;
  run_task(
      "正在重命名素材…",
      [course = course, asset, name] { return rename_and_reload(course, asset, name); }, cx);
}

void LibraryView::choose_preparation(std::optional<std::string> id, Cx& cx) {
  std::optional<Preparation> unsaved;
  if (dirty(cx.app())) unsaved = edited_draft(cx.app());
  run_task(
      "正在打开备课…",
      [course = course, id = std::move(id), unsaved = std::move(unsaved)] {
        return open_preparation(course, id, unsaved);
      },
      cx);
}

void LibraryView::save_preparation(Cx& cx) {
  auto edited = edited_draft(cx.app());
  if (!edited) return;
  run_task(
      "正在保存备课…",
      [course = course, edited = std::move(*edited)] { return save_and_reload(course, edited); },
      cx);
}

void LibraryView::close_library(Cx& cx) {
  if (busy) return;
  if (!dirty(cx.app())) {
    cx.emit(CloseLibrary{});
    return;
  }
  run_task(
      "保存后返回课程…",
      [course = course, edited = std::move(*edited_draft(cx.app()))] {
        return save_for_return(course, edited);
      },
      cx);
}

void LibraryView::add_asset_to_stage(const Asset& asset, LessonStage stage, Cx& cx) {
  auto edited = edited_draft(cx.app());
  if (!edited) return refuse("先新建或打开一份备课", cx);
  if (edited->items.size() >= kMaxItems) return refuse("每份备课最多 200 项", cx);
  active_stage = stage;
  run_task(
      "正在加入备课…",
      [course = course, asset, stage, edited = std::move(*edited)] {
        return add_to_preparation(course, asset, stage, edited);
      },
      cx);
}

void LibraryView::upload_paths(std::vector<std::string> paths, Cx& cx) {
  if (paths.empty()) return;
  std::vector<std::filesystem::path> entries(paths.begin(), paths.end());
  run_task(
      "准备上传素材…",
      [course = course, entries = std::move(entries), progress = progress, cancel = upload_cancel,
       waiting = waiting] {
        return upload_materials(course, entries, *progress, *cancel, waiting);
      },
      cx);
}

void LibraryView::save_web_link(Cx& cx) {
  auto address = scene::web_address::parse(cx.read(link_url).text());
  if (!address) return refuse(address.error(), cx);
  std::string name = cx.read(link_name).text();
  if (QString::fromStdString(name).trimmed().isEmpty()) return refuse("请输入网页素材名称", cx);
  dialog.reset();
  run_task(
      "正在保存网页素材…",
      [course = course, name = std::move(name), url = std::move(*address)] {
        return add_web_link(course, name, url);
      },
      cx);
}

void LibraryView::publish_preparation(Cx& cx) {
  if (dirty(cx.app())) return refuse("请先保存当前修改，再发布课堂快照", cx);
  auto edited = edited_draft(cx.app());
  if (!edited) return;
  run_task(
      "正在发布备课快照…",
      [course = course, edited = std::move(*edited)] { return publish_snapshot(course, edited); },
      cx);
}

void LibraryView::load_thumbnails(Cx& cx) {
  if (!library || thumbnails_loading) return;
  std::vector<Asset> missing;
  for (const auto& asset : library->assets)
    if (asset.current_version_id && !thumbnails.contains(*asset.current_version_id))
      missing.push_back(asset);
  if (missing.empty()) return;
  thumbnails_loading = true;
  cx.spawn([course = course, missing = std::move(missing)](gui::WeakEntity<LibraryView> weak,
                                                           gui::App& app) mutable {
      return await_thumbnails(weak, app, std::move(course), std::move(missing));
    }).detach();
}

}  // namespace library
