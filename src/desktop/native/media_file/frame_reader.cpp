// The picture of a video file on screen at a time: the last frame starting at or before it, the
// first decoded one when none does, the file's last one past its end.
#include <cstring>
#include <string>

#include "desktop/native/media_file/av.hpp"
#include "desktop/native/wexa.h"

namespace native::media_file {
namespace {

// The frame is allocated from the start, so `held`, not the pointer, tells whether it contains a
// picture.
struct Picture {
  Frame frame;
  bool held = false;
};

// Feeds decoded frames to `hold`; false once a frame after the time ended the reading.
bool take_frames(AVCodecContext* decoder, AVFrame* scratch, Picture& picture, std::int64_t target) {
  // Any nonzero result ends the loop: the decoder wants more input, is drained or failed. The
  // caller then simply reads on.
  while (avcodec_receive_frame(decoder, scratch) == 0) {
    const std::int64_t ts = scratch->best_effort_timestamp;
    const bool at_or_before = ts == AV_NOPTS_VALUE || ts <= target;
    // With a target of 100, frames at 80 and 120 leave 80 held and end the reading at 120. If 120
    // comes first, nothing is held yet, so it is kept as the fallback and the reading still ends.
    if (at_or_before || !picture.held) {
      // av_frame_move_ref overwrites its destination without releasing it, so the picture held so
      // far must be dropped first.
      av_frame_unref(picture.frame.get());
      av_frame_move_ref(picture.frame.get(), scratch);
      picture.held = true;
    } else {
      av_frame_unref(scratch);
    }
    if (!at_or_before) return false;
  }
  return true;
}

int read_frame(const std::string& path, std::int64_t time_ms, unsigned char* buffer,
               std::int32_t capacity, std::uint32_t* width, std::uint32_t* height) {
  Input input = open_input(path);
  const int index = first_stream(input.get(), AVMEDIA_TYPE_VIDEO);
  AVStream* stream = input->streams[index];
  Codec decoder = open_decoder(stream, 0);
  // Milliseconds become stream ticks: 1500 ms in a time base of 1/90000 is 135000.
  const std::int64_t target = av_rescale_q(time_ms, AVRational{1, 1000}, stream->time_base);
  // Seeking backward aims for a keyframe at or before the target, where decoding can begin. The
  // frames from there up to the target are decoded and replace one another in `picture`.
  av_seek_frame(input.get(), index, target, AVSEEK_FLAG_BACKWARD);  // a failed seek reads on

  Picture picture{new_frame()};
  Frame scratch = new_frame();
  Packet packet = new_packet();
  bool reading = true;
  while (reading) {
    const int read = av_read_frame(input.get(), packet.get());
    // Leaving here keeps `reading` true, which tells the code after the loop that no later frame
    // ended the search.
    if (read == AVERROR_EOF) break;
    check_result(read, "decoding");
    if (packet->stream_index == index && avcodec_send_packet(decoder.get(), packet.get()) == 0)
      reading = take_frames(decoder.get(), scratch.get(), picture, target);
    av_packet_unref(packet.get());
  }
  // A null packet makes the decoder give out the frames it still holds back for reordering or
  // threading. Without it, a time near the end of the file would show too early a picture.
  if (reading && avcodec_send_packet(decoder.get(), nullptr) == 0)
    take_frames(decoder.get(), scratch.get(), picture, target);
  if (!picture.held) return 0;

  const AVFrame& f = *picture.frame;
  if (f.width <= 0 || f.height <= 0 || capacity < 0) return 0;
  // Computed in 64 bits so that large sides cannot overflow. A 1920 x 1080 picture needs 8,294,400
  // bytes; once this is within the 32-bit capacity, the final cast to int fits too.
  const std::uint64_t needed = std::uint64_t(f.width) * std::uint64_t(f.height) * 4;
  if (needed > static_cast<std::uint64_t>(capacity)) return 0;

  // Source and target have the same size, so only the pixel format changes.
  Scaler scaler(sws_getContext(f.width, f.height, static_cast<AVPixelFormat>(f.format), f.width,
                               f.height, AV_PIX_FMT_BGRA, SWS_POINT, nullptr, nullptr, nullptr));
  if (!scaler) return 0;
  std::uint8_t* planes[1] = {buffer};
  const int strides[1] = {f.width * 4};
  if (sws_scale(scaler.get(), f.data, f.linesize, 0, f.height, planes, strides) != f.height)
    return 0;
  // Byte 3 of each BGRA pixel is alpha; it is forced to opaque whatever the source format carried.
  for (std::uint64_t i = 3; i < needed; i += 4) buffer[i] = 255;
  *width = static_cast<std::uint32_t>(f.width);
  *height = static_cast<std::uint32_t>(f.height);
  return static_cast<int>(needed);
}

}  // namespace
}  // namespace native::media_file

extern "C" int wexa_media_read_frame(const char* path, std::int64_t time_ms, unsigned char* buffer,
                                     std::int32_t capacity, std::uint32_t* width,
                                     std::uint32_t* height) {
  // On each return of 0 that comes from these checks or from a throw, the width and height are
  // left unwritten.
  if (!path || !buffer || !width || !height || capacity <= 0) return 0;
  try {
    return native::media_file::read_frame(path, time_ms, buffer, capacity, width, height);
  } catch (...) {
    // No C++ exception may cross the C boundary, so StageFailure and allocation failures end here
    // as 0.
    return 0;
  }
}
