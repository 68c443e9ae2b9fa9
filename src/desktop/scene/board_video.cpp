// Video objects: one native player per video object whose file is known, playback commands with
// the rule on who may operate a shared video, following the class's position, and the poll that
// brings each player's status and newest frame onto the board.
#include <algorithm>
#include <bit>
#include <chrono>
#include <cmath>
#include <filesystem>
#include <limits>
#include <system_error>

#include "core/base/utf8.hpp"
#include "desktop/check_support/fault_points.hpp"
#include "desktop/scene/board.hpp"

namespace scene {

namespace {

constexpr auto kVideoAnnounce = std::chrono::milliseconds(250);
constexpr float kVideoWidth = 480;
constexpr float kVideoHeight = 270;

std::uint64_t to_ms(double seconds) {
  const double ms = std::round(seconds * 1000.0);
  if (!(ms > 0)) return 0;
  if (ms >= 18446744073709551615.0) return std::numeric_limits<std::uint64_t>::max();
  return static_cast<std::uint64_t>(ms);
}

bool video_extension(const std::filesystem::path& path) {
  std::string ext = path.extension().string();
  if (!ext.empty() && ext[0] == '.') ext.erase(0, 1);
  std::ranges::transform(ext, ext.begin(), [](char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
  });
  return ext == "mp4" || ext == "mov" || ext == "m4v";
}

}  // namespace

double video_position(const VideoContent& video) {
  const double v = std::bit_cast<double>(video.extra);
  return std::isfinite(v) && v > 0 ? v : 0;
}

void set_video_position(VideoContent& video, double seconds) {
  video.extra = std::bit_cast<std::uint64_t>(std::isfinite(seconds) && seconds > 0 ? seconds : 0.0);
}

void Board::insert_video(const std::filesystem::path& path, Cx& cx) {
  const auto count = std::ranges::count_if(
      model.doc.objects, [](const SceneObject& o) { return o.as<VideoContent>() != nullptr; });
  if (count >= static_cast<std::ptrdiff_t>(kMaxVideos)) {
    notice = kTooManyVideos;
    objects_changed(cx);
    return;
  }
  std::error_code ec;
  if (!video_extension(path) || !std::filesystem::is_regular_file(path, ec)) {
    notice = kBadVideoFile;
    objects_changed(cx);
    return;
  }
  const Id key = base::Uuid::new_v4();
  media_.local_videos[key] = path.string();
  insert_object(VideoContent{key, 0}, base::utf8::replace_invalid(path.filename().string()),
                kVideoWidth, kVideoHeight, std::nullopt, cx);
  notice = kVideoInserted;
}

void Board::sync_videos(Cx& cx) {
  const IdSet& listed = object_index().of_kind(PageIndex::Kind::Video);
  gui::App& app = cx.app();
  for (auto it = media_.videos.begin(); it != media_.videos.end();) {
    if (listed.contains(it->first) || PELU_FAULT("deleted_player_kept")) {
      ++it;
      continue;
    }
    if (it->second.image) app.drop_image(it->second.image->id());
    it = media_.videos.erase(it);  // closes the player
  }
  for (const SceneObject* video : PageIndex::in_order(model.doc, listed)) {
    const SceneObject& o = *video;
    const auto* v = o.as<VideoContent>();
    if (!v || media_.videos.contains(o.id)) continue;
    auto file = media_.local_videos.find(v->resource);
    if (file == media_.local_videos.end()) continue;
    VideoPlayer entry;
    auto player = video::open_player(file->second, video_position(*v));
    if (player) {
      if (PELU_FAULT("insert_autoplay") ||
          (video_position(*v) > 0 && PELU_FAULT("undo_plays_video")))
        player->command(video::VideoCommand::Play, 0);
      entry.player.emplace(std::move(*player));
    } else {
      entry.state.error = player.error();
    }
    media_.videos.emplace(o.id, std::move(entry));
  }
  // Every change comes here: the whole document and its history are read only while there is a
  // local video to let go of.
  if (media_.local_videos.empty()) return;
  const IdSet referenced = model.doc.referenced_resources();
  std::erase_if(media_.local_videos, [&](const auto& e) { return !referenced.contains(e.first); });
}

void Board::control_video(const Id& id, video::VideoCommand command, double value, Cx& cx) {
  using video::VideoCommand;
  const bool shared = locks_.shared_ids.contains(id);
  if (command != VideoCommand::Mute) {
    const bool allowed = shared ? locks_.courseware_operation_allowed : !is_locked(id);
    if (!allowed) {
      notice = kVideoRefused;
      notice_time = cx.foreground().now();
      cx.notify();
      return;
    }
  }
  auto it = media_.videos.find(id);
  if (it == media_.videos.end() || !it->second.state.ready) return;
  const video::VideoStatus before = it->second.state;
  double position = before.position;
  bool playing = before.playing;
  switch (command) {
    case VideoCommand::Pause:
      playing = false;
      break;
    case VideoCommand::Play:
      for (auto& [other_id, other] : media_.videos) {
        if (!other.player) continue;
        other.player->command(VideoCommand::Pause, 0);
        other.state = video::read_status(*other.player);
      }
      position = before.position >= before.duration - kEndSlack ? 0 : before.position;
      playing = true;
      break;
    case VideoCommand::Seek:
      position = std::isfinite(value) ? std::clamp(value, 0.0, std::max(before.duration, 0.0))
                                      : before.position;
      break;
    case VideoCommand::Mute:
    case VideoCommand::Volume:
      break;
  }
  VideoPlayer& entry = media_.videos.find(id)->second;
  if (entry.player) {
    entry.player->command(command, value);
    entry.state = video::read_status(*entry.player);
  }
  if (command != VideoCommand::Mute && shared) {
    cx.emit(VideoPlaybackChanged{id, to_ms(position), playing});
  }
  objects_changed(cx);
}

void Board::follow_video_playback(const Id& id, double position, bool playing, Cx& cx) {
  using video::VideoCommand;
  auto it = media_.videos.find(id);
  if (it == media_.videos.end() || !it->second.player) return;
  VideoPlayer& entry = it->second;
  const video::VideoStatus& s = entry.state;
  if (!s.ready || s.seeking) return;
  const double target =
      std::isfinite(position) ? std::clamp(position, 0.0, std::max(s.duration, 0.0)) : 0.0;
  const double threshold = playing ? kFollowPlaying : kFollowPaused;
  const bool toggle = s.playing != playing;
  if (std::fabs(s.position - target) > threshold) {
    entry.player->command(VideoCommand::Seek, target);
    if (toggle) entry.player->command(playing ? VideoCommand::Play : VideoCommand::Pause, 0);
  } else if (toggle) {
    entry.player->command(playing ? VideoCommand::Play : VideoCommand::Pause, 0);
  } else {
    return;
  }
  entry.state = video::read_status(*entry.player);
  cx.notify();
}

void Board::set_video_sound(const Id& id, bool muted, std::uint8_t percent, Cx& cx) {
  auto it = media_.videos.find(id);
  if (it == media_.videos.end() || !it->second.player || !it->second.state.ready) return;
  VideoPlayer& entry = it->second;
  entry.player->command(video::VideoCommand::Mute, muted ? 1 : 0);
  entry.player->command(video::VideoCommand::Volume, std::min<double>(percent, 100) / 100.0);
  entry.state = video::read_status(*entry.player);
  if (PELU_FAULT("shared_volume")) {
    for (auto& [other_id, other] : media_.videos) {
      if (!other.player) continue;
      other.player->command(video::VideoCommand::Volume, std::min<double>(percent, 100) / 100.0);
      other.state = video::read_status(*other.player);
    }
  }
  cx.notify();
}

void Board::suspend_media(Cx& cx) {
  gui::App& app = cx.app();
  for (auto& [id, host] : media_.page_hosts) {
    if (host.snapshot) app.drop_image(host.snapshot->id());
  }
  media_.page_hosts.clear();
  media_.operating = false;
  for (auto& [id, entry] : media_.videos) {
    if (!entry.player) continue;
    entry.player->command(video::VideoCommand::Pause, 0);
    entry.state = video::read_status(*entry.player);
  }
  cx.emit(ObjectsChanged{});
  cx.notify();
}

void Board::set_minimized(std::vector<Id> ids, Cx& cx) {
  for (const Id& id : ids) {
    if (std::ranges::find(minimized, id) != minimized.end() || locks_.shared_ids.contains(id))
      continue;
    auto it = media_.videos.find(id);
    if (it == media_.videos.end() || !it->second.player) continue;
    it->second.player->command(video::VideoCommand::Pause, 0);
    it->second.state = video::read_status(*it->second.player);
  }
  minimized = std::move(ids);
  sync_web_pages(cx);
  cx.notify();
}

void Board::poll_videos(Cx& cx) {
  bool changed = false;
  gui::App& app = cx.app();
  for (auto& [id, entry] : media_.videos) {
    if (!entry.player) continue;
    video::VideoStatus s = video::read_status(*entry.player);
    if (s.ready != entry.state.ready || s.playing != entry.state.playing ||
        s.error != entry.state.error) {
      changed = true;
    }
    entry.state = std::move(s);
    if (entry.state.ready && !entry.state.seeking) {
      if (SceneObject* o = model.doc.objects.find_mut(id)) {
        if (auto* v = o->as<VideoContent>()) set_video_position(*v, entry.state.position);
      }
    }
    if (auto frame = video::read_frame(*entry.player, media_.frame_buffer)) {
      gui::Image image =
          pdf::image_from_bgra(std::move(frame->pixels), frame->width, frame->height);
      if (image) {
        if (entry.image) app.drop_image(entry.image->id());
        entry.image = std::move(image);
        ++entry.frames_read;
        cx.notify();
      }
    }
  }
  const auto now = cx.foreground().now();
  const bool any_playing =
      std::ranges::any_of(media_.videos, [](const auto& e) { return e.second.state.playing; });
  if (changed ||
      (!media_.videos.empty() && any_playing &&
       (!media_.last_video_change || now - *media_.last_video_change >= kVideoAnnounce))) {
    media_.last_video_change = now;
    cx.emit(EmbeddedViewsChanged{});
    cx.notify();
  }
}

gui::Bounds fit_image(const gui::Bounds& r, float w, float h) {
  if (!(w > 0) || !(h > 0)) return r;
  const float by_height = r.size.height / h;
  const float k = std::isnan(by_height) ? r.size.width / w : std::min(r.size.width / w, by_height);
  return {{r.origin.x + (r.size.width - w * k) / 2, r.origin.y + (r.size.height - h * k) / 2},
          {w * k, h * k}};
}

void Board::paint_media(const SceneObject& object, gui::Bounds at, gui::Window& window) {
  if (object.as<WebContent>()) return paint_web(object, at, window);
  window.paint_quad(at, gui::Fill(gui::rgb(0x24282D)), {}, {}, gui::BorderStyle::Solid, {});
  const gui::Point label{at.origin.x + 12, at.origin.y + 24};
  auto it = media_.videos.find(object.id);
  if (it == media_.videos.end()) return paint_label(window, label, "视频不可用");
  const VideoPlayer& entry = it->second;
  if (entry.image) {
    ++counts_.movie_paints;
    window.paint_image(fit_image(at, static_cast<float>(entry.image->width()),
                                 static_cast<float>(entry.image->height())),
                       entry.image, {});
    return;
  }
  paint_label(window, label, entry.state.error.empty() ? "正在读取视频…" : entry.state.error);
}

}  // namespace scene
