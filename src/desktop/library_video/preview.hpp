#pragma once
// The library's preview of a cached video: the native player, its newest frame, the times and
// three buttons. It starts muted once the player is ready. Acts on this computer only.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "desktop/gui/gui.hpp"
#include "desktop/scene/video/player.hpp"

namespace library_video {

// "12.3 / 61.1 秒"
std::string times_text(double position, double duration);

class Preview {
 public:
  using Cx = gui::Context<Preview>;
  // `file` is whatever keeps the file at `path` alive (the private cache's holder).
  Preview(std::string path, std::shared_ptr<const void> file, Cx& cx);

  gui::AnyElement render(gui::Window& window, Cx& cx);
  void toggle_play(bool shown_playing, Cx& cx);
  void restart(Cx& cx);
  void toggle_mute(bool shown_muted, Cx& cx);
  void tick(Cx& cx);

  std::optional<scene::video::NativePlayer> player;
  scene::video::VideoStatus status;
  gui::Image frame;
  std::vector<std::uint8_t> frame_buffer;
  std::string path;
  std::shared_ptr<const void> file;
  bool initial_mute_done = false;

 private:
  void command(scene::video::VideoCommand c, double value, Cx& cx);
  gui::Task<void> tick_task_;
};

}  // namespace library_video
