#pragma once
// The pictures of the application's own windows: our renderer draws every frame into an image,
// so the recorder takes the window's newest frame instead of capturing the screen. Windows are
// known by their native id from their first frame until they close.
#include <QImage>
#include <cstdint>
#include <optional>

namespace native::recorder::frame_tap {

// Starts following the framework's frames (once per process; called by the recorder).
void install();
// A window's new frame, or its end when `image` is null. Frames are kept only of watched windows.
void publish(std::intptr_t window, const QImage* image);
bool exists(std::intptr_t window);
// Keeps the frames of `window` while watched (counted).
void watch(std::intptr_t window, bool on);

struct Picture {
  QImage image;
  std::uint64_t serial = 0;
};
// The newest frame of the window if it is newer than `serial`.
std::optional<Picture> newer(std::intptr_t window, std::uint64_t serial);

}  // namespace native::recorder::frame_tap
