/*
 * Checks and copies rendered pictures, keeps the newest per camera user and for one screen share,
 * and copies them out to a caller's buffer. Cameras and screen draw numbers from one rising
 * sequence, so a reader passes the last number it saw and gets only something newer.
 */
#include "desktop/native/call/pictures.hpp"

#include <cstring>
#include <utility>

namespace native::call {

std::optional<LatestFrame> accepted_picture(const VideoFrame* frame) {
  if (frame == nullptr || frame->pixel_format != VideoFrame::bgra32 || frame->data == nullptr ||
      frame->width < 1 || frame->width > max_picture_side || frame->height < 1 ||
      frame->height > max_picture_side) {
    return std::nullopt;
  }
  // Widened before multiplying. The largest picture, 2048 × 2048 × 4, is 16777216 bytes, so
  // copy_picture() can return its size as an int.
  const std::size_t bytes = std::size_t{frame->width} * frame->height * 4;
  if (frame->length < bytes) return std::nullopt;
  LatestFrame copy;
  copy.pixels.assign(frame->data, frame->data + bytes);
  copy.width = frame->width;
  copy.height = frame->height;
  copy.rotation = frame->rotation;
  return copy;
}

int copy_picture(const LatestFrame& f, std::uint64_t after, unsigned char* buffer,
                 std::uint32_t capacity) {
  if (f.sequence == 0 || f.sequence <= after) return 0;
  if (buffer == nullptr || capacity < f.pixels.size()) return -1;
  std::memcpy(buffer, f.pixels.data(), f.pixels.size());
  return static_cast<int>(f.pixels.size());
}

void Pictures::keep_camera(const std::string& user, bool local, LatestFrame picture) {
  picture.sequence = ++sequence_;
  cameras_[user] = std::move(picture);
  ++(local ? local_count_ : remote_count_);
}

const LatestFrame* Pictures::camera(const std::string& user) const {
  const auto it = cameras_.find(user);
  return it == cameras_.end() ? nullptr : &it->second;
}

void Pictures::show_screen(const std::string& user) {
  screen_user_ = user;
  // The empty frame has sequence 0, so copy_picture() gives nothing until the new sharer's first
  // picture.
  screen_ = LatestFrame{};
}

bool Pictures::hide_screen_of(const std::string& user) {
  if (user != screen_user_) return false;
  hide_screen();
  return true;
}

bool Pictures::keep_screen(std::string_view user, LatestFrame picture) {
  // The empty check matters: with no share, `screen_user_` is empty too and would match.
  if (user.empty() || user != screen_user_) return false;
  picture.sequence = ++sequence_;
  screen_ = std::move(picture);
  return true;
}

}  // namespace native::call
