/*
 * Owns one native player handle and turns what it reports into plain values. open_player checks
 * the path and hands the handle to a NativePlayer; moves pass it on, so a single owner closes it.
 * Status comes as JSON text through read_status into status_from_text, pixels through read_frame
 * into a buffer the caller reuses. A moved-from player holds null: commands to it do nothing and
 * reads come back empty.
 */
#include "desktop/scene/video/player.hpp"

#include <cmath>
#include <filesystem>
#include <system_error>
#include <utility>

#include <nlohmann/json.hpp>

#include "desktop/native/wexa.h"

namespace scene::video {

NativePlayer::~NativePlayer() {
  if (handle_) wexa_video_close(handle_);
}

NativePlayer::NativePlayer(NativePlayer&& other) noexcept
    : handle_(std::exchange(other.handle_, nullptr)) {}

NativePlayer& NativePlayer::operator=(NativePlayer&& other) noexcept {
  if (this != &other) {
    // The handle held so far is closed before it is overwritten, or it would leak. Without the
    // self test, a self-move would close the player it means to keep.
    if (handle_) wexa_video_close(handle_);
    handle_ = std::exchange(other.handle_, nullptr);
  }
  return *this;
}

void NativePlayer::command(VideoCommand c, double value) const {
  if (handle_) wexa_video_command(handle_, static_cast<int>(c), value);
}

std::expected<NativePlayer, std::string> open_player(std::string_view path, double start) {
  // The native call takes a C string, which ends at the first NUL, so a path with one inside could
  // open another file than the one named.
  if (path.find('\0') != std::string_view::npos) return std::unexpected(std::string(kBadPath));
  const std::string file(path);
  std::error_code ec;
  // With the error_code overload a failed lookup reads as false instead of throwing.
  if (!std::filesystem::is_regular_file(file, ec)) {
    return std::unexpected(std::string(kMissingFile));
  }
  ::VideoPlayer* handle =
      wexa_video_open(file.c_str(), std::isfinite(start) && start > 0 ? start : 0);
  if (!handle) return std::unexpected(std::string(kMissingFile));
  return NativePlayer(handle);
}

VideoStatus status_from_text(std::string_view text) {
  // A key that is absent keeps its default, but one present key of the wrong type discards the
  // whole record for this one.
  VideoStatus bad;
  bad.error = kBadStatus;
  const nlohmann::json j = nlohmann::json::parse(text, nullptr, false);
  if (j.is_discarded() || !j.is_object()) return bad;
  VideoStatus s;
  bool ok = true;
  auto flag = [&](const char* key, bool& out) {
    auto it = j.find(key);
    if (it == j.end()) return;
    if (!it->is_boolean()) {
      ok = false;
      return;
    }
    out = it->get<bool>();
  };
  auto number = [&](const char* key, double& out) {
    auto it = j.find(key);
    if (it == j.end() || it->is_null()) return;  // a non-finite value is written as null
    if (!it->is_number()) {
      ok = false;
      return;
    }
    const double v = it->get<double>();
    out = std::isfinite(v) ? v : 0;
  };
  auto size = [&](const char* key, std::uint32_t& out) {
    auto it = j.find(key);
    if (it == j.end()) return;
    // Negative and fractional numbers are not unsigned and fail here. The range is tested before
    // the cast, where 4294967296 would wrap to 0.
    if (!it->is_number_unsigned() || it->get<std::uint64_t>() > 0xFFFFFFFFu) {
      ok = false;
      return;
    }
    out = static_cast<std::uint32_t>(it->get<std::uint64_t>());
  };
  flag("ready", s.ready);
  flag("playing", s.playing);
  flag("muted", s.muted);
  number("volume", s.volume);
  flag("seeking", s.seeking);
  number("position", s.position);
  number("duration", s.duration);
  size("width", s.width);
  size("height", s.height);
  if (auto it = j.find("error"); it != j.end()) {
    if (it->is_string()) {
      s.error = it->get<std::string>();
    } else {
      ok = false;
    }
  }
  return ok ? s : bad;
}

VideoStatus read_status(const NativePlayer& player) {
  if (!player.handle()) return {};
  const char* text = wexa_video_status(player.handle());
  // A null text becomes an empty one, which does not parse and so yields kBadStatus.
  return status_from_text(text ? std::string_view(text) : std::string_view());
}

std::optional<Frame> read_frame(const NativePlayer& player, std::vector<std::uint8_t>& buffer) {
  if (!player.handle()) return std::nullopt;
  if (buffer.size() < kFrameBufferBytes) buffer.resize(kFrameBufferBytes);
  std::uint32_t w = 0;
  std::uint32_t h = 0;
  const std::uint32_t n = wexa_video_read_frame(player.handle(), buffer.data(),
                                                static_cast<std::uint32_t>(buffer.size()), &w, &h);
  // The product is taken in 64 bits: 65536 × 65536 × 4 would wrap to 0 in 32. A 1280 × 720 frame
  // must report 3686400 bytes.
  if (n == 0 || std::uint64_t{w} * h * 4 != n) return std::nullopt;
  // The pixels are copied out because the next read overwrites the buffer.
  return Frame{w, h, std::vector<std::uint8_t>(buffer.begin(), buffer.begin() + n)};
}

}  // namespace scene::video
