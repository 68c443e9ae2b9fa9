// The shared board view's construction: six board subscriptions and the 150 ms refresh.
#include "desktop/cloud_scene/cloud_scene.hpp"

#include "core/control/data_folders.hpp"
#include "desktop/cloud_scene/content_loader.hpp"
#include "desktop/cloud_scene/material_files.hpp"

namespace cloud_scene {

namespace {

// Waits before its first pass and ends once the weak handle can no longer update the scene, so the
// loop does not keep the scene alive.
gui::Task<void> poll(gui::WeakEntity<CloudScene> weak, gui::App& app) {
  for (;;) {
    co_await app.foreground().timer(kPollInterval);
    if (!weak.update(app, [](CloudScene& s, CloudScene::Cx& cx) {
          // A page's shape is known only once the board has opened its window, after its load.
          if (!s.pending_fits.empty()) s.fit_pending_objects(cx);
          s.sync_from_document(cx);
        }))
      co_return;
  }
}

}  // namespace

// The member's initial value: each request is answered with a failure carrying a text, so a scene
// has a callable loader before the real one is set.
MaterialLoader unavailable_loader() {
  return [](const MaterialLoadRequest&) {
    return MaterialLoadResult{std::nullopt, loaded::Failure{std::string(kNoLoaderText)}};
  };
}

// The scene is built as a local and returned by value, so no handler captures it; each receives
// the live scene as its argument when its event arrives.
CloudScene CloudScene::make(gui::Entity<scene::Board> board, std::string course_id, Cx& cx) {
  CloudScene s(board, std::move(course_id));
  // Set before the loader is built, which takes this path both for its cached files and as the
  // folder of its own.
  s.courseware_cache = control::courseware_cache_dir();
  s.load_board_material = content_loader(
      ContentSources{std::make_shared<CachedMaterialFiles>(s.courseware_cache), s.courseware_cache,
                     cx.read(board).embedded().courseware_hosts});
  s.subscriptions_.push_back(cx.subscribe<scene::LayoutUndoRequested>(
      board, [](CloudScene& v, const scene::LayoutUndoRequested& e, Cx& c) {
        v.undo_redo_layout(e.redo, c);
      }));
  s.subscriptions_.push_back(cx.subscribe<scene::InkUndoRequested>(
      board,
      [](CloudScene& v, const scene::InkUndoRequested& e, Cx& c) { v.undo_redo_ink(e.redo, c); }));
  s.subscriptions_.push_back(cx.subscribe<scene::VideoPlaybackChanged>(
      board, [](CloudScene& v, const scene::VideoPlaybackChanged& e, Cx& c) {
        v.record_local_playback(e.object, e.position_ms, e.playing, c);
      }));
  s.subscriptions_.push_back(cx.subscribe<scene::PdfViewChanged>(
      board, [](CloudScene& v, const scene::PdfViewChanged& e, Cx& c) {
        v.record_local_reading(e.object, e.view, c);
      }));
  s.subscriptions_.push_back(cx.subscribe<scene::CoursewarePageEvent>(
      board, [](CloudScene& v, const scene::CoursewarePageEvent& e, Cx& c) {
        v.follow_courseware_page(e, c);
      }));
  s.subscriptions_.push_back(cx.subscribe<scene::ObjectsChanged>(
      board, [](CloudScene& v, const scene::ObjectsChanged&, Cx& c) { v.on_board_changed(c); }));
  // The lambda only forwards its arguments to the coroutine and captures nothing, so no captured
  // state has to outlive it.
  s.poll_ =
      cx.spawn([](gui::WeakEntity<CloudScene> weak, gui::App& app) { return poll(weak, app); });
  return s;
}

std::optional<double> CloudScene::server_now() const {
  // The qualification is needed: inside the class the plain name finds this member, which hides
  // the free function.
  return cloud_scene::server_now(clock, *time);
}

std::optional<std::int64_t> CloudScene::lease_clock() const {
  // Can be none while the plain estimate has a value, when the last receipt taken carried no
  // uncertainty.
  return cloud_scene::lease_clock(clock, *time);
}

}  // namespace cloud_scene
