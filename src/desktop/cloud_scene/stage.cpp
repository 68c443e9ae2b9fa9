// The lesson's requests sent from the class sync: each runs in the background and its answer
// goes back to the lesson part, which decides what it changes.
#include <memory>

#include "core/control/materials/library.hpp"
#include "desktop/cloud_scene/cloud_scene.hpp"
#include "desktop/cloud_scene/operations.hpp"
#include "desktop/cloud_scene/share.hpp"

namespace cloud_scene {

namespace {

using model::preparation::LessonStage;

// Publishes the preparation as it now stands and loads the items and stages of the version this
// yields. The steps depend on each other's results, so the first error ends the job.
std::expected<PinnedVersion, std::string> pin_job(const RoomHandle& room, const std::string& id) {
  auto preparation = control::materials::get_preparation(room.control, room.tenant, id);
  if (!preparation) return std::unexpected(preparation.error());
  auto published = control::materials::publish_preparation(room.control, room.tenant, *preparation);
  if (!published) return std::unexpected(published.error());
  auto version = class_materials(room, *published);
  if (!version) return std::unexpected(version.error());
  return PinnedVersion{std::move(version->first), std::move(version->second)};
}

// Runs `job` in the background and hands its answer to `done` on the UI thread, while the
// scene lives.
template <class Job, class Done>
gui::Task<void> answer_task(gui::WeakEntity<CloudScene> weak, gui::App& app, Job job, Done done) {
  auto task = app.background().spawn(std::move(job));
  auto answer = co_await task;
  (void)weak.update(app, [&](CloudScene& s, CloudScene::Cx& cx) {
    // Runs for failed answers too, as the answer carries its error to `done`; the redraw follows
    // whatever the lesson part made of it.
    done(s, std::move(answer), cx);
    cx.notify();
  });
}

// Connects the lesson part to the scene: each request copies what its background job needs, and
// the answer is given back to the scene's lesson. It holds references to the scene's room and to
// the context, so it must not outlive the call it was made for. The requests dereference room_
// unchecked, so connected() has to be true before one is made.
class SceneRequests final : public LessonRequests {
 public:
  SceneRequests(const std::optional<RoomHandle>& room, std::string course, CloudScene::Cx& cx)
      : room_(room), course_(std::move(course)), cx_(cx) {}
  bool connected() const override { return room_.has_value(); }
  void fetch_stage(StageReadAsked asked) override {
    start([room = *room_] { return stages::fetch_stage_task(room); },
          [asked](CloudScene& s, stages::StageAnswer answer, CloudScene::Cx&) {
            s.lesson.stage_read(std::move(answer), asked, *s.time);
          });
  }
  void change_stage(LessonStage stage) override {
    start([room = *room_, stage] { return stages::set_stage_task(room, stage); },
          [](CloudScene& s, stages::StageAnswer answer, CloudScene::Cx& cx) {
            // The object that sent the request belongs to an earlier call, so a new one is made
            // from the current context for any follow-up request.
            s.lesson.stage_changed(std::move(answer), *s.time, *s.lesson_requests(cx));
          });
  }
  void load_preparations() override {
    start([room = *room_,
           course = course_] { return fetch_course_library(room.control, room.tenant, course); },
          [](CloudScene& s, LibraryAnswer answer, CloudScene::Cx& cx) {
            s.lesson.preparations_loaded(std::move(answer), s.status_text, *s.lesson_requests(cx));
          });
  }
  void pin(std::string id, std::string title) override {
    // The job takes its own copy of the id, while the title skips the job and goes straight to the
    // answer's handler.
    start([room = *room_, id] { return pin_job(room, id); },
          [title = std::move(title)](CloudScene& s, PinAnswer answer, CloudScene::Cx&) {
            s.lesson.pinned(title, std::move(answer), s.status_text);
          });
  }

 private:
  template <class Job, class Done>
  void start(Job job, Done done) {
    // This lambda is no coroutine itself: it passes copies to answer_task, whose frame keeps them,
    // so the task does not depend on the lambda's captures staying alive.
    cx_.spawn([job = std::move(job), done = std::move(done)](gui::WeakEntity<CloudScene> weak,
                                                             gui::App& app) {
         return answer_task(weak, app, job, done);
       })
        .detach();
  }
  const std::optional<RoomHandle>& room_;
  std::string course_;
  CloudScene::Cx& cx_;
};

}  // namespace

// Made anew for each use; as a temporary in the calls below it lives until the full expression
// ends, which covers the whole call into the lesson part.
std::unique_ptr<LessonRequests> CloudScene::lesson_requests(Cx& cx) const {
  return std::make_unique<SceneRequests>(room, course_id, cx);
}

// No redraw here, unlike the methods below, which redraw when the lesson part returns true; a
// fetched stage brings its own redraw with the answer.
void CloudScene::refresh_stage(Cx& cx) {
  lesson.refresh_stage(*lesson_requests(cx));
}

void CloudScene::set_stage(LessonStage next, Cx& cx) {
  if (lesson.set_stage(next, time->steady_ms(), *lesson_requests(cx))) cx.notify();
}

void CloudScene::load_lesson_preparation(Cx& cx) {
  if (lesson.load_preparations(teacher, status_text, *lesson_requests(cx))) cx.notify();
}

void CloudScene::pin_preparation_version(std::string id, Cx& cx) {
  if (lesson.pin(std::move(id), status_text, *lesson_requests(cx))) cx.notify();
}

}  // namespace cloud_scene
