#include "desktop/call_session/media_session.hpp"

#include <algorithm>

#include "desktop/call_session/status_keys.hpp"
#include "desktop/gui/app/context_impl.hpp"

namespace call_session {
namespace {

gui::Image image_of(const VideoFrame& frame) {
  return gui::ImageData::from_pixels(frame.pixels, static_cast<int>(frame.width),
                                     static_cast<int>(frame.height), gui::ImageData::Format::Bgra);
}

}  // namespace

void MediaSession::release(Cx& cx, const gui::Image& image) {
  // Video frames come fast: their scaled copies are freed now, not at a later clean-up.
  if (image) cx.app().drop_image(image->id());
}

std::vector<FrameKey> MediaSession::remote_users() const {
  std::vector<FrameKey> out;
  // Entering or in the room only: a leaving host still holds the last pictures, which must not
  // come back once the user has left.
  const auto native_phase = unsigned_key(status, "phase");
  if (!native_phase || *native_phase == 0 || *native_phase > kPhaseInRoom) return out;
  if (!user_id.empty()) out.emplace_back(room, user_id);
  const std::string* remote = text_key(status, "remoteUser");
  if (true_key(status, "remotePresent") && remote != nullptr) out.emplace_back(room, *remote);
  return out;
}

std::vector<FrameKey> MediaSession::users_with_video(const std::vector<FrameKey>& keys) const {
  std::vector<FrameKey> out;
  if (unsigned_key(status, "phase") != kPhaseInRoom) return out;
  for (const FrameKey& key : keys) {
    const bool own = key.second == user_id;
    if (own ? true_key(status, "camera") && camera.health <= CameraHealth::Live
            : true_key(status, "remoteVideo"))
      out.push_back(key);
  }
  return out;
}

gui::Image MediaSession::frame_image(const FrameKey& key) const {
  // A frozen last picture of a failed camera is worse than none.
  if (key.second == user_id && camera_failed()) return nullptr;
  const auto it = frames.find(key);
  return it == frames.end() ? nullptr : it->second.image;
}

gui::Image MediaSession::local_preview() const {
  if (!call_id || user_id.empty()) return nullptr;
  return frame_image({room, user_id});
}

void MediaSession::clear_frames(Cx& cx) {
  for (auto& [key, held] : frames) release(cx, held.image);
  frames.clear();
  if (remote_screen) release(cx, remote_screen->image);
  remote_screen.reset();
  clear_screen_sources(cx);
  cx.emit(MediaFramesChanged{});
}

void MediaSession::clear_screen_sources(Cx& cx) {
  if (screen_sources) {
    for (auto& source : screen_sources->sources) release(cx, source.thumbnail);
  }
  screen_sources.reset();
  cx.notify();
}

void MediaSession::take_frames(Cx& cx) {
  bool moved = false;
  const std::vector<FrameKey> sources = remote_users();
  for (auto it = frames.begin(); it != frames.end();) {
    if (std::find(sources.begin(), sources.end(), it->first) == sources.end()) {
      release(cx, it->second.image);
      it = frames.erase(it);
      moved = true;
    } else {
      ++it;
    }
  }
  for (const FrameKey& key : sources) {
    const auto held = frames.find(key);
    const std::uint64_t last = held == frames.end() ? 0 : held->second.sequence;
    auto frame = call->backend->remote_frame(key.second, last, frame_buffer);
    if (!frame || frame->sequence <= last) continue;
    gui::Image image = image_of(*frame);
    if (!image) continue;
    if (held != frames.end()) release(cx, held->second.image);
    frames[key] = HeldFrame{frame->sequence, std::move(image)};
    ++ui_frames;
    moved = true;
  }

  const std::string* sharer = text_key(status, "remoteScreen");
  if (unsigned_key(status, "phase") == kPhaseInRoom && sharer != nullptr) {
    if (remote_screen && remote_screen->user_id != *sharer) {
      release(cx, remote_screen->image);
      remote_screen.reset();
      moved = true;
    }
    const std::uint64_t last = remote_screen ? remote_screen->sequence : 0;
    if (auto frame = call->backend->screen_frame(last, frame_buffer);
        frame && frame->sequence > last) {
      if (gui::Image image = image_of(*frame)) {
        if (remote_screen) release(cx, remote_screen->image);
        remote_screen = HeldScreenFrame{*sharer, frame->sequence, std::move(image)};
        moved = true;
      }
    }
  } else if (remote_screen) {
    release(cx, remote_screen->image);
    remote_screen.reset();
    moved = true;
  }
  if (moved) cx.emit(MediaFramesChanged{});
}

namespace {

// The host's list with its thumbnails made into images; off the UI thread, since the host's
// listing waits for its thumbnail threads.
ScreenSourceList decoded_sources(CallBackend& backend) {
  ScreenSources listed = backend.screen_sources();
  ScreenSourceList list;
  list.permission = listed.permission;
  for (ScreenSource& source : listed.sources) {
    ScreenSourceItem item{std::move(source.name), nullptr, source.window};
    if (source.thumbnail) {
      item.thumbnail = gui::ImageData::from_pixels(
          source.thumbnail->pixels, static_cast<int>(source.thumbnail->width),
          static_cast<int>(source.thumbnail->height), gui::ImageData::Format::Bgra);
    }
    list.sources.push_back(std::move(item));
  }
  return list;
}

}  // namespace

void MediaSession::refresh_screen_sources(Cx& cx) {
  if (!in_room() || !screen_allowed || screen_busy() || !call || listing_sources_) return;
  listing_sources_ = true;
  // The backend stays alive with the job even when the call is left meanwhile.
  std::shared_ptr<CallBackend> backend = call->backend;
  source_listing_ =
      cx.spawn([backend](gui::WeakEntity<MediaSession> weak, gui::App& app) -> gui::Task<void> {
        gui::Task<ScreenSourceList> job =
            app.background().spawn([backend] { return decoded_sources(*backend); });
        ScreenSourceList list = co_await job;
        (void)weak.update(app, [&](MediaSession& m, Cx& mcx) {
          m.take_screen_sources(std::move(list), backend.get(), mcx);
        });
      });
}

void MediaSession::take_screen_sources(ScreenSourceList list, const CallBackend* from, Cx& cx) {
  listing_sources_ = false;
  // Only for the call it was asked of, and only while a share could still start.
  if (!call || call->backend.get() != from || !in_room() || !screen_allowed || screen_busy()) {
    for (auto& source : list.sources) release(cx, source.thumbnail);
    return;
  }
  clear_screen_sources(cx);
  screen_notice.clear();
  screen_sources = std::move(list);
  cx.notify();
}

void MediaSession::start_screen_share(std::uint32_t index, Cx& cx) {
  clear_screen_sources(cx);
  // A listing under way holds the host's list of sources, which the index points into.
  if (!in_room() || !screen_allowed || screen_busy() || listing_sources_) return;
  // The backend's own answer: a notice left from an earlier failure says nothing about this one.
  const bool started = call && call->backend->set_screen_share(index);
  if (started) {
    screen_notice.clear();
  } else {
    screen_notice = "无法开始屏幕共享，请重新选择要共享的内容";
  }
  record("screen-share", Json{{"started", started}});
  apply_status(cx);
  changed(cx);
}

void MediaSession::stop_screen_share(Cx& cx) {
  if (call) call->backend->stop_screen_share();
  apply_status(cx);
}

}  // namespace call_session
