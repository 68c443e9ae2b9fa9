/*
 * Plays a cached video inside the library by polling a native player. A foreground loop calls tick
 * about thirty times a second, which copies the player's status and newest frame into the fields
 * that render draws from. The buttons go through one command path that reads the status back at
 * once. If the player could not be opened, the error stays in the status and the ticks and
 * commands do nothing.
 */
#include "desktop/library_video/preview.hpp"

#include <fmt/format.h>
#include <chrono>

#include "desktop/gui/app/context_impl.hpp"
#include "desktop/pdf/pdf.hpp"
#include "desktop/workspace/ui/buttons.hpp"
#include "desktop/workspace/ui/fitted_image.hpp"

namespace library_video {
namespace ui = workspace::ui;
using gui::px;
using gui::rems;
using scene::video::VideoCommand;

namespace {

// The weak handle lets the view be released while the loop waits; the first update after that
// fails and ends the loop.
gui::Task<void> tick_loop(gui::WeakEntity<Preview> weak, gui::App& app) {
  for (;;) {
    co_await app.foreground().timer(std::chrono::milliseconds(33));
    if (!weak.update(app, [](Preview& p, Preview::Cx& cx) { p.tick(cx); })) co_return;
  }
}

}  // namespace

// One decimal each, so 5 and 90 give "5.0 / 90.0 秒".
std::string times_text(double position, double duration) {
  return fmt::format("{:.1f} / {:.1f} 秒", position, duration);
}

Preview::Preview(std::string video_path, std::shared_ptr<const void> holder, Cx& cx)
    : path(std::move(video_path)), file(std::move(holder)) {
  // Reads the member `path`, since the parameter was moved from. On failure `player` stays empty,
  // so no later status read overwrites the error.
  auto opened = scene::video::open_player(path, 0);
  if (opened)
    player.emplace(std::move(*opened));
  else
    status.error = opened.error();
  // The frame has to be dropped through the app, which a destructor could not reach. The player is
  // reset here while `file` is still held, so the video outlives its player.
  cx.on_release([](Preview& p, gui::App& app) {
    if (p.frame) app.drop_image(p.frame->id());
    p.player.reset();
  });
  gui::App& app = cx.app();
  tick_task_ =
      app.foreground().spawn([weak = cx.weak_entity(), &app] { return tick_loop(weak, app); });
}

gui::AnyElement Preview::render(gui::Window&, Cx& cx) {
  gui::Div area = gui::div()
                      .id(gui::ElementId("video-preview-frame"))
                      .flex()
                      .items_center()
                      .justify_center()
                      .flex_grow()
                      .flex_basis(px(0))
                      .min_h(px(0))
                      .w_full()
                      .bg(gui::rgb(0x0E1418));
  if (frame) area.child(ui::fitted_image(frame));
  // The button handlers capture these values, so a click does what its label said when drawn, even
  // if the player's state has changed since.
  const bool playing = status.playing;
  const bool muted = status.muted;
  const std::string line =
      status.error.empty() ? times_text(status.position, status.duration) : status.error;
  return gui::into_element(
      ui::column()
          .id(gui::ElementId("video-preview"))
          .size_full()
          .gap(rems(0.5f))
          .child(std::move(area))
          .child(ui::text_string(line, 12, 0xDCE4EC))
          .child(
              ui::row()
                  .gap(rems(0.5f))
                  .child(ui::text_button(
                      gui::ElementId("preview-play"), playing ? "暂停" : "播放", true, cx,
                      [playing](Preview& p, gui::Window&, Cx& c) { p.toggle_play(playing, c); }))
                  .child(ui::toggle_button(gui::ElementId("preview-start"), "回到开头", false, cx,
                                           [](Preview& p, gui::Window&, Cx& c) { p.restart(c); }))
                  .child(ui::toggle_button(
                      gui::ElementId("preview-mute"), muted ? "开启声音" : "静音", false, cx,
                      [muted](Preview& p, gui::Window&, Cx& c) { p.toggle_mute(muted, c); }))));
}

// Reads the status straight after the command, so the labels need not wait for the next tick.
void Preview::command(VideoCommand c, double value, Cx& cx) {
  if (!player) return;
  player->command(c, value);
  status = scene::video::read_status(*player);
  cx.notify();
}

void Preview::toggle_play(bool shown_playing, Cx& cx) {
  command(shown_playing ? VideoCommand::Pause : VideoCommand::Play, 0, cx);
}

void Preview::restart(Cx& cx) {
  command(VideoCommand::Seek, 0, cx);
}

// The value is 1.0 to mute and 0.0 to unmute.
void Preview::toggle_mute(bool shown_muted, Cx& cx) {
  command(VideoCommand::Mute, shown_muted ? 0.0 : 1.0, cx);
}

void Preview::tick(Cx& cx) {
  if (!player) return;
  status = scene::video::read_status(*player);
  // Muting waits for the player to be ready and happens once; without the flag, each tick would
  // undo a user's choice to turn the sound on.
  if (status.ready && !initial_mute_done) {
    player->command(VideoCommand::Mute, 1.0);
    initial_mute_done = true;
  }
  if (auto got = scene::video::read_frame(*player, frame_buffer)) {
    gui::Image image = pdf::image_from_bgra(std::move(got->pixels), got->width, got->height);
    // The old frame is dropped only once its replacement exists, so a failed conversion keeps the
    // last picture on screen.
    if (image) {
      if (frame) cx.app().drop_image(frame->id());
      frame = std::move(image);
    }
  }
  cx.notify();
}

}  // namespace library_video
