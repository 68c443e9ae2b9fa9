/*
 * Generates test pictures and sound from running counters and sends them to the engine when due.
 * The generators depend only on their index, so the same number gives the same picture or chunk.
 * send_due() compares the given time with the last send times and advances the counters; the pump
 * thread merely repeats whatever step it was handed.
 */
#include "desktop/native/call/synthetic_media.hpp"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <utility>

#include "desktop/native/call/hand_over.hpp"

namespace native::call {

std::vector<std::uint8_t> synthetic_camera_picture(std::uint64_t n) {
  constexpr int width = 640;
  constexpr int height = 360;
  // I420 is a full-size brightness plane followed by two quarter-size colour planes: 640 × 360 × 3
  // / 2 = 345600 bytes. Filling with 128 leaves the colour planes neutral, so the picture is grey.
  std::vector<std::uint8_t> picture(width * height * 3 / 2, 128);
  const auto p = static_cast<int>(n % width);
  std::uint8_t row[width];
  for (int x = 0; x < width; ++x) {
    row[x] = std::abs(x - p) < 22 ? 220 : ((x / 80) % 2 == 0 ? 64 : 104);
  }
  for (int y = 0; y < height; ++y) std::copy(row, row + width, picture.begin() + y * width);
  // The bottom 16 rows number the picture (20 bits, highest first, 32 pixels each): a receiver
  // can tell a whole picture from one decoded against the wrong reference.
  for (int bit = 0; bit < synthetic_number_bits; ++bit) {
    // Block 0 carries bit 19 and block 19 carries bit 0; n = 5 lights blocks 17 and 19. Twenty
    // blocks of 32 pixels fill the 640-pixel row exactly.
    const bool set = ((n >> (synthetic_number_bits - 1 - bit)) & 1U) != 0;
    for (int y = height - 16; y < height; ++y) {
      std::fill_n(picture.begin() + y * width + bit * 32, 32, set ? 220 : 64);
    }
  }
  return picture;
}

std::vector<std::uint8_t> synthetic_screen_picture(std::uint64_t n) {
  constexpr int width = 1280;
  constexpr int height = 720;
  std::vector<std::uint8_t> picture(width * height * 3 / 2, 128);
  const auto p = static_cast<int>((8 * n) % width);
  std::uint8_t row[width];
  for (int x = 0; x < width; ++x) {
    row[x] = std::abs(x - p) < 44 ? 220 : ((x / 160) % 2 == 0 ? 64 : 104);
  }
  for (int y = 0; y < height; ++y) std::copy(row, row + width, picture.begin() + y * width);
  return picture;
}

std::vector<std::int16_t> synthetic_sound_chunk(std::uint64_t c) {
  std::vector<std::int16_t> chunk(320);
  for (std::uint64_t k = 0; k < 320; ++k) {
    // Time runs on across chunks, so each one continues the wave where the previous ended, without
    // a jump at the edge.
    const double t = static_cast<double>(320 * c + k) / 16000.0;
    const double phi = 1130.9733552923256 * t - 57.142857142857146 * std::cos(4.39822971502571 * t);
    const double v = std::sin(phi) + 0.5 * std::sin(2 * phi) + 0.3 * std::sin(3 * phi);
    const double a = (0.5 - 0.5 * std::cos(18.84955592153876 * t)) * 1500;
    // The three sines sum to at most 1.8 in size, so dividing by it keeps samples within ±1500.
    chunk[k] = static_cast<std::int16_t>(std::trunc(v * a / 1.8));
  }
  return chunk;
}

namespace {

// One I420 picture out on `stream`, stamped with the call's own clock.
void send_picture(CallSdk& cloud, Stream stream, const std::vector<std::uint8_t>& picture,
                  std::uint32_t width, std::uint32_t height) {
  VideoFrame frame;
  frame.pixel_format = VideoFrame::i420;
  frame.data = picture.data();
  frame.length = picture.size();
  frame.width = width;
  frame.height = height;
  frame.timestamp_ms = cloud.generate_custom_timestamp();
  cloud.send_custom_video_frame(stream, frame);
}

}  // namespace

void SyntheticMedia::send_due(CallSdk& cloud, const Wanted& wanted, std::int64_t t) {
  if (wanted.camera.load() && t - camera_at_ >= 66) {
    camera_at_ = t;
    send_picture(cloud, Stream::main, synthetic_camera_picture(camera_count_++), 640, 360);
  }
  if (wanted.screen && t - screen_at_ >= 200) {
    screen_at_ = t;
    const auto picture = synthetic_screen_picture(screen_count_++);
    send_picture(cloud, Stream::sub, picture, 1280, 720);
    // A recording shows this share as the class sees it, from the very pictures sent.
    feed_recording_shared_screen(picture.data(), 1280, 720);
  }
  // Must come before the loop, as it drops a long backlog: with the clock at 1000 and t at 1300,
  // it moves to 1280 and one chunk goes out. A gap of exactly 200 is still caught up with ten
  // chunks.
  if (t - sound_clock_ > 200) sound_clock_ = t - 20;
  while (wanted.sound.load() && t - sound_clock_ >= 20) {
    const auto chunk = synthetic_sound_chunk(sound_count_++);
    const AudioFrame frame{AudioFrame::pcm16, chunk.data(), chunk.size() * 2, 16000, 1};
    cloud.send_custom_audio_frame(frame, cloud.generate_custom_timestamp());
    sound_clock_ += 20;
  }
}

void SyntheticMedia::start_pump(std::function<void()> step) {
  if (pump_.joinable()) return;
  // Set before the thread exists, or its loop could read false and end at once.
  pumping_ = true;
  pump_ = std::thread([this, step = std::move(step)] {
    while (pumping_.load()) {
      step();
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
  });
}

void SyntheticMedia::stop_pump() {
  pumping_ = false;
  // Waits for a running step and its sleep to finish, so step itself must not call this, nor may
  // the caller hold a lock that step needs.
  if (pump_.joinable()) pump_.join();
}

}  // namespace native::call
