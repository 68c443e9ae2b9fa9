// The wait before the finished-stroke steps on a real board: ready only once a frame drew all
// visible ink from tiles that had come back from the background executor, and not on the frame
// right after a new stroke.
#include <gtest/gtest.h>

#include <chrono>

#include "desktop/classroom_ink_check/stage.hpp"
#include "desktop/scene/board_fixture.hpp"

namespace classroom_ink_check {
namespace {

using namespace std::chrono_literals;

bool ready(scene::testing::BoardFixture& f) {
  const auto answer = f.app.update_window(
      f.handle, [&](gui::Window& w, gui::App& a) { return ink_tiles_ready(w, a, f.board); });
  return answer.has_value() && *answer;
}

void stroke(scene::testing::BoardFixture& f, float y) {
  f.with([&](scene::Board& b, scene::Board::Cx& cx) {
    b.model.set_tool(scene::Tool::Pen);
    b.model.pointer_down(100, y);
    b.model.pointer_move(300, y + 40);
    b.finish_gesture(cx);
  });
}

// Lets the ink settle, then polls as the stage does, letting background work come back in
// between; whether a poll answered ready.
bool becomes_ready(scene::testing::BoardFixture& f) {
  f.d().advance(120ms);
  for (int poll = 0; poll < 20; ++poll) {
    if (ready(f)) return true;
    f.app.run_until_idle();
  }
  return false;
}

TEST(InkTilesReady, OnlyAfterAFrameWhollyFromReadyTiles) {
  scene::testing::BoardFixture f;
  EXPECT_FALSE(ready(f)) << "a board without ink paints no tile";
  stroke(f, 200);
  EXPECT_FALSE(ready(f)) << "the frame right after a new stroke draws it as a mesh";
  EXPECT_GT(f.b().ink_cache().fallback_paints, 0u);
  ASSERT_TRUE(becomes_ready(f));
  EXPECT_GT(f.b().ink_cache().tiles_rendered, 0u);
  // Still ready while nothing changes: the settled plan counts as a tile paint.
  EXPECT_TRUE(ready(f));
  stroke(f, 400);
  EXPECT_FALSE(ready(f)) << "a second stroke waits for its tiles again";
  EXPECT_TRUE(becomes_ready(f));
}

}  // namespace
}  // namespace classroom_ink_check
