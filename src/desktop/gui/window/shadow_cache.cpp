/*
 * Keeps drawn shadow rasters under string keys, shared by all windows, and draws one only when its
 * key is absent. Each entry records which windows used it and in which of their frames; lookups
 * refresh that record and the end of a frame drops stale uses, then entries with none left. Window
 * id 0 stands for windows that have closed and is aged by a count of all windows' frames.
 * Separately, a byte budget evicts the least recently touched entries. One mutex guards
 * everything, and the private helpers expect their caller to hold it.
 */
#include "desktop/gui/window/shadow_cache.hpp"

#include <algorithm>

namespace gui::inline window {

ShadowCache& ShadowCache::shared() {
  static ShadowCache cache;
  return cache;
}

// The draw callback runs with the mutex held, so a slow one keeps other windows waiting. An
// oversized raster is returned without being stored, and the next request for its key draws it
// again.
QImage ShadowCache::find_or_draw(std::string_view key, std::uint32_t window, std::uint64_t frame,
                                 const std::function<QImage()>& draw) {
  std::lock_guard lock(mutex_);
  auto it = entries_.find(std::string(key));
  if (it == entries_.end()) {
    // Drawn under the lock: two windows asking at once still draw it once.
    QImage raster = draw();
    ++drawn_;
    const auto bytes = static_cast<std::size_t>(raster.sizeInBytes());
    if (bytes > budget_) return raster;  // would push out everything else for nothing
    it = entries_.emplace(std::string(key), Entry{std::move(raster), bytes, 0, {}}).first;
    bytes_ += bytes;
  }
  Entry& e = it->second;
  // Must come before the budget check: a new entry starts at touch 0 and would be the first to go.
  // As the newest, and small enough to fit alone, it survives this call.
  e.last_touch = ++touches_;
  auto use =
      std::find_if(e.uses.begin(), e.uses.end(), [&](const auto& u) { return u.first == window; });
  if (use == e.uses.end())
    e.uses.emplace_back(window, frame);
  else
    use->second = frame;
  QImage out = e.raster;  // shared, not copied: the entry may go before the caller paints it
  fit_budget();
  return out;
}

// Ages only the calling window's uses and those of id 0, since other windows count their own
// frames. A use from frame 10 lasts through frame 10 + kUnusedFrames.
void ShadowCache::end_frame(std::uint32_t window, std::uint64_t frame) {
  std::lock_guard lock(mutex_);
  ++any_frames_;
  for (auto it = entries_.begin(); it != entries_.end();) {
    auto& uses = it->second.uses;
    std::erase_if(uses, [&](const auto& u) {
      return (u.first == window && u.second + kUnusedFrames < frame) ||
             (u.first == 0 && u.second + kUnusedFrames < any_frames_);
    });
    if (uses.empty()) {
      // Steps on before erasing, because erasing from the map invalidates the erased iterator
      // only.
      auto gone = it++;
      erase(gone);
    } else {
      ++it;
    }
  }
}

// Hands the closing window's uses to id 0, stamped with the current shared count, so its shadows
// stay available for a while. Without this they would never age, as the window ends no more
// frames.
void ShadowCache::forget_window(std::uint32_t window) {
  std::lock_guard lock(mutex_);
  for (auto& [key, e] : entries_) {
    const auto n = std::erase_if(e.uses, [&](const auto& u) { return u.first == window; });
    if (n == 0) continue;
    auto closed =
        std::find_if(e.uses.begin(), e.uses.end(), [](const auto& u) { return u.first == 0; });
    if (closed == e.uses.end())
      e.uses.emplace_back(0, any_frames_);
    else
      closed->second = any_frames_;
  }
}

// Lowering the budget evicts at once, not at the next lookup.
void ShadowCache::set_budget(std::size_t bytes) {
  std::lock_guard lock(mutex_);
  budget_ = bytes;
  fit_budget();
}

std::size_t ShadowCache::size() const {
  std::lock_guard lock(mutex_);
  return entries_.size();
}

std::size_t ShadowCache::bytes() const {
  std::lock_guard lock(mutex_);
  return bytes_;
}

bool ShadowCache::uses(const Entry& e, std::uint32_t window) const {
  return std::any_of(e.uses.begin(), e.uses.end(),
                     [&](const auto& u) { return u.first == window; });
}

std::size_t ShadowCache::used_by(std::uint32_t window) const {
  std::lock_guard lock(mutex_);
  return static_cast<std::size_t>(std::count_if(
      entries_.begin(), entries_.end(), [&](const auto& kv) { return uses(kv.second, window); }));
}

// A raster used by two windows counts in full for both, so these sums can exceed the cache's
// total.
std::size_t ShadowCache::bytes_used_by(std::uint32_t window) const {
  std::lock_guard lock(mutex_);
  std::size_t n = 0;
  for (const auto& [key, e] : entries_)
    if (uses(e, window)) n += e.bytes;
  return n;
}

std::uint64_t ShadowCache::rasters_drawn() const {
  std::lock_guard lock(mutex_);
  return drawn_;
}

void ShadowCache::erase(std::unordered_map<std::string, Entry>::iterator it) {
  // Subtracted first, as the entry can't be read after it is erased.
  bytes_ -= it->second.bytes;
  entries_.erase(it);
}

void ShadowCache::fit_budget() {
  // Rare (the budget holds many windows' shadows), so a scan for the oldest is enough.
  while (bytes_ > budget_ && !entries_.empty()) {
    auto oldest = std::min_element(
        entries_.begin(), entries_.end(),
        [](const auto& a, const auto& b) { return a.second.last_touch < b.second.last_touch; });
    // Entries still in use can go too; images already handed out keep their pixels through Qt's
    // implicit sharing.
    erase(oldest);
  }
}

}  // namespace gui::inline window
