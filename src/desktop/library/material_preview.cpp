/*
 * Looks after the pictures the open viewer holds and tells a check whether loading has finished.
 * hand_back drops an image from the app by its id and counts it; close uses it for a shown picture
 * or PDF page and leaves no viewer open. settled and web_state_text only read, taking video and
 * web states from those previews' own views.
 */
#include "desktop/library/material_preview.hpp"

#include <fmt/format.h>

namespace library {

void MaterialPreview::hand_back(gui::Image& image, gui::App& app) {
  if (!image) return;
  app.drop_image(image->id());
  image.reset();
  ++images_handed_back;
}

void MaterialPreview::close(gui::App& app) {
  // The scaled copy is dropped directly, so images_handed_back does not count it.
  if (viewer_drawn.ready) app.drop_image(viewer_drawn.ready->id());
  viewer_drawn = DrawnPicture{};
  // Empties the viewer before its images go, so a second close finds nothing left to drop.
  if (auto closing = std::exchange(viewer, std::nullopt)) {
    if (auto* image = std::get_if<shown::Image>(&closing->shown)) hand_back(image->image, app);
    if (auto* pdf = std::get_if<shown::Pdf>(&closing->shown)) hand_back(pdf->image, app);
  }
}

std::expected<bool, std::string> MaterialPreview::settled(const gui::App& app) const {
  if (!viewer) return true;
  return std::visit(
      [&](const auto& s) -> std::expected<bool, std::string> {
        using T = std::decay_t<decltype(s)>;
        if constexpr (std::is_same_v<T, shown::Loading>) {
          return false;
        } else if constexpr (std::is_same_v<T, shown::Image>) {
          return true;
        } else if constexpr (std::is_same_v<T, shown::Pdf>) {
          // The image is null while the page is still being made.
          return s.image != nullptr;
        } else if constexpr (std::is_same_v<T, shown::Video>) {
          const auto& preview = s.view.read(app);
          if (!preview.status.error.empty())
            return std::unexpected("video preview: " + preview.status.error);
          return preview.status.ready && preview.frame != nullptr;
        } else if constexpr (std::is_same_v<T, shown::Web>) {
          const auto& preview = s.view.read(app);
          // Unlike a video, a web page with an error stays unsettled instead of failing here;
          // web_state_text gives the error text.
          return preview.status.ready && preview.status.error.empty() &&
                 preview.snapshot != nullptr;
        } else {
          return std::unexpected("library preview failed: " + s.message);
        }
      },
      viewer->shown);
}

std::string MaterialPreview::web_state_text(const gui::App& app) const {
  if (!viewer) return {};
  const auto* page = std::get_if<shown::Web>(&viewer->shown);
  if (!page) return {};
  const library_web::Preview& preview = app.read(page->view);
  return fmt::format("ready={} frames={} image={} error=\"{}\"\"{}\"", preview.status.ready,
                     preview.status.frames, static_cast<bool>(preview.snapshot),
                     preview.status.error, preview.create_error);
}

}  // namespace library
