#pragma once
// The board's handle on one native video player: opening, the status record and the newest
// frame. A `NativePlayer` closes its player when it goes.
#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

struct VideoPlayer;

namespace scene::video {

inline constexpr std::string_view kBadPath = "无效文件路径";
inline constexpr std::string_view kMissingFile = "找不到视频文件，请重新插入";
inline constexpr std::string_view kBadStatus = "播放器状态无效";
inline constexpr std::size_t kFrameBufferBytes = 6'553'600;  // 1280 × 1280 × 4

enum class VideoCommand : int { Pause = 0, Play = 1, Seek = 2, Mute = 3, Volume = 4 };

struct VideoStatus {
  bool ready = false;
  bool playing = false;
  bool muted = false;
  double volume = 0;
  bool seeking = false;
  double position = 0;
  double duration = 0;
  std::uint32_t width = 0, height = 0;
  std::string error;
  friend bool operator==(const VideoStatus&, const VideoStatus&) = default;
};

class NativePlayer {
 public:
  explicit NativePlayer(::VideoPlayer* handle) : handle_(handle) {}
  ~NativePlayer();
  NativePlayer(NativePlayer&& other) noexcept;
  NativePlayer& operator=(NativePlayer&& other) noexcept;
  NativePlayer(const NativePlayer&) = delete;
  NativePlayer& operator=(const NativePlayer&) = delete;
  ::VideoPlayer* handle() const { return handle_; }
  void command(VideoCommand c, double value) const;

 private:
  ::VideoPlayer* handle_ = nullptr;
};

// Opens the file; the player seeks to `start` once ready when `start` is above 0.
std::expected<NativePlayer, std::string> open_player(std::string_view path, double start);

// The status from its JSON text (what `read_status` reads from the player).
VideoStatus status_from_text(std::string_view text);
VideoStatus read_status(const NativePlayer& player);

struct Frame {
  std::uint32_t width = 0, height = 0;
  std::vector<std::uint8_t> pixels;  // BGRA, width × height × 4
};
// The newest frame when the player has one that fits; `buffer` grows to kFrameBufferBytes.
std::optional<Frame> read_frame(const NativePlayer& player, std::vector<std::uint8_t>& buffer);

}  // namespace scene::video
