// The class's lesson stage: the local copy changes at once when a stage is picked, and only an
// answer for the stage the view still shows moves it; a refused change reads the service's back.
#include "core/control/local_deadline.hpp"
#include "desktop/cloud_scene/cloud_scene.hpp"
#include "desktop/cloud_scene/stages/tasks.hpp"

namespace cloud_scene {

namespace {

gui::Task<void> stage_fetch_task(gui::WeakEntity<CloudScene> weak, gui::App& app, RoomHandle room) {
  gui::Task<stages::StageAnswer> job =
      app.background().spawn([room] { return stages::fetch_stage_task(room); });
  auto answer = co_await job;
  (void)weak.update(
      app, [&](CloudScene& s, CloudScene::Cx& cx) { s.finish_stage_fetch(std::move(answer), cx); });
}

gui::Task<void> stage_change_task(gui::WeakEntity<CloudScene> weak, gui::App& app, RoomHandle room,
                                  model::preparation::LessonStage stage) {
  gui::Task<stages::StageAnswer> job =
      app.background().spawn([room, stage] { return stages::set_stage_task(room, stage); });
  auto answer = co_await job;
  (void)weak.update(app, [&](CloudScene& s, CloudScene::Cx& cx) {
    s.finish_stage_change(std::move(answer), cx);
  });
}

}  // namespace

void CloudScene::refresh_stage(Cx& cx) {
  lesson.stage_tracking = true;
  if (!room) return;
  cx.spawn([room = *room](gui::WeakEntity<CloudScene> weak, gui::App& app) {
      return stage_fetch_task(weak, app, room);
    }).detach();
}

void CloudScene::finish_stage_fetch(std::expected<model::service::ClassStage, std::string> answer,
                                    Cx& cx) {
  if (!answer) {
    lesson.stage_error = std::move(answer.error());
  } else {
    lesson.stage = answer->stage;
    lesson.stage_since = control::local_deadline(answer->started_at, answer->server_now, *time);
    lesson.stage_error.clear();
  }
  cx.notify();
}

void CloudScene::set_stage(model::preparation::LessonStage next, Cx& cx) {
  if (!room || !lesson.stage_tracking) return;
  if (lesson.stage_since && lesson.stage == next) return;
  lesson.stage = next;
  lesson.stage_since = time->steady_ms();
  cx.spawn([room = *room, next](gui::WeakEntity<CloudScene> weak, gui::App& app) {
      return stage_change_task(weak, app, room, next);
    }).detach();
  cx.notify();
}

void CloudScene::finish_stage_change(std::expected<model::service::ClassStage, std::string> answer,
                                     Cx& cx) {
  if (!answer) {
    refresh_stage(cx);
    lesson.stage_error = std::move(answer.error());
  } else if (lesson.stage_since && answer->stage == lesson.stage) {
    lesson.stage_since = control::local_deadline(answer->started_at, answer->server_now, *time);
    lesson.stage_error.clear();
  }
  cx.notify();
}

}  // namespace cloud_scene
