/*
 * Drops page snapshots and video images from the app before clearing the maps, which hold the ids
 * needed.
 */
#include "desktop/scene/embedded/embedded.hpp"

namespace scene::embedded {

void Media::release_images(gui::App& app) {
  for (auto& [id, host] : page_hosts) {
    if (host.snapshot) app.drop_image(host.snapshot->id());
  }
  for (auto& [id, entry] : videos) {
    if (entry.image) app.drop_image(entry.image->id());
  }
  page_hosts.clear();
  videos.clear();
}

}  // namespace scene::embedded
