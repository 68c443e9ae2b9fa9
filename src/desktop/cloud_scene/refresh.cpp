// The document refresh: every step in its fixed order, then the board's objects and the content
// of the materials on it, one load at a time in the order the user sees them.
#include <algorithm>
#include <cmath>

#include "desktop/cloud_scene/cloud_scene.hpp"
#include "desktop/cloud_scene/operations.hpp"

namespace cloud_scene {

namespace {

using control::scene_replica::Job;

// The background send works on its own copy of the operation. The answer comes back through the
// weak entity, so it is dropped if the scene has gone by then. It is applied with the connection
// id the operation was sent under, not the one current when the answer arrives.
gui::Task<void> run_operation(gui::WeakEntity<CloudScene> weak, gui::App& app,
                              ObjectOperation operation) {
  gui::Task<OperationResult> job =
      app.background().spawn([operation] { return send_object_operation(operation); });
  OperationResult result = std::move(co_await job);
  (void)weak.update(app, [&](CloudScene& s, CloudScene::Cx& cx) {
    s.apply_material_answer(std::move(result.outcome), std::move(result.scene), result.removed,
                            operation.room.connectionId, cx);
  });
}

gui::Task<void> run_material_load(gui::WeakEntity<CloudScene> weak, gui::App& app,
                                  MaterialLoader loader, MaterialLoadRequest request) {
  gui::Task<MaterialLoadResult> job =
      app.background().spawn([loader, request] { return loader(request); });
  MaterialLoadResult result = std::move(co_await job);
  (void)weak.update(app, [&](CloudScene& s, CloudScene::Cx& cx) {
    s.finish_material_load(std::move(result), request.asset_version, request.object, cx);
  });
}

gui::Task<void> progress_tick(gui::WeakEntity<CloudScene> weak, gui::App& app) {
  for (;;) {
    co_await app.foreground().timer(kProgressTick);
    const auto keep = weak.update(
        app, [](CloudScene& s, CloudScene::Cx& cx) { return s.progress_tick_step(cx); });
    // The loop ends when the scene has gone (no value) or when the step reports nothing left to
    // show (false).
    if (!keep || !*keep) co_return;
  }
}

// Drops the entries whose key is not in live and tells whether there were any, which
// sync_board_objects uses to decide if the board must drop its content too.
template <class Map>
bool retain(Map& map, const std::set<Uuid>& live) {
  return std::erase_if(map, [&](const auto& e) { return !live.contains(e.first); }) > 0;
}

}  // namespace

void CloudScene::sync_from_document(Cx& cx) {
  sync_texts(cx);
  sync_video_playback(cx);
  sync_shared_reading(cx);
  flush_ink_uploads(cx);
  sync_courseware_control(cx);
  // start_scene_operation dereferences room, so this check is its precondition as well as the test
  // of rights.
  if (room && can_edit_materials) {
    if (auto job = replica.next_operation()) start_scene_operation(std::move(*job), cx);
  }
  sync_board_objects(cx);
}

void CloudScene::start_scene_operation(Job job, Cx& cx) {
  // Looked up before job is moved into the operation below. An object the replica does not hold,
  // or one without playback, is sent with no duration.
  std::optional<std::uint64_t> duration;
  if (auto object = replica.objects.find(job.id);
      object != replica.objects.end() && object->second.playback)
    duration = object->second.playback->duration_ms;
  operation = OperationInFlight{room->connectionId};
  ObjectOperation op{*room, std::move(job), duration};
  cx.spawn([op = std::move(op)](gui::WeakEntity<CloudScene> weak, gui::App& app) {
      return run_operation(weak, app, op);
    }).detach();
}

bool CloudScene::is_listed_material(const Uuid& asset_version) const {
  return std::ranges::any_of(listed_objects, [&](const ListedObject& o) {
    return !o.live && o.source_id == asset_version;
  });
}

void CloudScene::sync_board_objects(Cx& cx) {
  // The list must be rebuilt first, because the view is worked out from listed_objects and the
  // listing's generation.
  sync_listed_objects(cx);
  const bool new_view = in_view_.refresh(cx.read(board), listing_.generation(), listed_objects);
  const auto& visible = in_view_.visible();
  const auto& near = in_view_.near();
  const auto& live = in_view_.listed();

  retain(images, live);
  // The single | makes all three calls run. With || the first map that lost an entry would end the
  // expression and leave stale entries in the others.
  const bool gone = retain(videos, live) | retain(web_pages, live) | retain(pdf_pages, live);
  retain(load_failures, live);
  retain(local_files, live);
  const bool new_listed = (gone || new_view) && shown_.hand_listed(live);
  if (gone || new_listed) {
    scene::IdSet keys(live.begin(), live.end());
    cx.update(board, [&](scene::Board& b, scene::Board::Cx& bcx) {
      b.media().retain_shared_videos(b, keys, bcx);
      b.media().retain_web_sources(b, keys, bcx);
      b.pictures().retain_shared_pdfs(keys, bcx);
    });
  }
  // Full pictures are kept only for materials near the view. The preview stays, and the load loop
  // below asks for the full one again when the material comes near.
  for (auto& [key, picture] : images)
    if (!near.contains(key)) picture.full.reset();

  if (auto pictures = shown_.hand_pictures(images)) {
    ++pushes.pictures;
    cx.update(board, [&](scene::Board& b, scene::Board::Cx& bcx) {
      b.pictures().set_pictures(*pictures, bcx);
    });
  }

  // One load at a time: finish_material_load clears busy and calls this method again, so loading
  // goes on step by step until no visible material lacks its content.
  if (loading.busy || !room) return;
  for (const auto& [object, key] : visible) {
    if (!replica.objects.contains(object)) continue;
    // A failed material is passed over until retry_material_loads clears the failures. Otherwise
    // the refresh at the end of a failed load would start the same load again at once.
    if (load_failures.contains(key) || pdf_pages.contains(key) || videos.contains(key) ||
        web_pages.contains(key))
      continue;
    const auto picture = images.find(key);
    const bool is_near = near.contains(key);
    // A picture already held is loaded again only when it is near and has just its preview. One
    // first loaded with near false is thus asked for a second time, with near true, once it comes
    // near.
    if (picture != images.end() && !(is_near && !picture->second.full)) continue;
    start_material_load(object, key, is_near, cx);
    return;
  }
}

void CloudScene::start_material_load(const Uuid& object, const Uuid& asset_version, bool near,
                                     Cx& cx) {
  // Set before the task is spawned, so that a refresh in the meantime starts no second load. The
  // caller has checked that room is set.
  loading.busy = true;
  loading.current =
      MaterialLoad{std::make_shared<control::scene::Progress>(), object, time->steady_ms()};
  // loading.current must already be filled here, since the tick stops when it finds neither a load
  // nor an unfailed insert.
  start_progress_tick(cx);
  MaterialLoadRequest request{
      *room, object, asset_version, std::nullopt, loading.current->progress, "课堂 PDF", near};
  if (auto file = local_files.find(asset_version); file != local_files.end())
    request.local_file = file->second;
  if (auto listed = std::ranges::find(listed_objects, object, &ListedObject::id);
      listed != listed_objects.end())
    request.title = listed->title;
  cx.spawn([loader = load_board_material, request = std::move(request)](
               gui::WeakEntity<CloudScene> weak, gui::App& app) {
      return run_material_load(weak, app, loader, request);
    }).detach();
}

void CloudScene::finish_material_load(MaterialLoadResult result, const Uuid& asset_version,
                                      const Uuid& object, Cx& cx) {
  // Cleared before the refresh at the end, which would otherwise return at its busy test and never
  // start the next load.
  loading.busy = false;
  loading.current.reset();
  // A scene that came with the result is applied first, so the test below goes by the newer list.
  // One that cannot be read as a snapshot is passed over, and the content is still used.
  if (result.scene) {
    if (auto snapshot = model::board::Snapshot::from_value(*result.scene)) {
      replica.apply_snapshot(std::move(*snapshot));
      sync_listed_objects(cx);
    }
  }
  // Content of a material that left the board during its load is dropped. Storing it would bring
  // back an entry that the refresh has already removed.
  if (is_listed_material(asset_version)) {
    std::visit(
        [&](auto& content) {
          using T = std::decay_t<decltype(content)>;
          if constexpr (std::is_same_v<T, loaded::Failure>) {
            if (replica.objects.contains(object)) load_failures[asset_version] = content.text;
          } else if constexpr (std::is_same_v<T, loaded::Picture>) {
            images[asset_version] = MaterialPicture{content.preview, content.full};
          } else if constexpr (std::is_same_v<T, loaded::Pdf>) {
            pdf_pages[asset_version] = content.pages;
            cx.update(board, [&](scene::Board& b, scene::Board::Cx& bcx) {
              b.pictures().attach_shared_pdf(b, asset_version, std::move(content.document), bcx);
            });
            push_pdf_pages(cx);
          } else if constexpr (std::is_same_v<T, loaded::Video>) {
            videos[asset_version] = content.file;
            cx.update(board, [&](scene::Board& b, scene::Board::Cx& bcx) {
              b.media().attach_shared_video(b, asset_version, content.file, bcx);
            });
            sync_video_playback(cx);
          } else {
            web_pages[asset_version] = content.page;
            cx.update(board, [&](scene::Board& b, scene::Board::Cx& bcx) {
              b.media().set_web_page(b, asset_version, content.page, bcx);
            });
            sync_courseware_control(cx);
            // This refresh ends in sync_board_objects, which may already start the next load. The
            // call after the visit then finds loading.busy set and starts no other.
            sync_from_document(cx);
          }
        },
        result.content);
  }
  // The board gets the new content first, so that a new object can be fitted to it.
  sync_board_objects(cx);
  fit_pending_objects(cx);
  cx.notify();
}

void CloudScene::start_progress_tick(Cx& cx) {
  // The flag keeps a single tick loop alive. progress_tick_step clears it just before the loop
  // ends, so a later load can start a new one.
  if (loading.tick_running) return;
  loading.tick_running = true;
  loading.tick = cx.spawn(
      [](gui::WeakEntity<CloudScene> weak, gui::App& app) { return progress_tick(weak, app); });
}

bool CloudScene::progress_tick_step(Cx& cx) {
  const bool running = std::ranges::any_of(
      pending_inserts, [](const PendingInsert& p) { return !p.failure.has_value(); });
  if (running || loading.current) {
    cx.notify();
    return true;
  }
  loading.tick_running = false;
  return false;
}

void CloudScene::fit_pending_objects(Cx& cx) {
  if (pending_fits.empty()) return;
  const scene::Board& b = cx.read(board);
  bool changed = false;
  // Goes over a copy, because entries are erased from pending_fits inside the loop.
  for (const auto& [id, fit] : std::map(pending_fits)) {
    const auto listed = std::ranges::find(listed_objects, id, &ListedObject::id);
    if (listed == listed_objects.end() || listed->live ||
        load_failures.contains(listed->source_id)) {
      pending_fits.erase(id);
      continue;
    }
    const auto aspect = b.content_aspect(id);
    // The content's shape is not known yet, so the fit stays pending for a later call.
    if (!aspect) continue;
    pending_fits.erase(id);
    scene::Rect box = fit.box;
    const auto web = web_pages.find(listed->source_id);
    // Only a fit made at a point keeps its own box, and not when its web page has an entry other
    // than a plain address. The others are fitted to the board's content area.
    if ((web != web_pages.end() &&
         !std::holds_alternative<scene::PlainAddress>(web->second.entry)) ||
        !fit.at_point)
      box = b.model.content_rect(28, 32);
    // The largest size of this aspect that fits the box, centred in it. For a box of 400 by 300,
    // aspect 2 gives min(400, 600) = 400 by 200, moved down 50; aspect 1 gives 300 by 300, moved
    // right 50.
    float width = std::min(box.size.x, box.size.y * *aspect);
    if (std::isnan(box.size.y * *aspect)) width = box.size.x;
    const float height = width / *aspect;
    const float x = box.position.x + (box.size.x - width) * 0.5f;
    const float y = box.position.y + (box.size.y - height) * 0.5f;
    const auto& p = listed->placement;
    // An object already in place gets no local placement, as an unneeded one would count as a
    // board change on the way. The stacking order is kept.
    if (x != p.x || y != p.y || width != p.width || height != p.height) {
      replica.set_local_placement(id, model::board::Placement{{}, x, y, width, height, p.z_index});
      changed = true;
    }
  }
  if (changed) sync_listed_objects(cx);
}

void CloudScene::retry_material_loads(Cx& cx) {
  load_failures.clear();
  sync_board_objects(cx);
  cx.notify();
}

void CloudScene::retry_scene(Cx& cx) {
  replica.retry_failed();
  sync_from_document(cx);
}

void CloudScene::discard_scene(Cx& cx) {
  replica.discard_failed();
  // The full refresh rebuilds the list only in its last step, so it is rebuilt here for the steps
  // before that.
  sync_listed_objects(cx);
  sync_from_document(cx);
}

}  // namespace cloud_scene
