#pragma once
// A shared board view over a real board in an offscreen window, with the room state parts it is
// handed built from small JSON records, and a scripted material loader.
#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "desktop/cloud_scene/cloud_scene.hpp"
#include "desktop/scene/board_fixture.hpp"

namespace cloud_scene::testing {

using base::json::Json;

inline std::string id_text(int n) {
  char text[40];
  std::snprintf(text, sizeof text, "00000000-0000-4000-8000-%012d", n);
  return text;
}
inline Uuid id(int n) {
  return *Uuid::parse(id_text(n));
}

inline Json placement(float x, float y, float w, float h, int z = 0) {
  return Json{{"x", x}, {"y", y}, {"width", w}, {"height", h}, {"zIndex", z}};
}

// A prepared material: object n showing asset version 100 + n.
inline Json material(int n, Json at, std::string revision = "1", Json extra = Json::object()) {
  Json m{{"id", id_text(n)},
         {"assetVersionId", id_text(100 + n)},
         {"manifestId", id_text(200 + n)},
         {"sourcePreparationSnapshotId", id_text(300)},
         {"sourceItemId", id_text(400 + n)},
         {"placement", std::move(at)},
         {"sceneRevision", std::move(revision)},
         {"label", "素材" + std::to_string(n)}};
  for (auto& [k, v] : extra.items()) m[k] = v;
  return m;
}

inline Json snapshot(std::string revision, Json materials, Json extra = Json::object()) {
  Json s{{"revision", std::move(revision)},
         {"materials", std::move(materials)},
         {"liveVideos", Json::array()}};
  for (auto& [k, v] : extra.items()) s[k] = v;
  return s;
}

// A joined class's handle; no request reaches an address in these tests.
inline control::room::RoomHandle handle(
    std::string connection = id_text(900),
    std::shared_ptr<control::room::RealtimeHandle> rt = nullptr) {
  return control::room::RoomHandle{
      std::move(rt),         *control::ControlClient::create("https://classroom.example.com"),
      id_text(901),          id_text(902),
      std::move(connection), "1"};
}

// The loader's answers, in order; a load without one waits for none and fails.
struct Script {
  std::mutex mutex;
  std::deque<MaterialLoadResult> results;
  std::vector<MaterialLoadRequest> requests;
  bool pictures = false;  // without results: a 200 × 100 picture, full only when near
  bool held = false;      // loads wait until release()
  std::condition_variable released;
  void release() {
    {
      std::lock_guard lock(mutex);
      held = false;
    }
    released.notify_all();
  }
};

inline gui::Image picture(int w, int h);

inline MaterialLoader scripted(std::shared_ptr<Script> script) {
  return [script](const MaterialLoadRequest& request) {
    std::unique_lock lock(script->mutex);
    script->requests.push_back(request);
    script->released.wait(lock, [&] { return !script->held; });
    if (script->results.empty() && script->pictures) {
      return MaterialLoadResult{
          std::nullopt,
          loaded::Picture{picture(200, 100), request.near ? picture(200, 100) : nullptr}};
    }
    if (script->results.empty()) return MaterialLoadResult{std::nullopt, loaded::Failure{"无脚本"}};
    MaterialLoadResult r = std::move(script->results.front());
    script->results.pop_front();
    return r;
  };
}

inline gui::Image picture(int w, int h) {
  QImage image(w, h, QImage::Format_ARGB32);
  image.fill(Qt::red);
  return gui::ImageData::from_qimage(image);
}

struct SceneFixture : scene::testing::BoardFixture {
  SceneFixture() {
    scene_entity = app.new_entity<CloudScene>(
        [&](CloudScene::Cx& cx) { return CloudScene::make(board, id_text(903), cx); });
    scene_entity.update(app, [&](CloudScene& s, CloudScene::Cx&) {
      s.load_board_material = scripted(script);
      s.time = &clock;
    });
  }
  template <class F>
  decltype(auto) with_scene(F&& f) {
    return scene_entity.update(
        app, [&](CloudScene& s, CloudScene::Cx& cx) -> decltype(auto) { return f(s, cx); });
  }
  const CloudScene& s() const { return app.read(scene_entity); }
  // The room view's call, with a student or teacher record.
  void apply(std::optional<control::room::RoomHandle> h, bool teacher, Json participant, Json snap,
             Json participants = nullptr, Json media_plan = nullptr) {
    with_scene([&](CloudScene& s, CloudScene::Cx& cx) {
      s.apply_snapshot(std::move(h), teacher, participant, participants, media_plan, snap, cx);
    });
  }
  std::size_t loads() {
    std::lock_guard lock(script->mutex);
    return script->requests.size();
  }

  gui::Entity<CloudScene> scene_entity;
  std::shared_ptr<Script> script = std::make_shared<Script>();
  base::ManualClock clock{1'800'000'000'000, 5'000'000};
};

inline Json student(Json rights = Json::object()) {
  Json p{{"id", id_text(1000)}, {"version", "3"}, {"role", "student"}};
  for (auto& [k, v] : rights.items()) p[k] = v;
  return p;
}

}  // namespace cloud_scene::testing
