#pragma once
// A shared board view over a fresh board alone in its window, for the benches of this folder.
#include "board_window.hpp"
#include "desktop/cloud_scene/cloud_scene.hpp"

namespace cloud_bench {

struct SceneWindow {
  gui::Entity<scene::Board> board;
  gui::WindowHandle<scene::Board> window;
  gui::Entity<cloud_scene::CloudScene> scene;
};

inline SceneWindow open_scene_window(gui::App& app) {
  SceneWindow s;
  s.window = board_bench::open_board_window(app, s.board);
  s.scene = app.new_entity<cloud_scene::CloudScene>([&](cloud_scene::CloudScene::Cx& cx) {
    return cloud_scene::CloudScene::make(s.board, "course", cx);
  });
  return s;
}

}  // namespace cloud_bench
