/*
 * Fills a table of callbacks that reach the shared board view through a weak handle. A reading
 * slot starts with an empty result, fills it from the view and returns it, so the empty result is
 * also the answer once the view is gone. A changing slot makes its call on the view inside an
 * update. The handle is the only thing the slots keep between calls. Positions arrive in window
 * pixels in some slots and in board units in another, so the conversion is made slot by slot.
 */
#include "desktop/room/board_slots.hpp"

#include <chrono>
#include <utility>

#include "desktop/cloud_scene/courseware_lines.hpp"
#include "desktop/cloud_scene/link_slots.hpp"
#include "desktop/room/room_rules.hpp"

namespace room {

namespace {

using cloud_scene::CloudScene;

// A drop point in window pixels, on the board in board units.
scene::Vec2 dropped_at(const CloudScene& s, gui::Point at, const gui::App& app) {
  // The board's place in the window is taken off first: a drop at x 300 on a board that begins at
  // x 200 is 100 into the board. board_point then turns that into board units.
  const scene::Board& b = app.read(s.board);
  return cloud_scene::board_point(b, at.x - b.bounds.origin.x, at.y - b.bounds.origin.y);
}

// Maps each button of the sync panel to one call on the view. The retries and discards for ink,
// text and scene are separate, so acting on one kind leaves the others' failures alone.
void run_action(classroom::SyncAction action, CloudScene& s, CloudScene::Cx& cx) {
  using classroom::SyncAction;
  switch (action) {
    case SyncAction::RefreshPreparation:
      s.load_lesson_preparation(cx);
      break;
    case SyncAction::RetryInk:
      s.retry_ink(cx);
      break;
    case SyncAction::DiscardInk:
      s.discard_ink_changes(cx);
      break;
    case SyncAction::RetryText:
      s.sync_texts(cx);
      break;
    case SyncAction::DiscardText:
      s.discard_unsaved_texts(cx);
      break;
    case SyncAction::RetryScene:
      s.retry_scene(cx);
      break;
    case SyncAction::DiscardScene:
      s.discard_scene(cx);
      break;
    case SyncAction::RetryImages:
      s.retry_material_loads(cx);
      break;
  }
  // Asks for a redraw after whichever action ran, so the panel shows the new state.
  cx.notify();
}

}  // namespace

// Each slot captures its own copy of the weak handle, so the link can outlive this call and the
// view. The inner functions capture by reference, which works because the read or update has
// finished by the time the slot returns.
classroom::SharedBoardLink board_slots(gui::WeakEntity<CloudScene> weak) {
  classroom::SharedBoardLink link;
  link.state = [weak](const gui::App& app) {
    classroom::SharedBoardState out;
    (void)weak.read_with(app, [&](const CloudScene& s) {
      out.is_teacher = s.teacher;
      // Scene, ink and text keep a single failure each, so these values say whether there is one:
      // a nonempty failure text counts as 1. Only failed_images below is a real count.
      out.failed_scene_change = s.replica.failed.has_value();
      out.failed_ink_writes = s.ink.failure.empty() ? 0 : 1;
      out.failed_text_writes = s.texts.failure.empty() ? 0 : 1;
      out.failed_ink_loads = s.ink.load_failure.empty() ? 0 : 1;
      out.failed_images = s.load_failures.size();
      out.unsaved_kinds = unsaved_kinds(s);
      out.reading_sync_message = s.reading.failure;
    });
    return out;
  };
  link.sync_shared_reading = [weak](gui::App& app) {
    (void)weak.update(app, [](CloudScene& s, CloudScene::Cx& cx) { s.sync_shared_reading(cx); });
  };
  link.sends = [weak](const gui::App& app) {
    std::vector<classroom::SendEntry> out;
    (void)weak.read_with(app, [&](const CloudScene& s) {
      // Name, stage and failure are moved out of the progress list, which is not used again. The
      // id becomes text here, and dismiss_send parses that text back.
      for (auto& p : cloud_scene::send_progress(s))
        out.push_back({std::move(p.name), std::move(p.stage), p.id.to_string(), p.sent, p.total,
                       std::move(p.failure)});
    });
    return out;
  };
  link.dismiss_send = [weak](const std::string& send_id, gui::App& app) {
    const auto id = base::Uuid::parse(send_id);
    // Text that is not a valid id is ignored, without touching the view.
    if (!id) return;
    (void)weak.update(app,
                      [&](CloudScene& s, CloudScene::Cx& cx) { s.dismiss_failed_insert(*id, cx); });
  };
  link.insert_object = [weak](const std::string& text, std::optional<gui::Point> at,
                              gui::App& app) {
    (void)weak.update(app, [&](CloudScene& s, CloudScene::Cx& cx) {
      std::optional<scene::Vec2> point;
      // The drop comes in window pixels and is converted inside the update, where the board can be
      // read. Without a drop point the item is inserted with no position given.
      if (at) point = dropped_at(s, *at, cx.app());
      cloud_scene::insert_prepared_item(s, text, point, cx);
    });
  };
  link.minimize_material = [weak](const scene::Id& object, bool minimized, gui::App& app) {
    (void)weak.update(app, [&](CloudScene& s, CloudScene::Cx& cx) {
      s.minimize_material(object, minimized, cx);
    });
  };
  link.courseware_status = [weak](const scene::Id& object, const gui::App& app) {
    std::optional<std::pair<std::string, std::string>> out;
    (void)weak.read_with(
        app, [&](const CloudScene& s) { out = cloud_scene::courseware_status(s, app, object); });
    return out;
  };
  link.reload_courseware = [weak](const scene::Id& object, gui::App& app) {
    (void)weak.update(app, [&](CloudScene& s, CloudScene::Cx& cx) {
      cloud_scene::reload_courseware(s, object, cx);
    });
  };
  link.send_local_file = [weak](const std::filesystem::path& file,
                                std::optional<gui::Point> board_point, gui::App& app) {
    (void)weak.update(app, [&](CloudScene& s, CloudScene::Cx& cx) {
      std::optional<scene::Vec2> point;
      // This point is already in board units and is passed on as it is; running it through
      // dropped_at would shift it a second time.
      if (board_point) point = scene::Vec2{board_point->x, board_point->y};
      s.send_local_file(file, point, cx);
    });
  };
  link.insert_web_page = [weak](const std::string& address, gui::App& app) {
    // Carries the view's answer out of the update: a text when the address is refused, otherwise
    // nothing. A view that is gone also gives nothing, so an empty answer alone does not prove
    // that a page was inserted.
    std::optional<std::string> refusal;
    (void)weak.update(app, [&](CloudScene& s, CloudScene::Cx& cx) {
      refusal = s.insert_web_page(address, std::nullopt, cx);
    });
    return refusal;
  };
  link.current_transfer = [weak](const gui::App& app) {
    std::optional<classroom::CurrentTransfer> out;
    (void)weak.read_with(app, [&](const CloudScene& s) {
      // With no load running the slot answers nothing. The start is stored as a millisecond count
      // and wrapped as a TimePoint, so it must come from the same clock as the time it is compared
      // with.
      if (auto load = cloud_scene::current_load(s))
        out =
            classroom::CurrentTransfer{load->done, load->total, load->object,
                                       gui::TimePoint(std::chrono::milliseconds(load->started_ms))};
    });
    return out;
  };
  link.place_live_video = [weak](const classroom::LiveDrag& picture, std::optional<gui::Point> at,
                                 gui::App& app) {
    (void)weak.update(app, [&](CloudScene& s, CloudScene::Cx& cx) {
      std::optional<scene::Vec2> point;
      // A picture dropped on the board uses the same window-to-board conversion as a prepared
      // item. The room key and user id together name the call picture to place.
      if (at) point = dropped_at(s, *at, cx.app());
      s.place_call_picture(picture.room_key, picture.user_id, point, cx);
    });
  };
  link.recall_video = [weak](const scene::Id& window, gui::App& app) {
    (void)weak.update(app, [&](CloudScene& s, CloudScene::Cx& cx) {
      cloud_scene::recall_call_picture(s, window, cx);
    });
  };
  link.preparation = [weak](const gui::App& app) {
    classroom::PreparationTray tray;
    (void)weak.read_with(app, [&](const CloudScene& s) {
      // The tray joins three things from one read of the view: the panel's inputs, the
      // preparations to choose from and the labels of the items already pinned. Reading them
      // together keeps them consistent with each other.
      tray.panel = cloud_scene::sync_panel_inputs(s);
      for (const auto& p : s.lesson.preparations)
        tray.versions.push_back({p.id, p.title, p.item_count});
      for (const auto& item : s.lesson.pinned_items) tray.items.push_back(item.label);
    });
    return tray;
  };
  link.pin_preparation_version = [weak](const std::string& version_id, gui::App& app) {
    (void)weak.update(
        app, [&](CloudScene& s, CloudScene::Cx& cx) { s.pin_preparation_version(version_id, cx); });
  };
  link.run_sync_action = [weak](classroom::SyncAction action, gui::App& app) {
    (void)weak.update(app, [&](CloudScene& s, CloudScene::Cx& cx) { run_action(action, s, cx); });
  };
  return link;
}

}  // namespace room
