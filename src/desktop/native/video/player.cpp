// Video players of the board: one decoder thread each (libavcodec, scaled by libswscale to the
// frame size), paced against the steady clock; the desktop polls status and the newest frame.
#include <atomic>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <nlohmann/json.hpp>

#include "desktop/native/media_file/av.hpp"
#include "desktop/native/video/frame_size.hpp"
#include "desktop/native/video/sound_out.hpp"
#include "desktop/native/wexa.h"

namespace native::video {
namespace {

namespace mf = native::media_file;
using Clock = std::chrono::steady_clock;

// Reported as the status error when opening throws or the thread cannot be created; the next text
// covers failures after opening.
constexpr char kOpenFailed[] = "无法初始化视频播放器，请检查媒体组件与文件编码";
constexpr char kDecodeFailed[] = "视频解码失败，请检查文件编码或 Windows 媒体组件";

}  // namespace
}  // namespace native::video

// Created by wexa_video_open and deleted by wexa_video_close after the decoder thread has been
// joined, so that thread can hold a plain reference.
struct VideoPlayer {
  // Shared with the decoder thread; everything below `mutex` is guarded by it.
  std::mutex mutex;
  // Serves both directions: commands wake the decoder, and the decoder's changes wake the probe.
  // Waiters therefore test a predicate.
  std::condition_variable wake;
  bool stop = false;
  bool ready = false;
  bool playing = false;
  bool ended = false;
  bool muted = false;
  double volume = 1.0;
  // A request the decoder has not taken yet; a newer one overwrites it.
  std::optional<double> seek_to;
  // Stays true from the request until the last seek is done; no frame is handed out meanwhile.
  bool seeking = false;
  double position = 0;
  double duration = 0;
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  std::string error;
  std::vector<unsigned char> frame;  // newest BGRA frame
  // Counts published frames. A value different from `read_serial` means an unread picture, and 0
  // means none so far.
  std::uint64_t frame_serial = 0;
  // Resuming at 5 s at time T sets this to T - 5 s, so the picture at 5.04 s is due at T + 0.04 s.
  std::chrono::steady_clock::time_point clock_base;  // when position 0 would have been shown

  // The caller's thread only.
  std::uint64_t read_serial = 0;
  // Backs the pointer wexa_video_status returns, which holds until the next status call or the
  // close.
  std::string status_text;

  // Atomic because libav's callback reads it in the middle of a read, without the mutex.
  std::atomic<bool> abort_io{false};
  std::thread decoder;
};

namespace native::video {
namespace {

// A non-zero result makes libav give up a blocking read.
int interrupted(void* opaque) {
  return static_cast<VideoPlayer*>(opaque)->abort_io.load() ? 1 : 0;
}

// Lives on the decoder thread's stack. Its own members need no lock because only that thread uses
// them; the player's shared fields are touched under the player's mutex.
class Decoder {
 public:
  Decoder(VideoPlayer& player, std::string path, double start)
      : p_(player), path_(std::move(path)), start_(start) {}

  void run() {
    try {
      open();
    } catch (...) {
      // `ready` stays false here, which together with the error makes later commands ignored.
      std::lock_guard lock(p_.mutex);
      p_.error = kOpenFailed;
      p_.wake.notify_all();
      return;
    }
    try {
      loop();
    } catch (...) {
      std::lock_guard lock(p_.mutex);
      p_.error = kDecodeFailed;
      p_.playing = false;
      p_.wake.notify_all();
    }
  }

 private:
  void open() {
    const AVIOInterruptCB interrupt{&interrupted, &p_};
    input_ = mf::open_input(path_, &interrupt);
    double duration = 0;
    // libav counts in millionths: 12,500,000 is 12.5 s. An unknown length stays 0, and the clamps
    // against the duration are then skipped.
    if (input_->duration > 0) duration = static_cast<double>(input_->duration) / AV_TIME_BASE;
    int index = -1;
    try {
      index = mf::first_stream(input_.get(), AVMEDIA_TYPE_VIDEO);
    } catch (const mf::StageFailure&) {
      index = -1;  // sound only: status and commands work, no frames
    }
    if (index >= 0) {
      stream_ = input_->streams[index];
      // Outside the try blocks: a picture stream whose decoder cannot be opened fails the whole
      // open instead of falling back to sound only.
      decoder_ = mf::open_decoder(stream_, 0);
      size_ = frame_size(static_cast<std::uint32_t>(std::max(decoder_->width, 0)),
                         static_cast<std::uint32_t>(std::max(decoder_->height, 0)));
      // frame_size raises each side to at least 2, so 640 x 0 would come out as 640 x 2; without a
      // real picture both must be 0.
      if (decoder_->width <= 0 || decoder_->height <= 0) size_ = {};
    }
    try {
      sound_index_ = mf::first_stream(input_.get(), AVMEDIA_TYPE_AUDIO);
      sound_ = SoundOut::open(input_->streams[sound_index_]);
    } catch (const mf::StageFailure&) {
      sound_index_ = -1;  // no sound stream: silence
    }
    scratch_ = mf::new_frame();
    packet_ = mf::new_packet();
    // Locked only now, so status calls are not held up by the slow opening.
    std::lock_guard lock(p_.mutex);
    p_.duration = duration;
    p_.width = size_.width;
    p_.height = size_.height;
    // Zero-filled to full size while the serial stays 0, so this blank picture is never handed
    // out.
    if (size_.width) p_.frame.assign(std::size_t{size_.width} * size_.height * 4, 0);
    p_.ready = true;
    // A paused player shows its first picture (or the one at the start position) at once.
    const double start = start_ > 0 && std::isfinite(start_) ? start_ : 0.0;
    // A start of 90 s in a 60 s file becomes 60. The request is set even for 0, because the seek
    // is what publishes a picture while paused.
    p_.seek_to = std::min(start, duration > 0 ? duration : start);
    p_.seeking = true;
    p_.wake.notify_all();
  }

  void loop() {
    std::unique_lock lock(p_.mutex);
    for (;;) {
      p_.wake.wait(lock, [&] { return p_.stop || p_.seek_to || (p_.playing && !p_.ended); });
      if (p_.stop) return;
      if (p_.seek_to) {
        const double target = *p_.seek_to;
        // Cleared before unlocking, so a request that arrives during the seek can be told from
        // this one.
        p_.seek_to.reset();
        // seek() decodes for a while and takes the mutex itself, which would deadlock if it were
        // still held.
        lock.unlock();
        const bool found = seek(target);
        lock.lock();
        // With a newer request waiting, `seeking` stays set and the loop goes round for that one.
        if (!p_.seek_to) {
          p_.seeking = false;
          p_.position = target;
          // In a 10 s file whose last picture is at 9.96, a seek to 10 finds nothing at or after
          // it and counts as ended. A seek to 9.98 does not; playing on then reaches the end.
          p_.ended = !found && target >= p_.duration && p_.duration > 0;
          // Taken after the seek, so the time spent decoding does not make the next pictures late.
          p_.clock_base = Clock::now() - seconds(target);
        }
        continue;
      }
      // Playing: decode the next picture and show it when its time comes.
      std::optional<double> shown = pending_;
      pending_.reset();
      if (!shown) {
        // Decoding runs unlocked so that commands get through; stop and seek are therefore tested
        // again afterwards.
        lock.unlock();
        shown = next_frame();
        lock.lock();
      }
      if (p_.stop) return;
      if (p_.seek_to) continue;
      if (!shown) {
        p_.ended = true;
        p_.playing = false;
        // The last picture starts before the file's end, so the position is moved to the full
        // length.
        if (p_.duration > 0) p_.position = p_.duration;
        continue;
      }
      // A picture already overdue is published at once; none is skipped to catch up.
      const auto due = p_.clock_base + seconds(*shown);
      p_.wake.wait_until(lock, due, [&] { return p_.stop || p_.seek_to || !p_.playing; });
      if (p_.stop) return;
      if (p_.seek_to) continue;
      if (!p_.playing) {
        pending_ = shown;  // paused while waiting: shown on resume
        continue;
      }
      publish_locked(*shown);
    }
  }

  static Clock::duration seconds(double s) {
    return std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(s));
  }

 private:
  double seconds_of(std::int64_t ts) const {
    // With a time base of 1/90000, a stamp of 180000 is 2.0 s. A missing stamp counts as 0.
    return ts == AV_NOPTS_VALUE ? 0.0 : static_cast<double>(ts) * av_q2d(stream_->time_base);
  }

  // Decodes the next picture into `converted_`; its time, or none at the end of the file.
  std::optional<double> next_frame() {
    for (;;) {
      // Sound only: packets are read and played in turn until the file ends.
      if (!decoder_) {
        if (!next_packet()) return std::nullopt;
        continue;
      }
      const int got = avcodec_receive_frame(decoder_.get(), scratch_.get());
      if (got == 0) {
        const double at = seconds_of(scratch_->best_effort_timestamp);
        convert(*scratch_);
        av_frame_unref(scratch_.get());
        return at;
      }
      if (got == AVERROR_EOF) return std::nullopt;
      if (got != AVERROR(EAGAIN)) mf::check_result(got, "decoding");
      // At the end of the file an empty packet, sent once, makes the decoder release the pictures
      // it still holds; after those it reports AVERROR_EOF.
      if (!next_packet()) {
        if (!flushed_) {
          flushed_ = true;
          avcodec_send_packet(decoder_.get(), nullptr);
          continue;
        }
        return std::nullopt;
      }
    }
  }

  // Sends the next packet of the picture stream; false at the end of the file.
  bool next_packet() {
    for (;;) {
      // Looks like the end of the file to the callers. The close sets `stop` first, so loop()
      // returns before it would mark the player as ended.
      if (p_.abort_io) return false;
      const int read = av_read_frame(input_.get(), packet_.get());
      if (read == AVERROR_EOF) return false;
      mf::check_result(read, "reading");
      const bool ours = stream_ && packet_->stream_index == stream_->index;
      // Sound is played as its packets turn up between the picture packets. The gain is read for
      // each one, so a mute or volume change acts from the next packet.
      if (sound_ && !quiet_ && packet_->stream_index == sound_index_) {
        double gain = 0;
        {
          std::lock_guard lock(p_.mutex);
          gain = p_.muted ? 0.0 : p_.volume;
        }
        sound_->play(packet_.get(), gain);
      }
      if (ours) {
        const int sent = avcodec_send_packet(decoder_.get(), packet_.get());
        av_packet_unref(packet_.get());
        if (sent < 0 && sent != AVERROR(EAGAIN)) mf::check_result(sent, "decoding");
        return true;
      }
      // av_read_frame hands over a new reference each time; packets of other streams must be
      // released too.
      av_packet_unref(packet_.get());
      if (!stream_) return true;  // sound only: the end still has to be found
    }
  }

  // Exact seek: from the key frame before the target, decode up to the first picture at or
  // after it. False when the file ends before the target.
  bool seek(double target) {
    if (!stream_) return false;
    // In the stream's own units: 2.5 s at 1/90000 is 225000. The backward flag picks a key frame
    // at or before it, since decoding cannot begin between key frames.
    const auto ts = static_cast<std::int64_t>(target / av_q2d(stream_->time_base));
    av_seek_frame(input_.get(), stream_->index, ts, AVSEEK_FLAG_BACKWARD);
    // Drops pictures of the old place and lets a decoder that was drained at the end accept
    // packets again.
    avcodec_flush_buffers(decoder_.get());
    if (sound_) sound_->reset();
    quiet_ = true;  // the pictures skipped on the way to the target are not heard
    // Turns the sound back on at every way out, including the early return and a thrown failure.
    struct Loud {
      bool& quiet;
      ~Loud() { quiet = false; }
    } loud{quiet_};
    flushed_ = false;
    pending_.reset();
    bool any = false;
    double last = 0;
    for (;;) {
      {
        // Tested before each picture, so a newer seek does not wait for this one to finish.
        std::lock_guard lock(p_.mutex);
        if (p_.stop || p_.seek_to) return false;  // superseded
      }
      const auto at = next_frame();
      if (!at) break;
      any = true;
      last = *at;
      // The small margin absorbs rounding in the time conversion. With pictures at 1.96, 2.00 and
      // 2.04, a target of 1.98 stops at 2.00.
      if (*at + 1e-6 >= target) break;
    }
    if (!any) return false;
    std::lock_guard lock(p_.mutex);
    // Also runs when the file ended early: a seek to 10 then shows the last picture, at 9.96. The
    // position is then set to the target, not to the picture's time.
    publish_locked(last);
    p_.position = target;
    return last + 1e-6 >= target;
  }

  void convert(const AVFrame& frame) {
    if (!size_.width) return;
    // Reuses the scaler while the parameters match; otherwise it frees the old one and makes
    // another. Hence release() before the call, or it would be freed twice. The output size stays
    // fixed if the source size changes.
    scaler_.reset(sws_getCachedContext(
        scaler_.release(), frame.width, frame.height, static_cast<AVPixelFormat>(frame.format),
        static_cast<int>(size_.width), static_cast<int>(size_.height), AV_PIX_FMT_BGRA,
        SWS_BILINEAR, nullptr, nullptr, nullptr));
    if (!scaler_) throw mf::StageFailure("scaling", AVERROR(EINVAL));
    // After a swap this buffer is the former `frame`, normally of the right size already.
    converted_.resize(std::size_t{size_.width} * size_.height * 4);
    std::uint8_t* planes[1] = {converted_.data()};
    const int strides[1] = {static_cast<int>(size_.width * 4)};
    sws_scale(scaler_.get(), frame.data, frame.linesize, 0, frame.height, planes, strides);
    have_converted_ = true;
  }

  // The caller holds the mutex. Swapping avoids copying the picture, and clearing the flag keeps
  // the old buffer from being published as new.
  void publish_locked(double at) {
    if (!have_converted_) return;
    p_.frame.swap(converted_);
    ++p_.frame_serial;
    p_.position = at;
    have_converted_ = false;
    p_.wake.notify_all();
  }

  VideoPlayer& p_;
  std::string path_;
  double start_;
  mf::Input input_;
  AVStream* stream_ = nullptr;
  mf::Codec decoder_;
  mf::Frame scratch_;
  mf::Packet packet_;
  mf::Scaler scaler_;
  std::unique_ptr<SoundOut> sound_;
  int sound_index_ = -1;
  bool quiet_ = false;
  FrameSize size_;
  std::vector<unsigned char> converted_;
  bool have_converted_ = false;
  bool flushed_ = false;
  // Only the time of a picture held back by a pause; its pixels wait in `converted_`, so nothing
  // may be decoded before it is shown or dropped.
  std::optional<double> pending_;
};

}  // namespace
}  // namespace native::video

namespace native::video {
namespace {

void write_status(VideoPlayer& p) {
  nlohmann::json status;
  {
    std::lock_guard lock(p.mutex);
    status["ready"] = p.ready;
    status["playing"] = p.playing;
    status["muted"] = p.muted;
    status["volume"] = p.volume;
    status["seeking"] = p.seeking;
    // JSON has no form for infinity or NaN, so these become 0.
    status["position"] = std::isfinite(p.position) ? p.position : 0.0;
    status["duration"] = std::isfinite(p.duration) ? p.duration : 0.0;
    status["width"] = p.width;
    status["height"] = p.height;
    status["error"] = p.error;
  }
  p.status_text = status.dump();
}

}  // namespace
}  // namespace native::video

extern "C" {

// Returns a player even when the thread cannot start; failures show up in the status. The caller
// must end it with wexa_video_close.
VideoPlayer* wexa_video_open(const char* path, double start_seconds) {
  auto* player = new VideoPlayer;
  player->clock_base = std::chrono::steady_clock::now();
  std::string file = path ? path : "";
  try {
    player->decoder = std::thread([player, file = std::move(file), start_seconds] {
      native::video::Decoder(*player, file, start_seconds).run();
    });
  } catch (...) {
    player->error = native::video::kOpenFailed;
  }
  return player;
}

const char* wexa_video_status(VideoPlayer* player) {
  if (!player) return "";
  native::video::write_status(*player);
  return player->status_text.c_str();
}

// Returns the bytes copied, or 0 with the outputs untouched when there is nothing new, a seek is
// running or the buffer is too small. A picture that did not fit stays unread, so a larger buffer
// can still fetch it.
std::uint32_t wexa_video_read_frame(VideoPlayer* player, unsigned char* destination,
                                    std::uint32_t capacity, std::uint32_t* width,
                                    std::uint32_t* height) {
  if (!player || !destination || !width || !height) return 0;
  std::lock_guard lock(player->mutex);
  // Widened to 64 bits before multiplying; 1280 x 720 needs 3,686,400 bytes.
  const std::uint64_t bytes = std::uint64_t{player->width} * player->height * 4;
  if (bytes == 0 || player->seeking || player->frame_serial == 0 ||
      player->frame_serial == player->read_serial || bytes > capacity ||
      player->frame.size() != bytes)
    return 0;
  std::memcpy(destination, player->frame.data(), static_cast<std::size_t>(bytes));
  player->read_serial = player->frame_serial;
  *width = player->width;
  *height = player->height;
  return static_cast<std::uint32_t>(bytes);
}

// 0 pauses, 1 plays, 2 seeks to `value` seconds, 3 mutes unless `value` is 0, 4 sets the volume.
// It only changes the shared fields; the decoder acts on them when woken.
void wexa_video_command(VideoPlayer* player, int command, double value) {
  if (!player) return;
  std::lock_guard lock(player->mutex);
  if (!player->error.empty() && !player->ready) return;  // never opened: commands are ignored
  auto& p = *player;
  const auto since = [](double s) {
    return std::chrono::duration_cast<std::chrono::steady_clock::duration>(
        std::chrono::duration<double>(s));
  };
  switch (command) {
    case 0:
      p.playing = false;
      break;
    case 1:
      // Play after the end starts over. The position is reset here because the clock base below is
      // computed from it.
      if (p.ended) {
        p.ended = false;
        p.seek_to = 0.0;
        p.seeking = true;
        p.position = 0;
      }
      // After a pause at 12 s, however long, the picture at 12.04 s is due 40 ms from now. When
      // already playing the base is kept, or the pacing would shift.
      if (!p.playing) p.clock_base = std::chrono::steady_clock::now() - since(p.position);
      p.playing = true;
      break;
    case 2: {
      if (!std::isfinite(value)) return;
      double target = value;
      // In a 60 s file 75 becomes 60 and -3 becomes 0; with an unknown length there is no upper
      // bound.
      if (p.duration > 0 && target > p.duration) target = p.duration;
      if (target < 0) target = 0;
      p.seek_to = target;
      p.seeking = true;
      p.ended = false;
      break;
    }
    case 3:
      p.muted = value != 0 || std::isnan(value);
      break;
    case 4:
      if (!std::isfinite(value)) return;
      p.volume = std::clamp(value, 0.0, 1.0);
      break;
    default:
      return;
  }
  p.wake.notify_all();
}

void wexa_video_close(VideoPlayer* player) {
  if (!player) return;
  {
    std::lock_guard lock(player->mutex);
    // Set under the mutex so the decoder cannot test its condition, miss the change and then sleep
    // on.
    player->stop = true;
  }
  // Frees a decoder blocked in a read; without it the join could wait as long as that read does.
  player->abort_io = true;
  player->wake.notify_all();
  if (player->decoder.joinable()) player->decoder.join();
  delete player;
}

// Returns 1 when a picture of the file arrives within 15 seconds, otherwise 0. It goes through the
// same calls as the desktop.
int wexa_video_probe(const char* path) {
  VideoPlayer* player = wexa_video_open(path, 0);
  wexa_video_command(player, 3, 1);
  // The largest frame frame_size allows, 6,553,600 bytes, so the read does not fail for lack of
  // room.
  std::vector<unsigned char> buffer(1280 * 1280 * 4);
  int result = 0;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(15);
  bool asked_to_play = false;
  for (;;) {
    std::unique_lock lock(player->mutex);
    // Woken by any change of the decoder's state; the deadline bounds a stalled decoder.
    const bool woke = player->wake.wait_until(lock, deadline, [&] {
      return !player->error.empty() || player->frame_serial != player->read_serial ||
             (player->ready && !asked_to_play);
    });
    if (!woke) break;
    if (!player->error.empty()) break;
    if (player->ready && !asked_to_play) {
      asked_to_play = true;
      // The commands and the read below lock the same mutex, which cannot be taken twice by one
      // thread.
      lock.unlock();
      wexa_video_command(player, 3, 1);
      wexa_video_command(player, 1, 0);
      continue;
    }
    lock.unlock();
    std::uint32_t w = 0, h = 0;
    if (wexa_video_read_frame(player, buffer.data(), static_cast<std::uint32_t>(buffer.size()), &w,
                              &h) > 0) {
      result = w > 0 && h > 0 ? 1 : 0;
      break;
    }
  }
  // Every way out of the loop ends here, with the mutex released, as the close needs it.
  wexa_video_close(player);
  return result;
}
}
