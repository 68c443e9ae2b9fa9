#pragma once
// The newest decoded pictures a call keeps for the desktop to copy: one camera picture per
// user shown (the own preview under the own id) and the one remote screen share, numbered in
// one sequence. Not locked itself: the host keeps it under its lock.
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "desktop/native/call/sdk.hpp"

namespace native::call {

struct LatestFrame {
  std::vector<std::uint8_t> pixels;  // width × height × 4, BGRA
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  std::int32_t rotation = 0;
  std::uint64_t sequence = 0;  // 0: no picture
};

inline constexpr std::uint32_t max_picture_side = 2048;

// A copy of a rendered picture the host accepts: BGRA, 1 to max_picture_side a side, its bytes
// all there; none otherwise.
std::optional<LatestFrame> accepted_picture(const VideoFrame* frame);

// Copies `f` into `buffer` when it is newer than `after`: its size, 0 when there is nothing
// newer, -1 when it does not fit.
int copy_picture(const LatestFrame& f, std::uint64_t after, unsigned char* buffer,
                 std::uint32_t capacity);

class Pictures {
 public:
  void keep_camera(const std::string& user, bool local, LatestFrame picture);
  const LatestFrame* camera(const std::string& user) const;
  const std::map<std::string, LatestFrame>& cameras() const { return cameras_; }
  void drop_camera(const std::string& user) { cameras_.erase(user); }
  void clear_cameras() { cameras_.clear(); }

  // The sharer whose screen is kept; its pictures only are taken.
  const std::string& screen_user() const { return screen_user_; }
  void show_screen(const std::string& user);
  // Forgets the share when `user` is its sharer; whether it was.
  bool hide_screen_of(const std::string& user);
  void hide_screen() { show_screen({}); }
  bool keep_screen(std::string_view user, LatestFrame picture);
  const LatestFrame& screen() const { return screen_; }

  // Camera pictures taken since the counts were reset.
  std::uint64_t local_count() const { return local_count_; }
  std::uint64_t remote_count() const { return remote_count_; }
  void reset_counts() { local_count_ = remote_count_ = 0; }

 private:
  std::map<std::string, LatestFrame> cameras_;
  std::string screen_user_;
  LatestFrame screen_;
  std::uint64_t sequence_ = 0;
  std::uint64_t local_count_ = 0;
  std::uint64_t remote_count_ = 0;
};

}  // namespace native::call
