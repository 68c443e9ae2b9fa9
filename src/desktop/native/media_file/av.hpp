#pragma once
// Owning wrappers of the FFmpeg objects the media-file entries and the video player use, and the
// failure that carries a stage name and a result code.
#include <cstdint>
#include <memory>
#include <stdexcept>
#include <string>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libswresample/swresample.h>
#include <libswscale/swscale.h>
}

namespace native::media_file {

// "<stage> failed (0x%08lx)" with the result code as 8 lowercase hexadecimal digits.
class StageFailure : public std::runtime_error {
 public:
  StageFailure(const char* stage, int code);
};
void check_result(int code, const char* stage);

struct InputCloser {
  void operator()(AVFormatContext* c) const { avformat_close_input(&c); }
};
struct CodecCloser {
  void operator()(AVCodecContext* c) const { avcodec_free_context(&c); }
};
struct FrameFree {
  void operator()(AVFrame* f) const { av_frame_free(&f); }
};
struct PacketFree {
  void operator()(AVPacket* p) const { av_packet_free(&p); }
};
struct SwsFree {
  void operator()(SwsContext* s) const { sws_freeContext(s); }
};
struct SwrFree {
  void operator()(SwrContext* s) const { swr_free(&s); }
};
using Input = std::unique_ptr<AVFormatContext, InputCloser>;
using Codec = std::unique_ptr<AVCodecContext, CodecCloser>;
using Frame = std::unique_ptr<AVFrame, FrameFree>;
using Packet = std::unique_ptr<AVPacket, PacketFree>;
using Scaler = std::unique_ptr<SwsContext, SwsFree>;
using Resampler = std::unique_ptr<SwrContext, SwrFree>;

// Opens the file read-only and reads its stream facts (stage "opening the recording").
// `interrupt`, when given, is polled by blocking reads so a closing player is not held up.
Input open_input(const std::string& path, const AVIOInterruptCB* interrupt = nullptr);
// The index of the first stream of that type (stage "finding the stream").
int first_stream(AVFormatContext* input, AVMediaType type);
// A decoder opened for the stream (stage "decoding").
Codec open_decoder(const AVStream* stream, int threads = 1);
Frame new_frame();
Packet new_packet();

}  // namespace native::media_file
