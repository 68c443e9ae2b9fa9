#pragma once
// The material viewer's state on the screen: what it shows, the shown picture's copy at its
// drawn size, its focus, and the counters the tests read (images handed back, quick resamples).
#include <cstdint>
#include <expected>
#include <optional>
#include <string>

#include "desktop/gui/app/app.hpp"
#include "desktop/gui/input/focus.hpp"
#include "desktop/library/viewer.hpp"

namespace library {

struct MaterialPreview {
  std::optional<Viewer> viewer;
  DrawnPicture viewer_drawn;
  gui::FocusHandle viewer_focus;
  // Images handed back to the image cache (replaced, stale or closed).
  std::uint64_t images_handed_back = 0;
  // Pictures drawn from a quick resample of their source while their copy was being made.
  std::uint64_t quick_resamples = 0;

  // Gives an image back to the image cache and forgets it.
  void hand_back(gui::Image& image, gui::App& app);
  // Closes the viewer, its images and drawn copy given back.
  void close(gui::App& app);
  // Whether what the viewer shows is in place; a failed preview is the check's failure.
  std::expected<bool, std::string> settled(const gui::App& app) const;
  // The web preview's state for a check that timed out, empty without one.
  std::string web_state_text(const gui::App& app) const;
};

}  // namespace library
