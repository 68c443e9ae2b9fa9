#pragma once
// Shadow rasters shared by every window of the process. A shadow's pixels depend only on its
// box size, radii, offset, blur, spread, colour, sub-pixel origin and device scale, so a window
// opened after another draws the same cards' shadows by copying the rasters the first one made.
// Entries go once no window has painted them during its last frames (a closed window's uses
// age with the frames of every window, so the next window still finds them), and the whole
// cache stays under a byte budget, the least recently used going first.
#include <QImage>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

namespace gui::inline window {

class ShadowCache {
 public:
  // Frames of its own after which a window's unused shadow lets go of it.
  static constexpr std::uint64_t kUnusedFrames = 60;
  static constexpr std::size_t kDefaultBudget = 64u << 20;

  // The process's cache (windows paint on the UI thread, but the cache is safe from any).
  static ShadowCache& shared();

  // The raster for key, made by draw when missing; window's use at its frame is recorded.
  QImage find_or_draw(std::string_view key, std::uint32_t window, std::uint64_t frame,
                      const std::function<QImage()>& draw);
  // After the window's frame: its shadows unused for kUnusedFrames of its frames go.
  void end_frame(std::uint32_t window, std::uint64_t frame);
  // A closed window: its shadows stay for kUnusedFrames frames of any window.
  void forget_window(std::uint32_t window);

  void set_budget(std::size_t bytes);
  std::size_t size() const;
  std::size_t bytes() const;
  // Shadows the window painted during its last frames, and their bytes.
  std::size_t used_by(std::uint32_t window) const;
  std::size_t bytes_used_by(std::uint32_t window) const;
  // Rasters drawn (not found) since the process started.
  std::uint64_t rasters_drawn() const;

 private:
  struct Entry {
    QImage raster;
    std::size_t bytes = 0;
    std::uint64_t last_touch = 0;  // for the budget's least recently used
    // The frame of each window that last painted it; window 0: closed windows, in frames of
    // any window.
    std::vector<std::pair<std::uint32_t, std::uint64_t>> uses;
  };
  bool uses(const Entry& e, std::uint32_t window) const;
  void erase(std::unordered_map<std::string, Entry>::iterator it);
  void fit_budget();

  mutable std::mutex mutex_;
  std::unordered_map<std::string, Entry> entries_;
  std::size_t bytes_ = 0;
  std::size_t budget_ = kDefaultBudget;
  std::uint64_t touches_ = 0;
  std::uint64_t any_frames_ = 0;
  std::uint64_t drawn_ = 0;
};

}  // namespace gui::inline window
