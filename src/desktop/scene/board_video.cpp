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
#include "desktop/scene/embedded_media.hpp"

namespace scene {

namespace {

// Shortest gap between the EmbeddedViewsChanged events that poll_videos sends merely because a
// video is playing. A change of ready, playing or error does not wait for it.
constexpr auto kVideoAnnounce = std::chrono::milliseconds(250);
constexpr float kVideoWidth = 480;
constexpr float kVideoHeight = 270;

// Rounds to the nearest millisecond, so 1.2346 s gives 1235. The test is written as a negation so
// that NaN also ends up as 0, together with zero and negative input.
std::uint64_t to_ms(double seconds) {
  const double ms = std::round(seconds * 1000.0);
  if (!(ms > 0)) return 0;
  // As a double this literal is 2^64, the first value that no longer fits. Casting it or anything
  // larger would be undefined behaviour, so such values saturate.
  if (ms >= 18446744073709551615.0) return std::numeric_limits<std::uint64_t>::max();
  return static_cast<std::uint64_t>(ms);
}

// Looks at the name alone, not at the contents. Lower-casing covers ASCII letters only and so does
// not depend on the locale: "Clip.MOV" passes, a name without an extension does not.
bool video_extension(const std::filesystem::path& path) {
  std::string ext = path.extension().string();
  if (!ext.empty() && ext[0] == '.') ext.erase(0, 1);
  std::ranges::transform(ext, ext.begin(), [](char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
  });
  return ext == "mp4" || ext == "mov" || ext == "m4v";
}

}  // namespace

// The position in seconds is kept as the bit pattern of a double inside the integer extra.
// VideoContent{key, 0} therefore starts at 0.0, and a pattern that decodes to NaN, infinity or a
// negative number also reads as 0.
double video_position(const VideoContent& video) {
  const double v = std::bit_cast<double>(video.extra);
  return std::isfinite(v) && v > 0 ? v : 0;
}

// Counterpart of video_position. Both must use the same bit pattern: storing 1 as a plain integer
// would read back as a tiny fraction, not as one second.
void set_video_position(VideoContent& video, double seconds) {
  video.extra = std::bit_cast<std::uint64_t>(std::isfinite(seconds) && seconds > 0 ? seconds : 0.0);
}

// Checks the count first and the file second. Either refusal leaves the document alone and only
// shows a notice. The count takes in every video object, including those whose file is not known
// here.
void EmbeddedMedia::insert_video(Board& board, const std::filesystem::path& path, Cx& cx) {
  const auto count = std::ranges::count_if(board.model.doc.objects, [](const SceneObject& o) {
    return o.as<VideoContent>() != nullptr;
  });
  if (count >= static_cast<std::ptrdiff_t>(kMaxVideos)) {
    board.notice = kTooManyVideos;
    board.objects_changed(cx);
    return;
  }
  // The error_code overload reports a file system failure as false instead of throwing, so an
  // unreadable path ends in the same notice as a wrong extension.
  std::error_code ec;
  if (!video_extension(path) || !std::filesystem::is_regular_file(path, ec)) {
    board.notice = kBadVideoFile;
    board.objects_changed(cx);
    return;
  }
  const Id key = base::Uuid::new_v4();
  // The path is stored before the object exists, because sync_videos opens a player only when it
  // finds the object's resource in local_videos. The other way round, a sync between the two steps
  // would pass the new object over.
  state_.local_videos[key] = path.string();
  board.insert_object(VideoContent{key, 0}, base::utf8::replace_invalid(path.filename().string()),
                      kVideoWidth, kVideoHeight, std::nullopt, cx);
  board.notice = kVideoInserted;
}

// Brings the players in line with the document in three steps: close those whose object is gone,
// open those that are missing, forget paths nothing refers to. Entries that already exist are left
// as they are, so it can run after every change.
void EmbeddedMedia::sync_videos(const Board& board, Cx& cx) {
  const SceneModel& model = board.model;
  const IdSet& listed = board.object_index().of_kind(PageIndex::Kind::Video);
  gui::App& app = cx.app();
  for (auto it = state_.videos.begin(); it != state_.videos.end();) {
    if (listed.contains(it->first) || PELU_FAULT("deleted_player_kept")) {
      ++it;
      continue;
    }
    // The image has to be released through the app while the entry still holds its id; after the
    // erase the id is gone.
    if (it->second.image) app.drop_image(it->second.image->id());
    it = state_.videos.erase(it);  // closes the player
  }
  for (const SceneObject* video : PageIndex::in_order(model.doc, listed)) {
    const SceneObject& o = *video;
    const auto* v = o.as<VideoContent>();
    // A failed opening leaves an entry too, so it is not tried again on every change while the
    // object stays on the board.
    if (!v || state_.videos.contains(o.id)) continue;
    auto file = state_.local_videos.find(v->resource);
    // Without a known file the object gets no entry at all, which lets a later sync open it once
    // attach_shared_video has supplied the path.
    if (file == state_.local_videos.end()) continue;
    VideoPlayer entry;
    // Opening at the stored position lets a video whose object was removed and brought back resume
    // where poll_videos last saved it.
    auto player = video::open_player(file->second, video_position(*v));
    if (player) {
      // Play is sent here only under a fault point; otherwise a new player receives no command.
      if (PELU_FAULT("insert_autoplay") ||
          (video_position(*v) > 0 && PELU_FAULT("undo_plays_video")))
        player->command(video::VideoCommand::Play, 0);
      entry.player.emplace(std::move(*player));
    } else {
      // The entry stays without a player and carries the error. Code that sends commands must
      // therefore test entry.player first.
      entry.state.error = player.error();
    }
    state_.videos.emplace(o.id, std::move(entry));
  }
  // Every change comes here: the whole document and its history are read only while there is a
  // local video to let go of.
  if (state_.local_videos.empty()) return;
  // A path is kept while the history can still bring its object back; dropping it earlier would
  // leave an undone deletion without a file to open.
  const IdSet referenced = model.doc.referenced_resources();
  std::erase_if(state_.local_videos, [&](const auto& e) { return !referenced.contains(e.first); });
}

// Carries out a command given on this side: permission first, then readiness, then the player, and
// last the announcement if the video is shared. follow_video_playback is the way in for a state
// that comes from elsewhere.
void EmbeddedMedia::control_video(Board& board, const Id& id, video::VideoCommand command,
                                  double value, Cx& cx) {
  using video::VideoCommand;
  const locks::Locks& locks = board.locks();
  const bool shared = locks.shared_ids.contains(id);
  // Mute needs no permission and is not announced below, so even a locked video can be silenced.
  if (command != VideoCommand::Mute) {
    // For a shared video the courseware permission alone decides and the object's own lock is not
    // asked; for the rest only is_locked counts.
    const bool allowed = shared ? locks.courseware_operation_allowed : !board.is_locked(id);
    if (!allowed) {
      board.set_notice(std::string(kVideoRefused), cx);
      return;
    }
  }
  auto it = state_.videos.find(id);
  if (it == state_.videos.end() || !it->second.state.ready) return;
  // A copy, not a reference: the Play case refreshes the state of every player, this one included,
  // and the position from before that is still needed.
  const video::VideoStatus before = it->second.state;
  double position = before.position;
  bool playing = before.playing;
  switch (command) {
    case VideoCommand::Pause:
      playing = false;
      break;
    case VideoCommand::Play:
      // Pauses all players, the target among them, so that only the target runs once Play is sent
      // to it after the switch.
      for (auto& [other_id, other] : state_.videos) {
        if (!other.player) continue;
        other.player->command(VideoCommand::Pause, 0);
        other.state = video::read_status(*other.player);
      }
      // Play within kEndSlack of the end counts as a restart, so the announced position is 0
      // rather than the end.
      position = before.position >= before.duration - kEndSlack ? 0 : before.position;
      playing = true;
      break;
    case VideoCommand::Seek:
      // The inner max keeps the upper bound from falling below the lower one, which std::clamp
      // requires. In a 60 s video a seek to 75 is announced as 60, and a non-finite value as the
      // old position.
      position = std::isfinite(value) ? std::clamp(value, 0.0, std::max(before.duration, 0.0))
                                      : before.position;
      break;
    case VideoCommand::Mute:
    case VideoCommand::Volume:
      break;
  }
  VideoPlayer& entry = state_.videos.find(id)->second;
  if (entry.player) {
    entry.player->command(command, value);
    entry.state = video::read_status(*entry.player);
  }
  // Announces the position and playing flag worked out above, not the status just read, which may
  // not yet reflect the command.
  if (command != VideoCommand::Mute && shared) {
    cx.emit(VideoPlaybackChanged{id, to_ms(position), playing});
  }
  board.objects_changed(cx);
}

// Brings the local player to a given position and playing flag. It emits no VideoPlaybackChanged,
// so following a state does not send it out again.
void EmbeddedMedia::follow_video_playback(const Id& id, double position, bool playing, Cx& cx) {
  using video::VideoCommand;
  auto it = state_.videos.find(id);
  if (it == state_.videos.end() || !it->second.player) return;
  VideoPlayer& entry = it->second;
  const video::VideoStatus& s = entry.state;
  if (!s.ready || s.seeking) return;
  // A non-finite position counts as the start, and one past the end as the end.
  const double target =
      std::isfinite(position) ? std::clamp(position, 0.0, std::max(s.duration, 0.0)) : 0.0;
  const double threshold = playing ? kFollowPlaying : kFollowPaused;
  const bool toggle = s.playing != playing;
  // Small differences are tolerated, as constant seeking would make playback stutter. The
  // threshold depends on whether the target state is playing or paused.
  if (std::fabs(s.position - target) > threshold) {
    entry.player->command(VideoCommand::Seek, target);
    // The seek goes first so that playback starts from the target and not from the old position.
    if (toggle) entry.player->command(playing ? VideoCommand::Play : VideoCommand::Pause, 0);
  } else if (toggle) {
    entry.player->command(playing ? VideoCommand::Play : VideoCommand::Pause, 0);
  } else {
    return;
  }
  entry.state = video::read_status(*entry.player);
  cx.notify();
}

// Sets mute and volume together for one video, without a permission check or an announcement.
// Percent becomes a fraction: 35 gives 0.35, and anything above 100 gives 1.
void EmbeddedMedia::set_video_sound(const Id& id, bool muted, std::uint8_t percent, Cx& cx) {
  auto it = state_.videos.find(id);
  if (it == state_.videos.end() || !it->second.player || !it->second.state.ready) return;
  VideoPlayer& entry = it->second;
  entry.player->command(video::VideoCommand::Mute, muted ? 1 : 0);
  entry.player->command(video::VideoCommand::Volume, std::min<double>(percent, 100) / 100.0);
  entry.state = video::read_status(*entry.player);
  if (PELU_FAULT("shared_volume")) {
    for (auto& [other_id, other] : state_.videos) {
      if (!other.player) continue;
      other.player->command(video::VideoCommand::Volume, std::min<double>(percent, 100) / 100.0);
      other.state = video::read_status(*other.player);
    }
  }
  cx.notify();
}

// Closes every web page but only pauses the videos, whose players and last frames stay.
// place_pages creates the pages again when it next runs.
void EmbeddedMedia::suspend_media(Cx& cx) {
  gui::App& app = cx.app();
  for (auto& [id, host] : state_.page_hosts) {
    if (host.snapshot) app.drop_image(host.snapshot->id());
  }
  state_.page_hosts.clear();
  state_.operating = false;
  for (auto& [id, entry] : state_.videos) {
    if (!entry.player) continue;
    entry.player->command(video::VideoCommand::Pause, 0);
    entry.state = video::read_status(*entry.player);
  }
  cx.emit(ObjectsChanged{});
  cx.notify();
}

// The list replaces the old one as a whole, so an id left out is restored. Only an unshared video
// that is new in the list gets paused; restoring one does not start it again.
void EmbeddedMedia::set_minimized(Board& board, std::vector<Id> ids, Cx& cx) {
  std::vector<Id>& minimized = board.minimized;
  for (const Id& id : ids) {
    if (std::ranges::find(minimized, id) != minimized.end() ||
        board.locks().shared_ids.contains(id))
      continue;
    auto it = state_.videos.find(id);
    if (it == state_.videos.end() || !it->second.player) continue;
    it->second.player->command(video::VideoCommand::Pause, 0);
    it->second.state = video::read_status(*it->second.player);
  }
  minimized = std::move(ids);
  // Must follow the assignment, since sync_pages reads board.minimized to decide which pages to
  // close.
  sync_pages(board, cx);
  cx.notify();
}

// Reads every player once. Positions go straight into the document objects without an
// ObjectsChanged event, which keeps playback from looking like a stream of edits.
void EmbeddedMedia::poll_videos(SceneModel& model, Cx& cx) {
  bool changed = false;
  gui::App& app = cx.app();
  for (auto& [id, entry] : state_.videos) {
    if (!entry.player) continue;
    video::VideoStatus s = video::read_status(*entry.player);
    // Position is left out of the comparison because it moves on every poll during playback; the
    // timed announcement below covers it.
    if (s.ready != entry.state.ready || s.playing != entry.state.playing ||
        s.error != entry.state.error) {
      changed = true;
    }
    entry.state = std::move(s);
    // During a seek or before the player is ready the reported position is not dependable, so the
    // saved one is kept.
    if (entry.state.ready && !entry.state.seeking) {
      if (SceneObject* o = model.doc.objects.find_mut(id)) {
        if (auto* v = o->as<VideoContent>()) set_video_position(*v, entry.state.position);
      }
    }
    if (auto frame = video::read_frame(*entry.player, state_.frame_buffer)) {
      gui::Image image =
          pdf::image_from_bgra(std::move(frame->pixels), frame->width, frame->height);
      if (image) {
        // The old image is released only once its successor exists, so a failed conversion leaves
        // the last frame on the board.
        if (entry.image) app.drop_image(entry.image->id());
        entry.image = std::move(image);
        ++entry.frames_read;
        cx.notify();
      }
    }
  }
  const auto now = cx.foreground().now();
  const bool any_playing =
      std::ranges::any_of(state_.videos, [](const auto& e) { return e.second.state.playing; });
  // Status changes are announced at once, plain progress at most about four times a second. The
  // first poll that finds a video playing has no earlier time to compare with and announces
  // immediately.
  if (changed ||
      (!state_.videos.empty() && any_playing &&
       (!state_.last_video_change || now - *state_.last_video_change >= kVideoAnnounce))) {
    state_.last_video_change = now;
    cx.emit(EmbeddedViewsChanged{});
    cx.notify();
  }
}

// Largest rectangle of shape w:h that fits in r, centred. For 1920 by 1080 in 400 by 300 the
// factor is 400/1920, giving 400 by 225 with 37.5 free above and below. A size that is zero,
// negative or NaN returns r itself.
gui::Bounds fit_image(const gui::Bounds& r, float w, float h) {
  if (!(w > 0) || !(h > 0)) return r;
  const float by_height = r.size.height / h;
  const float k = std::isnan(by_height) ? r.size.width / w : std::min(r.size.width / w, by_height);
  return {{r.origin.x + (r.size.width - w * k) / 2, r.origin.y + (r.size.height - h * k) / 2},
          {w * k, h * k}};
}

// Records the file for a resource and turns the shared pictures standing for it into videos. With
// a null file the pictures are still converted, but no path is added for a player to open.
void EmbeddedMedia::attach_shared_video(Board& board, const Id& key,
                                        std::shared_ptr<const std::string> file, Cx& cx) {
  SceneModel& model = board.model;
  if (file) state_.local_videos[key] = *file;
  state_.shared_videos.insert_or_assign(key, std::move(file));
  for (std::size_t i = 0; i < model.doc.objects.size(); ++i) {
    SceneObject& o = model.doc.objects.at_mut(i);
    const auto* picture = o.as<ImageContent>();
    if (!board.locks().shared_ids.contains(o.id) || !picture || !(picture->resource == key))
      continue;
    // The assignment replaces the content that picture points into, so picture must not be used
    // after it.
    o.content = VideoContent{key, 0};
    // Only the default label is exchanged; a title that differs from it is kept.
    if (o.title == kMaterialLabel) o.title = kVideoLabel;
  }
  sync_videos(board, cx);
  cx.notify();
}

void EmbeddedMedia::retain_shared_videos(const Board& board, const IdSet& keys, Cx& cx) {
  // Players of removed objects are closed before the references to shared files are let go.
  sync_videos(board, cx);
  std::erase_if(state_.shared_videos, [&](const auto& e) { return !keys.contains(e.first); });
}

}  // namespace scene
