/*
 * Opens media files and decoders through FFmpeg and turns a failed step into a StageFailure that
 * names its stage. Callers open an Input, pick a stream index from it, open a Codec for that
 * stream, then read with a Packet and a Frame that they reuse. What comes back is held by a
 * unique_ptr with the matching FFmpeg release call, so a throw halfway frees what was already
 * open.
 */
#include "desktop/native/media_file/av.hpp"

#include <cstdio>
#include <mutex>

namespace native::media_file {
namespace {

std::string stage_text(const char* stage, int code) {
  char text[128];
  // Narrowing to 32 unsigned bits keeps a negative code at eight digits: -12 prints as 0xfffffff4.
  std::snprintf(text, sizeof text, "%s failed (0x%08lx)", stage,
                static_cast<unsigned long>(static_cast<std::uint32_t>(code)));
  return text;
}

}  // namespace

StageFailure::StageFailure(const char* stage, int code)
    : std::runtime_error(stage_text(stage, code)) {}

void check_result(int code, const char* stage) {
  // Zero and positive results pass, since some FFmpeg calls return a positive value on success.
  if (code < 0) throw StageFailure(stage, code);
}

Input open_input(const std::string& path, const AVIOInterruptCB* interrupt) {
  // Broken files are reported through our results; FFmpeg's own lines would only be noise.
  static std::once_flag quiet;
  std::call_once(quiet, [] { av_log_set_level(AV_LOG_FATAL); });
  AVFormatContext* raw = avformat_alloc_context();
  if (!raw) throw StageFailure("opening the recording", AVERROR(ENOMEM));
  // Set before the open, because avformat_open_input already does blocking reads.
  if (interrupt) raw->interrupt_callback = *interrupt;
  // Plain files only: a path must never reach a network or device protocol.
  AVDictionary* options = nullptr;
  av_dict_set(&options, "protocol_whitelist", "file", 0);
  const int opened = avformat_open_input(&raw, path.c_str(), nullptr, &options);
  // The open leaves the options it did not consume in the dictionary, so it is freed on success
  // and failure alike, before check_result can throw.
  av_dict_free(&options);
  check_result(opened, "opening the recording");  // raw is freed by a failed open
  Input input(raw);
  check_result(avformat_find_stream_info(input.get(), nullptr), "opening the recording");
  return input;
}

int first_stream(AVFormatContext* input, AVMediaType type) {
  // Attached pictures, such as cover art, are typed as video but hold one still image, so they are
  // passed over.
  for (unsigned i = 0; i < input->nb_streams; ++i)
    if (input->streams[i]->codecpar->codec_type == type &&
        !(input->streams[i]->disposition & AV_DISPOSITION_ATTACHED_PIC))
      return static_cast<int>(i);
  throw StageFailure("finding the stream", AVERROR_STREAM_NOT_FOUND);
}

Codec open_decoder(const AVStream* stream, int threads) {
  const AVCodec* codec = avcodec_find_decoder(stream->codecpar->codec_id);
  if (!codec) throw StageFailure("decoding", AVERROR_DECODER_NOT_FOUND);
  Codec context(avcodec_alloc_context3(codec));
  if (!context) throw StageFailure("decoding", AVERROR(ENOMEM));
  check_result(avcodec_parameters_to_context(context.get(), stream->codecpar), "decoding");
  context->pkt_timebase = stream->time_base;
  // Takes effect only if set before avcodec_open2; 0 lets FFmpeg choose the number of threads.
  context->thread_count = threads;
  check_result(avcodec_open2(context.get(), codec, nullptr), "decoding");
  return context;
}

Frame new_frame() {
  Frame frame(av_frame_alloc());
  if (!frame) throw StageFailure("decoding", AVERROR(ENOMEM));
  return frame;
}

Packet new_packet() {
  Packet packet(av_packet_alloc());
  if (!packet) throw StageFailure("reading", AVERROR(ENOMEM));
  return packet;
}

}  // namespace native::media_file
