/*
 * Turns window or shared pictures into YUV420P frames on a fixed clock. A due tick checks the
 * source, takes a newer picture if there is one, draws it into the single reused output frame and
 * passes that frame to the encoder. set_output has to run before anything is rendered or written,
 * because it allocates that frame. The inbox is shared with other threads and is read here only
 * under its lock.
 */
#include "desktop/native/recorder/capture.hpp"

#include <algorithm>
#include <array>
#include <cstring>

#include "desktop/native/recorder/encoder.hpp"
#include "desktop/native/recorder/frame_tap.hpp"

namespace native::recorder {

using media_file::check_result;
using media_file::StageFailure;

QImage i420_to_bgra(const std::uint8_t* data, std::size_t size, std::uint32_t w, std::uint32_t h) {
  // Chroma sizes round down: a 5x3 picture has 2x1 chroma planes and needs at least 15 + 2 + 2 =
  // 19 bytes.
  const std::size_t cw = w / 2, ch = h / 2;
  const std::size_t luma = std::size_t{w} * h;
  if (!data || w == 0 || h == 0 || size < luma + 2 * cw * ch) return {};
  QImage out(static_cast<int>(w), static_cast<int>(h), QImage::Format_ARGB32);
  if (out.isNull()) return {};
  const std::uint8_t* ys = data;
  const std::uint8_t* us = data + luma;
  const std::uint8_t* vs = us + cw * ch;
  auto clip = [](int v) { return static_cast<std::uint8_t>(std::clamp(v, 0, 255)); };
  for (std::uint32_t y = 0; y < h; ++y) {
    auto* row = out.scanLine(static_cast<int>(y));
    for (std::uint32_t x = 0; x < w; ++x) {
      // The odd last column and row reuse the nearest chroma sample: at width 5, x = 4 gives 2,
      // clamped to 1. A picture one pixel wide or high has no chroma and comes out grey.
      const std::size_t c = std::min<std::size_t>(x / 2, cw ? cw - 1 : 0) +
                            cw * std::min<std::size_t>(y / 2, ch ? ch - 1 : 0);
      const int yy = ys[std::size_t{y} * w + x] - 16;
      const int u = cw && ch ? us[c] - 128 : 0;
      const int v = cw && ch ? vs[c] - 128 : 0;
      // Fixed point with 8 fraction bits, where the added 128 rounds. Luma 235 without colour
      // gives (298 * 219 + 128) >> 8 = 255, and luma 16 gives 0.
      const int k = 298 * yy;
      row[4 * x + 0] = clip((k + 516 * u + 128) >> 8);
      row[4 * x + 1] = clip((k - 100 * u - 208 * v + 128) >> 8);
      row[4 * x + 2] = clip((k + 409 * v + 128) >> 8);
      row[4 * x + 3] = 255;
    }
  }
  return out;
}

// Watching makes frame_tap keep this window's images. It counts watchers, so the destructor must
// undo exactly this one call. The inbox is held by reference and must outlive this object.
Capture::Capture(std::intptr_t window, CaptureInbox& inbox) : window_(window), inbox_(inbox) {
  frame_tap::watch(window_, true);
}

Capture::~Capture() {
  frame_tap::watch(window_, false);
  sws_freeContext(scaler_);
}

void Capture::set_output(int width, int height) {
  frame_ = media_file::new_frame();
  frame_->format = AV_PIX_FMT_YUV420P;
  frame_->width = width;
  frame_->height = height;
  frame_->color_range = AVCOL_RANGE_MPEG;
  frame_->colorspace = AVCOL_SPC_BT709;
  check_result(av_frame_get_buffer(frame_.get(), 0), "frame");
  // Black until a picture comes: luma 16, chroma 128.
  for (int y = 0; y < height; ++y)
    std::memset(frame_->data[0] + y * frame_->linesize[0], 16, width);
  for (int p = 1; p < 3; ++p)
    for (int y = 0; y < height / 2; ++y)
      std::memset(frame_->data[p] + y * frame_->linesize[p], 128, width / 2);
}

void Capture::follow_source() {
  // The source the call's screen share announced last.
  const call::ShareSource wanted = call::share_source();
  if (wanted == current_) return;
  current_ = wanted;
  // Until the new source delivers, a crop change must not redraw the old source's picture.
  // Clearing the serial below lets the window's latest frame count as new again, even if the
  // window has stayed idle since.
  awaiting_frame_ = true;
  // Screens and other windows are not captured here: such a share is recorded as our own
  // window, as when a shared source cannot be captured.
  seen_serial_ = 0;
}

bool Capture::take_picture() {
  if (current_.shared_frames) {
    std::vector<std::uint8_t> bytes;
    std::uint32_t w = 0, h = 0;
    {
      std::lock_guard hold(inbox_.lock);
      if (inbox_.shared_frame.empty()) return false;
      // Swapping empties the inbox, so a picture is taken once, and the slow conversion runs after
      // the lock is released.
      bytes.swap(inbox_.shared_frame);
      w = inbox_.shared_width;
      h = inbox_.shared_height;
    }
    QImage image = i420_to_bgra(bytes.data(), bytes.size(), w, h);
    if (image.isNull()) return false;
    picture_ = std::move(image);
    return true;
  }
  auto picture = frame_tap::newer(window_, seen_serial_);
  if (!picture) return false;
  seen_serial_ = picture->serial;
  if (picture->image.width() < 1 || picture->image.height() < 1) return false;  // nothing to show
  picture_ = std::move(picture->image);
  return true;
}

void Capture::render(const Crop& crop) {
  const int pw = picture_.width(), ph = picture_.height();
  if (pw < 1 || ph < 1) return;
  // The crop applies to our own window only; a shared picture is always used whole.
  const bool own_window = current_.empty();
  const double scale = picture_.devicePixelRatio() > 0 ? picture_.devicePixelRatio() : 1.0;
  const PixelRect src = own_window ? source_rect(crop, scale, pw, ph) : PixelRect{0, 0, pw, ph};
  const int ow = frame_->width, oh = frame_->height;
  const PixelRect dest = fit_rect(src.width(), src.height(), ow, oh);
  if (dest.width() < 2 || dest.height() < 2) return;
  // The encoder may still hold a reference to this buffer from an earlier write, and drawing into
  // it would change that frame. If so, this call moves us to a copy with the same contents, so the
  // black bars survive.
  check_result(av_frame_make_writable(frame_.get()), "frame");
  // The scaler paints only inside dest, so the bars are cleared just when dest moves or changes
  // size; otherwise parts of the earlier picture would remain around the new one.
  if (!(dest == last_dest_)) {
    for (int y = 0; y < oh; ++y) std::memset(frame_->data[0] + y * frame_->linesize[0], 16, ow);
    for (int p = 1; p < 3; ++p)
      for (int y = 0; y < oh / 2; ++y)
        std::memset(frame_->data[p] + y * frame_->linesize[p], 128, ow / 2);
    last_dest_ = dest;
  }
  const std::array<int, 4> key{src.width(), src.height(), dest.width(), dest.height()};
  // The scaler depends on sizes alone. A crop that moves without resizing changes only the input
  // pointer and keeps the scaler.
  if (!scaler_ || key != scaler_key_) {
    sws_freeContext(scaler_);
    scaler_ = sws_getContext(key[0], key[1], AV_PIX_FMT_BGRA, key[2], key[3], AV_PIX_FMT_YUV420P,
                             SWS_BILINEAR, nullptr, nullptr, nullptr);
    if (!scaler_) throw StageFailure("frame", AVERROR(EINVAL));
    scaler_key_ = key;
    // Full-range RGB into limited-range BT.709.
    sws_setColorspaceDetails(scaler_, sws_getCoefficients(SWS_CS_ITU709), 1,
                             sws_getCoefficients(SWS_CS_ITU709), 0, 0, 1 << 16, 1 << 16);
  }
  const std::uint8_t* in[1] = {picture_.constBits() +
                               std::size_t(src.top) * picture_.bytesPerLine() +
                               std::size_t(src.left) * 4};
  const int in_stride[1] = {static_cast<int>(picture_.bytesPerLine())};
  // Chroma planes are half size both ways: a corner at left 120, top 60 in luma is at 60, 30 in
  // chroma.
  std::uint8_t* out[3] = {
      frame_->data[0] + dest.top * frame_->linesize[0] + dest.left,
      frame_->data[1] + dest.top / 2 * frame_->linesize[1] + dest.left / 2,
      frame_->data[2] + dest.top / 2 * frame_->linesize[2] + dest.left / 2,
  };
  sws_scale(scaler_, in, in_stride, 0, src.height(), out, frame_->linesize);
}

bool Capture::try_first_picture() {
  follow_source();
  if (!take_picture()) return false;
  awaiting_frame_ = false;
  Crop crop;
  {
    std::lock_guard hold(inbox_.lock);
    crop = inbox_.crop;
    inbox_.crop_changed = false;
  }
  render(crop);
  return true;
}

void Capture::write_due(std::int64_t now, Encoder& encoder, std::atomic<std::int64_t>& frames) {
  // Nothing is taken from the source before a frame is due, so pictures arriving between ticks
  // replace each other and only the newest is converted.
  if (FrameClock::time_of(clock_.index()) > now) return;
  follow_source();
  const bool came = take_picture();
  awaiting_frame_ = awaiting_frame_ && !came;
  bool draw = false;
  Crop crop;
  {
    std::lock_guard hold(inbox_.lock);
    // A changed crop redraws the last picture even when no new one came. While a new source is
    // awaited the flag may be dropped, because its first picture is rendered with the current crop
    // anyway.
    draw = came || (inbox_.crop_changed && !awaiting_frame_);
    inbox_.crop_changed = false;
    crop = inbox_.crop;
  }
  if (draw) render(crop);
  // The index is read before take_due moves the clock on. With first = 40 and due = 3, the same
  // picture is written as frames 40, 41 and 42.
  const std::int64_t first = clock_.index();
  const std::int64_t due = clock_.take_due(now);
  // Frames the loop fell behind on repeat the newest picture, so timestamps stay continuous.
  for (std::int64_t i = first; i < first + due; ++i) {
    encoder.write_video(frame_.get(), i);
    frames.fetch_add(1);
  }
}

}  // namespace native::recorder
