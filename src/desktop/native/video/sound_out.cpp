/*
 * Plays compressed audio packets through a chain that open builds once: decoder, resampler,
 * playback connection. play sends each packet down that chain, reusing one frame and one sample
 * buffer between calls, and reset is for jumps in the stream. play and reset use the chain without
 * checking it, which holds because open hands out an object only when every link exists.
 */
#include "desktop/native/video/sound_out.hpp"

#include <pulse/simple.h>

#include <algorithm>

namespace native::video {
namespace {
constexpr int kRate = 48000;
constexpr int kChannels = 2;
}  // namespace

std::unique_ptr<SoundOut> SoundOut::open(const AVStream* stream) {
  std::unique_ptr<SoundOut> out(new SoundOut);
  try {
    out->decoder_ = media_file::open_decoder(stream);
    out->frame_ = media_file::new_frame();
  } catch (const media_file::StageFailure&) {
    return nullptr;
  }
  AVChannelLayout stereo = AV_CHANNEL_LAYOUT_STEREO;
  SwrContext* raw = nullptr;
  if (swr_alloc_set_opts2(&raw, &stereo, AV_SAMPLE_FMT_FLT, kRate, &out->decoder_->ch_layout,
                          out->decoder_->sample_fmt, out->decoder_->sample_rate, 0, nullptr) < 0)
    return nullptr;
  // Ownership moves here before swr_init, so a failed start still frees the context.
  out->resampler_.reset(raw);
  if (swr_init(out->resampler_.get()) < 0) return nullptr;
  const pa_sample_spec spec{PA_SAMPLE_FLOAT32LE, kRate, kChannels};
  int error = 0;
  out->server_ = pa_simple_new(nullptr, "PeluClass", PA_STREAM_PLAYBACK, nullptr, "board video",
                               &spec, nullptr, nullptr, &error);
  if (!out->server_) return nullptr;
  return out;
}

SoundOut::~SoundOut() {
  // An open that fails early also ends here, with server_ still null.
  if (server_) pa_simple_free(server_);
}

void SoundOut::play(const AVPacket* packet, double gain) {
  if (avcodec_send_packet(decoder_.get(), packet) < 0) return;  // a bad packet is skipped
  // One packet may give no frame or several, so the decoder is drained until it has nothing more
  // to hand over.
  while (avcodec_receive_frame(decoder_.get(), frame_.get()) == 0) {
    const int room = swr_get_out_samples(resampler_.get(), frame_->nb_samples);
    if (room > 0) {
      // room is an upper bound in samples per channel, so 1024 needs 2048 floats; only the part
      // that swr_convert reports as filled is scaled and sent.
      samples_.resize(static_cast<std::size_t>(room) * kChannels);
      auto* out = reinterpret_cast<std::uint8_t*>(samples_.data());
      const int got =
          swr_convert(resampler_.get(), &out, room,
                      const_cast<const std::uint8_t**>(frame_->extended_data), frame_->nb_samples);
      if (got > 0) {
        const auto count = static_cast<std::size_t>(got) * kChannels;
        const auto g = static_cast<float>(std::clamp(gain, 0.0, 1.0));
        for (std::size_t i = 0; i < count; ++i) samples_[i] *= g;
        int error = 0;
        pa_simple_write(server_, samples_.data(), count * sizeof(float), &error);
      }
    }
    av_frame_unref(frame_.get());
  }
}

void SoundOut::reset() {
  avcodec_flush_buffers(decoder_.get());
  int error = 0;
  pa_simple_flush(server_, &error);
}

}  // namespace native::video
