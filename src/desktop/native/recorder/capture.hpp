#pragma once
// The picture side of a recording, on its capture thread: follows the share source, takes the
// newest picture (the window's own frame or a shared I420 picture), renders it into the output
// frame with the crop and the fit, and writes the frames due at 15 frames per second, repeating
// the newest picture over any gap.
#include <QImage>
#include <array>
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <vector>

#include "desktop/native/call/hand_over.hpp"
#include "desktop/native/media_file/av.hpp"
#include "desktop/native/recorder/geometry.hpp"

namespace native::recorder {

class Encoder;

// What the entries and the share hand to the capture thread; guarded by `lock`.
struct CaptureInbox {
  std::mutex lock;
  std::condition_variable wake;
  Crop crop;
  bool crop_changed = false;
  std::vector<std::uint8_t> shared_frame;  // I420, shared_width x shared_height
  std::uint32_t shared_width = 0, shared_height = 0;
};

// Limited-range BT.601 I420 to opaque BGRA, by the integer rule; null for a short buffer.
QImage i420_to_bgra(const std::uint8_t* data, std::size_t size, std::uint32_t width,
                    std::uint32_t height);

class Capture {
 public:
  Capture(std::intptr_t window, CaptureInbox& inbox);
  ~Capture();
  Capture(const Capture&) = delete;
  Capture& operator=(const Capture&) = delete;

  // Makes the output frame (black) once the size is known.
  void set_output(int width, int height);
  // One try at a first picture: true when one came (and was rendered).
  bool try_first_picture();
  // Writes every frame due at `now` (100-ns units since the start) to `encoder`; `frames`
  // counts them. Failures throw.
  void write_due(std::int64_t now, Encoder& encoder, std::atomic<std::int64_t>& frames);
  // The end time of the last frame written.
  std::int64_t end_time() const { return clock_.end_time(); }
  const AVFrame* output() const { return frame_.get(); }

 private:
  void follow_source();
  bool take_picture();
  void render(const Crop& crop);

  std::intptr_t window_;
  CaptureInbox& inbox_;
  call::ShareSource current_;
  bool awaiting_frame_ = true;
  std::uint64_t seen_serial_ = 0;
  QImage picture_;
  media_file::Frame frame_;
  SwsContext* scaler_ = nullptr;
  std::array<int, 4> scaler_key_{};
  PixelRect last_dest_{};
  FrameClock clock_;
};

}  // namespace native::recorder
