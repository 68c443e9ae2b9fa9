// The media facts of a file (a finished class recording) and the picture shown at a time.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "desktop/native/media_file/av.hpp"
#include "desktop/native/media_file/loudness.hpp"
#include "desktop/native/wexa.h"

namespace native::media_file {
namespace {

// One tick is 100 ns, so 10,000 ticks make a millisecond.
constexpr AVRational kHundredNs{1, 10'000'000};

// Falls back to the decoding time when there is no presentation time, and counts a negative
// duration as 0. With a time base of 1/90000, start 90000 and duration 3000 end at 93000, which is
// 10,333,333 ticks.
std::int64_t end_in_100ns(const AVPacket& packet, const AVStream& stream) {
  std::int64_t start = packet.pts != AV_NOPTS_VALUE ? packet.pts : packet.dts;
  // The smallest value loses every std::max in `probe`, so a packet without times leaves the
  // duration as it was.
  if (start == AV_NOPTS_VALUE) return std::numeric_limits<std::int64_t>::min();
  return av_rescale_q(start + std::max<std::int64_t>(packet.duration, 0), stream.time_base,
                      kHundredNs);
}

// Receives every decoded sound frame of the decoder as interleaved floats.
void drain_sound(AVCodecContext* decoder, AVFrame* frame, SwrContext* resampler,
                 std::vector<float>& scratch, int channels, LoudnessMeter& meter) {
  while (avcodec_receive_frame(decoder, frame) == 0) {
    const int samples = frame->nb_samples;
    if (samples > 0) {
      // An upper bound that includes samples the resampler still buffers. It is negative on error,
      // hence the max with `samples` before it sizes the buffer.
      const int out_max = swr_get_out_samples(resampler, samples);
      scratch.resize(static_cast<std::size_t>(std::max(out_max, samples)) *
                     static_cast<std::size_t>(channels));
      auto* out = reinterpret_cast<std::uint8_t*>(scratch.data());
      const int got = swr_convert(resampler, &out, std::max(out_max, samples),
                                  const_cast<const std::uint8_t**>(frame->extended_data), samples);
      // The meter counts single floats, not frames, so 1024 stereo frames are passed as 2048.
      if (got > 0) meter.add(scratch.data(), static_cast<std::size_t>(got) * channels);
    }
    av_frame_unref(frame);
  }
}

// Gathers everything in one pass over the packets: video packets are counted but not decoded,
// while sound is decoded for its length and loudness. A file lacking either stream throws.
nlohmann::json probe(const std::string& path) {
  Input input = open_input(path);
  const int video_index = first_stream(input.get(), AVMEDIA_TYPE_VIDEO);
  const AVStream* video = input->streams[video_index];
  const auto width = static_cast<std::uint32_t>(std::max(video->codecpar->width, 0));
  const auto height = static_cast<std::uint32_t>(std::max(video->codecpar->height, 0));
  const int audio_index = first_stream(input.get(), AVMEDIA_TYPE_AUDIO);
  const AVStream* audio = input->streams[audio_index];
  const int rate = audio->codecpar->sample_rate;
  const int channels = audio->codecpar->ch_layout.nb_channels;
  // Both values are divisors in LoudnessMeter, and its loop advances by the channel count, so zero
  // must not get there.
  if (rate <= 0 || channels <= 0) throw std::runtime_error("no sound format");

  Codec decoder = open_decoder(audio);
  SwrContext* raw_resampler = nullptr;
  // Layout and rate are the same on both sides; only the sample format changes, to interleaved
  // floats. On failure the call frees the context and nulls the pointer, so throwing before
  // Resampler takes ownership leaks nothing.
  check_result(swr_alloc_set_opts2(&raw_resampler, &decoder->ch_layout, AV_SAMPLE_FMT_FLT,
                                   decoder->sample_rate, &decoder->ch_layout, decoder->sample_fmt,
                                   decoder->sample_rate, 0, nullptr),
               "sound stream");
  Resampler resampler(raw_resampler);
  check_result(swr_init(resampler.get()), "sound stream");

  LoudnessMeter meter(static_cast<std::uint32_t>(rate), static_cast<std::uint32_t>(channels));
  std::vector<float> scratch;
  Packet packet = new_packet();
  Frame frame = new_frame();
  std::int64_t latest = 0;
  std::uint64_t video_frames = 0;
  for (;;) {
    const int read = av_read_frame(input.get(), packet.get());
    if (read == AVERROR_EOF) break;
    check_result(read, "reading");
    if (packet->stream_index == video_index) {
      // A maximum is needed because packets come in decoding order and the two streams interleave,
      // so the last packet read need not end last.
      latest = std::max(latest, end_in_100ns(*packet, *video));
      ++video_frames;
    } else if (packet->stream_index == audio_index) {
      latest = std::max(latest, end_in_100ns(*packet, *audio));
      // A packet the decoder refuses is skipped; its sound is lost, the rest still counts.
      if (avcodec_send_packet(decoder.get(), packet.get()) == 0)
        drain_sound(decoder.get(), frame.get(), resampler.get(), scratch, channels, meter);
    }
    av_packet_unref(packet.get());
  }
  // Flushes the sound the decoder still holds, which would otherwise be missing from both the
  // length and the last loudness value.
  if (avcodec_send_packet(decoder.get(), nullptr) == 0)
    drain_sound(decoder.get(), frame.get(), resampler.get(), scratch, channels, meter);

  nlohmann::json facts;
  // Measured from decoded frames, whereas durationMs comes from packet times, so the two can
  // differ. 72,000 frames at 48,000 Hz give 1500 ms and two loudness values, the second over half
  // a second.
  facts["audioMs"] = meter.frames() * 1000 / static_cast<std::uint64_t>(rate);
  facts["durationMs"] = latest / 10'000;
  facts["height"] = height;
  facts["loudness"] = meter.levels();
  facts["videoFrames"] = video_frames;
  facts["width"] = width;
  return facts;
}

// One string per thread keeps the returned pointer valid until the same thread probes again, and
// lets threads probe at the same time.
std::string& probe_result() {
  thread_local std::string text;
  return text;
}

}  // namespace
}  // namespace native::media_file

extern "C" const char* wexa_media_probe(const char* path) {
  using namespace native::media_file;
  std::string& result = probe_result();
  try {
    // A std::string cannot be built from null, so a null path becomes an empty one.
    result = probe(path ? path : "").dump();
  } catch (const std::exception& failure) {
    // Failures reach the caller as JSON with a single "error" key, so it must look for that key
    // before reading the facts.
    result = nlohmann::json{{"error", failure.what()}}.dump();
  } catch (...) {
    result = R"({"error":"recording failed"})";
  }
  return result.c_str();
}
