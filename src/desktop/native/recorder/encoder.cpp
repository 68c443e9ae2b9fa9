/*
 * Encodes pictures and PCM sound and appends both to one MP4 file through a custom output
 * callback. Video goes straight to its encoder, while sound is converted, queued and cut into
 * encoder-sized frames; packets of both meet in mux, and the muxer's bytes leave through on_bytes.
 * The writer lock covers the muxer, the byte count and the write error, but not the encoders or
 * the sound queue. So each kind of write must stay on one thread, and finish must come after both
 * have stopped.
 */
#include "desktop/native/recorder/encoder.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <mutex>

extern "C" {
#include <libavutil/audio_fifo.h>
#include <libavutil/opt.h>
}

namespace native::recorder {

using media_file::check_result;
using media_file::StageFailure;

namespace {
constexpr int kIoBuffer = 64 * 1024;
}

Encoder::Encoder(const std::string& path, int lines, int bit_rate)
    : path_(path), width_(lines * 16 / 9), height_(lines) {
  // Our failures are reported through the status; the libraries' own lines are only noise.
  static std::once_flag quiet;
  std::call_once(quiet, [] { av_log_set_level(AV_LOG_FATAL); });
  // O_EXCL makes an existing file an error, raised before the try block, so the cleanup below can
  // only remove a file created here.
  fd_ = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
  if (fd_ < 0) throw StageFailure("recording file", errno);
  try {
    check_result(avformat_alloc_output_context2(&out_, nullptr, "mp4", nullptr), "recording file");
    auto* buffer = static_cast<unsigned char*>(av_malloc(kIoBuffer));
    if (!buffer) throw StageFailure("recording file", AVERROR(ENOMEM));
    // Write only, no seek: the muxer can never go back over what it wrote.
    io_ = avio_alloc_context(buffer, kIoBuffer, 1, this, nullptr, &Encoder::on_bytes, nullptr);
    if (!io_) {
      av_free(buffer);
      throw StageFailure("recording file", AVERROR(ENOMEM));
    }
    io_->seekable = 0;
    out_->pb = io_;
    out_->flags |= AVFMT_FLAG_CUSTOM_IO;

    // Chosen by name because the options set below are libx264's own.
    const AVCodec* h264 = avcodec_find_encoder_by_name("libx264");
    if (!h264) throw StageFailure("video stream", AVERROR_ENCODER_NOT_FOUND);
    video_stream_ = avformat_new_stream(out_, nullptr);
    if (!video_stream_) throw StageFailure("video stream", AVERROR(ENOMEM));
    video_.reset(avcodec_alloc_context3(h264));
    if (!video_) throw StageFailure("video stream", AVERROR(ENOMEM));
    AVCodecContext* v = video_.get();
    v->width = width_;
    v->height = height_;
    v->pix_fmt = AV_PIX_FMT_YUV420P;
    // One tick is one frame, so a frame's index serves directly as its timestamp.
    v->time_base = {1, kFrameRate};
    v->framerate = {kFrameRate, 1};
    v->sample_aspect_ratio = {1, 1};
    v->gop_size = kKeyframeEvery;
    v->max_b_frames = 0;  // an empty moov has no edit list: B-frames would shift the video
    v->thread_count = 2;
    // Quality is steered by crf, so the bit rate is only a ceiling. The buffer allows two seconds
    // at that rate: 4,000,000 gives 8,000,000 bits.
    v->rc_max_rate = bit_rate;
    v->rc_buffer_size = bit_rate * 2;
    v->colorspace = AVCOL_SPC_BT709;
    v->color_primaries = AVCOL_PRI_BT709;
    v->color_trc = AVCOL_TRC_BT709;
    v->color_range = AVCOL_RANGE_MPEG;
    // MP4 stores the codec's parameter sets in its header, so they must be produced when the
    // encoder opens; the flag has no effect if set later.
    v->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    AVDictionary* x264 = nullptr;
    av_dict_set(&x264, "preset", "veryfast", 0);
    av_dict_set(&x264, "crf", "23", 0);
    // Turns the I-frames that write_video forces into real keyframes, which the muxer needs to
    // start a fragment.
    av_dict_set(&x264, "forced-idr", "1", 0);
    av_dict_set(&x264, "profile", "high", 0);
    // No lookahead and sliced threads: each frame leaves the encoder as the next comes in, so
    // a fragment is on disk a frame after its last picture and a kill loses no more.
    av_dict_set(&x264, "tune", "zerolatency", 0);
    // Keyframes only by time, never at scene changes: fragments last 2 s each.
    av_dict_set(&x264, "x264-params", "scenecut=0", 0);
    const int opened = avcodec_open2(v, h264, &x264);
    av_dict_free(&x264);
    check_result(opened, "video encoder");
    check_result(avcodec_parameters_from_context(video_stream_->codecpar, v), "video stream");
    video_stream_->time_base = {1, 90000};

    const AVCodec* aac = avcodec_find_encoder(AV_CODEC_ID_AAC);
    if (!aac) throw StageFailure("sound stream", AVERROR_ENCODER_NOT_FOUND);
    sound_stream_ = avformat_new_stream(out_, nullptr);
    if (!sound_stream_) throw StageFailure("sound stream", AVERROR(ENOMEM));
    sound_.reset(avcodec_alloc_context3(aac));
    if (!sound_) throw StageFailure("sound stream", AVERROR(ENOMEM));
    AVCodecContext* a = sound_.get();
    a->sample_fmt = AV_SAMPLE_FMT_FLTP;
    a->sample_rate = kSoundRate;
    av_channel_layout_default(&a->ch_layout, 2);
    a->bit_rate = 128000;
    a->time_base = {1, kSoundRate};
    a->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    check_result(avcodec_open2(a, aac, nullptr), "sound encoder");
    // The encoder's priming delay would shift both tracks in a file without edit lists: its
    // length of our (always silent) first sound is left out, and the packets moved up by it.
    sound_skip_ = a->initial_padding;
    sound_shift_ = a->initial_padding;
    check_result(avcodec_parameters_from_context(sound_stream_->codecpar, a), "sound stream");
    sound_stream_->time_base = {1, kSoundRate};

    SwrContext* swr = nullptr;
    // Rate and layout are equal on both sides; only the sample format changes, from interleaved
    // 16-bit to planar float. Hence each call returns as many frames as it was given.
    check_result(swr_alloc_set_opts2(&swr, &a->ch_layout, AV_SAMPLE_FMT_FLTP, kSoundRate,
                                     &a->ch_layout, AV_SAMPLE_FMT_S16, kSoundRate, 0, nullptr),
                 "sound encoder");
    resampler_.reset(swr);
    check_result(swr_init(swr), "sound encoder");
    // This is only a starting size; the queue grows when a write needs more room.
    fifo_ = av_audio_fifo_alloc(AV_SAMPLE_FMT_FLTP, 2, a->frame_size * 4);
    if (!fifo_) throw StageFailure("sound encoder", AVERROR(ENOMEM));
    sound_frame_ = media_file::new_frame();
    video_packet_ = media_file::new_packet();
    sound_packet_ = media_file::new_packet();

    AVDictionary* mux = nullptr;
    av_dict_set(&mux, "movflags", "frag_keyframe+empty_moov+default_base_moof", 0);
    const int header = avformat_write_header(out_, &mux);
    av_dict_free(&mux);
    check_result(header, "recording start");
    // Pushes the header through on_bytes now, so that a full or failing disk stops the recording
    // at its start rather than at some later packet.
    avio_flush(io_);
    if (write_error_) throw StageFailure("recording start", write_error_);
  } catch (...) {
    // discard must come first: it removes the file only while fd_ is open, and release closes it.
    // The destructor does not run after a throwing constructor, so both are called here.
    discard();
    release();
    throw;
  }
}

Encoder::~Encoder() {
  release();
}

// Frees without finishing: no trailer is written, and bytes still in the I/O buffer are dropped.
// Each handle is cleared, so a second call does nothing.
void Encoder::release() {
  video_.reset();
  sound_.reset();
  if (fifo_) av_audio_fifo_free(fifo_);
  fifo_ = nullptr;
  if (out_) avformat_free_context(out_);
  out_ = nullptr;
  if (io_) {
    // libavformat may have replaced the buffer, so the context's current one is freed, not the
    // pointer first allocated. Freeing the context does not free it.
    av_freep(&io_->buffer);
    avio_context_free(&io_);
  }
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
}

int Encoder::on_bytes(void* opaque, std::uint8_t* data, int size) {
  auto* self = static_cast<Encoder*>(opaque);
  // The first failure sticks: later blocks are refused, so the file never continues after a gap.
  if (self->write_error_) return AVERROR(self->write_error_);
  int done = 0;
  // A write may accept only a part: if 40000 of 65536 bytes go out, the next turn sends the
  // remaining 25536.
  while (done < size) {
    const ssize_t n = ::write(self->fd_, data + done, static_cast<std::size_t>(size - done));
    if (n < 0) {
      if (errno == EINTR) continue;
      self->write_error_ = errno;
      return AVERROR(errno);
    }
    done += static_cast<int>(n);
    self->bytes_ += static_cast<std::uint64_t>(n);
  }
  return size;
}

std::uint64_t Encoder::bytes_written() const {
  std::lock_guard hold(writer_lock_);
  return bytes_;
}

void Encoder::mux(AVPacket* packet, AVStream* stream, AVCodecContext* codec, const char* stage) {
  if (stream == sound_stream_) {
    if (packet->pts != AV_NOPTS_VALUE) packet->pts += sound_shift_;
    if (packet->dts != AV_NOPTS_VALUE) packet->dts += sound_shift_;
  }
  // From encoder ticks to the track's: with the requested 1/90000 base, video frame 30 becomes
  // 180000, which is 2 s.
  av_packet_rescale_ts(packet, codec->time_base, stream->time_base);
  packet->stream_index = stream->index;
  std::lock_guard hold(writer_lock_);
  // The muxer may hold a packet back until the other stream catches up, so that packets go out in
  // time order.
  const int written = av_interleaved_write_frame(out_, packet);  // takes the packet's data
  // Checked before the muxer's own result because it carries the system's error, and because a
  // failed flush may not show in that result.
  if (write_error_) throw StageFailure(stage, write_error_);
  check_result(written, stage);
}

void Encoder::drain_video(const char* stage) {
  for (;;) {
    const int got = avcodec_receive_packet(video_.get(), video_packet_.get());
    // EAGAIN means the encoder wants more input, EOF that it was flushed and is now empty; both
    // end the loop normally.
    if (got == AVERROR(EAGAIN) || got == AVERROR_EOF) return;
    check_result(got, stage);
    // One frame in encoder ticks; it gives the last picture of a fragment a length, as no
    // following timestamp is there to tell it.
    video_packet_->duration = 1;
    mux(video_packet_.get(), video_stream_, video_.get(), stage);
  }
}

void Encoder::write_video(const AVFrame* picture, std::int64_t index) {
  // Only the timestamp and picture type are changed, not the pixels. The caller reuses one frame,
  // so the type must be set back to NONE after a keyframe, or every later frame would be forced
  // too.
  AVFrame* frame = const_cast<AVFrame*>(picture);
  frame->pts = index;
  // A keyframe every 2 s starts a fragment: a cut loses at most the fragment in progress.
  frame->pict_type = index % kKeyframeEvery == 0 ? AV_PICTURE_TYPE_I : AV_PICTURE_TYPE_NONE;
  check_result(avcodec_send_frame(video_.get(), frame), "video write");
  drain_video("video write");
}

void Encoder::encode_sound_frames(bool flush, const char* stage) {
  AVCodecContext* a = sound_.get();
  const int size = a->frame_size;
  // With 1024-sample frames and 2500 queued, two frames are encoded and 452 samples wait for the
  // next call; with flush set they go out as the last frame.
  while (av_audio_fifo_size(fifo_) >= size || (flush && av_audio_fifo_size(fifo_) > 0)) {
    AVFrame* f = sound_frame_.get();
    // The encoder may still refer to the previous buffer, so each turn drops ours and allocates a
    // new one. Unref also resets the fields, which is why they are all set again.
    av_frame_unref(f);
    // The last frame may be short: the sound then ends where it ends, not padded to 1024.
    const bool short_last = flush && av_audio_fifo_size(fifo_) < size &&
                            (a->codec->capabilities & AV_CODEC_CAP_SMALL_LAST_FRAME);
    const int take = short_last ? av_audio_fifo_size(fifo_) : size;
    f->nb_samples = take;
    f->format = AV_SAMPLE_FMT_FLTP;
    f->sample_rate = kSoundRate;
    check_result(av_channel_layout_copy(&f->ch_layout, &a->ch_layout), stage);
    check_result(av_frame_get_buffer(f, 0), stage);
    const int available = std::min(av_audio_fifo_size(fifo_), take);
    check_result(av_audio_fifo_read(fifo_, reinterpret_cast<void**>(f->data), available), stage);
    for (int c = 0; c < 2 && available < take; ++c)  // else the tail is padded with silence
      std::memset(f->data[c] + available * sizeof(float), 0,
                  static_cast<std::size_t>(take - available) * sizeof(float));
    // Timestamps count samples handed to the encoder, not wall time, so a gap in the sound must
    // reach write_sound as silence to keep it level with the video.
    f->pts = sound_pts_;
    sound_pts_ += take;
    check_result(avcodec_send_frame(a, f), stage);
    for (;;) {
      const int got = avcodec_receive_packet(a, sound_packet_.get());
      if (got == AVERROR(EAGAIN) || got == AVERROR_EOF) break;
      check_result(got, stage);
      mux(sound_packet_.get(), sound_stream_, a, stage);
    }
  }
}

void Encoder::write_sound(const std::int16_t* pcm, int frames) {
  float planar[2][2048];
  int offset = 0;
  while (offset < frames) {
    // The stack buffers hold 2048 frames per channel, so 5000 frames are converted as 2048, 2048
    // and 904.
    const int n = std::min(frames - offset, 2048);
    std::uint8_t* out[2] = {reinterpret_cast<std::uint8_t*>(planar[0]),
                            reinterpret_cast<std::uint8_t*>(planar[1])};
    const auto* in = reinterpret_cast<const std::uint8_t*>(pcm + offset * 2);
    const int converted = swr_convert(resampler_.get(), out, n, &in, n);
    check_result(converted, "sound write");
    // The skip can span several calls: 1024 to skip with 480 per call drops two blocks whole, then
    // 64 frames of the third, and keeps 416.
    const int skip = static_cast<int>(std::min<std::int64_t>(sound_skip_, converted));
    sound_skip_ -= skip;
    void* planes[2] = {planar[0] + skip, planar[1] + skip};
    check_result(av_audio_fifo_write(fifo_, planes, converted - skip), "sound write");
    offset += n;
  }
  encode_sound_frames(false, "sound write");
}

void Encoder::finish() {
  if (finished_) return;
  // Set before the work, so a second call does nothing even if this one throws.
  finished_ = true;
  encode_sound_frames(true, "finishing");
  // A null frame marks the end of input; the encoder then gives up the packets it was still
  // holding.
  check_result(avcodec_send_frame(sound_.get(), nullptr), "finishing");
  for (;;) {
    const int got = avcodec_receive_packet(sound_.get(), sound_packet_.get());
    if (got == AVERROR(EAGAIN) || got == AVERROR_EOF) break;
    check_result(got, "finishing");
    mux(sound_packet_.get(), sound_stream_, sound_.get(), "finishing");
  }
  check_result(avcodec_send_frame(video_.get(), nullptr), "finishing");
  drain_video("finishing");
  // Taken only now because mux locks the same non-recursive mutex; holding it during the drains
  // above would deadlock. The trailer call also writes out packets the muxer still queues.
  std::lock_guard hold(writer_lock_);
  check_result(av_write_trailer(out_), "finishing");
  avio_flush(io_);
  if (write_error_) throw StageFailure("finishing", write_error_);
}

// An open descriptor is the sign that there is a file to remove, so after release this does
// nothing. No writes may follow, as the descriptor is gone.
void Encoder::discard() {
  if (fd_ >= 0) {
    ::close(fd_);
    fd_ = -1;
    ::unlink(path_.c_str());
  }
}

}  // namespace native::recorder
