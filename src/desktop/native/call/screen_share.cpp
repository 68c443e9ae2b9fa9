/*
 * Builds the JSON list a user picks a share from and resolves a position in it back to the
 * engine's source. list() keeps the engine's answer and an index table that at() and thumbnail()
 * read, so a position holds only until the next list(). Announcing the share target is separate
 * state.
 */
#include "desktop/native/call/screen_share.hpp"

#include <cstring>
#include <utility>

#include <nlohmann/json.hpp>

#include "desktop/native/call/host.hpp"

namespace native::call {

const char* ShareSources::list(CallSdk* cloud, bool synthetic, std::int64_t own_pid) {
  sources_.clear();
  // Stays false for the synthetic screen or a null engine, so at() then returns nullptr even
  // though the JSON may show an entry.
  listed_ = false;
  positions_.clear();
  nlohmann::json list = nlohmann::json::array();
  if (synthetic) {
    list.push_back({{"kind", "screen"}, {"name", synthetic_source_name}});
  } else if (cloud != nullptr) {
    sources_ = cloud->screen_sources(thumbnail_width, thumbnail_height);
    listed_ = true;
    for (std::size_t i = 0; i < sources_.size(); ++i) {
      const ScreenSource& s = sources_[i];
      const bool screen = s.type == ScreenSource::screen_type;
      const bool other_window =
          s.type == ScreenSource::window_type && !s.minimized && s.owner_pid != own_pid;
      if (!screen && !other_window) continue;
      // Skipped sources leave gaps: with sources 0 and 2 listed, position 1 maps to index 2.
      positions_.push_back(i);
      list.push_back({{"kind", screen ? "screen" : "window"}, {"name", s.name}});
    }
  }
  const nlohmann::json text{{"permission", true}, {"sources", std::move(list)}};
  // Names that are not valid UTF-8 get replacement characters; the default handler would throw.
  text_ = text.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
  return text_.c_str();
}

const ScreenSource* ShareSources::at(std::uint32_t position) const {
  if (!listed_ || position >= positions_.size()) return nullptr;
  return &sources_[positions_[position]];
}

int ShareSources::thumbnail(std::uint32_t position, unsigned char* buffer, std::uint32_t capacity,
                            int* width, int* height) const {
  const ScreenSource* s = at(position);
  if (s == nullptr || buffer == nullptr) return 0;
  // The 64-bit first factor keeps the product from wrapping; 384 × 216 gives 331776 bytes.
  const std::uint64_t len = std::uint64_t{s->thumbnail_width} * s->thumbnail_height * 4;
  if (len == 0 || s->thumbnail.size() < len || capacity < len || len > 0x7fffffff) return 0;
  std::memcpy(buffer, s->thumbnail.data(), len);
  for (std::uint64_t i = 3; i < len; i += 4) buffer[i] = 255;
  if (width != nullptr) *width = static_cast<int>(s->thumbnail_width);
  if (height != nullptr) *height = static_cast<int>(s->thumbnail_height);
  return static_cast<int>(len);
}

void ShareAnnouncement::announce(Host* host, bool sharing) {
  const ShareSource current = sharing ? chosen_ : ShareSource{};
  if (current == announced_) return;
  announced_ = current;
  publish_share_target(host, current);
}

}  // namespace native::call
