/*
 * Narrows the loaded assets to those the kind filter and the search let through, sorts them, and
 * answers neighbour steps on that result. Loading a list also rebuilds a parallel list of lowered
 * names, which the search reads by position. Thumbnails are keyed by version rather than by asset,
 * so they survive a reload of the list, and replacing or clearing them also tells the app to drop
 * the image.
 */
#include "desktop/library/catalogue.hpp"

#include <algorithm>

#include "desktop/library/presentation.hpp"

namespace library {

void Catalogue::set_library(CourseLibrary loaded) {
  lowered_names_.clear();
  // Must run before `loaded` is moved from; entry i here belongs to asset i.
  for (const auto& asset : loaded.assets) lowered_names_.push_back(lower_text(asset.name));
  library = std::move(loaded);
}

std::vector<std::size_t> Catalogue::visible_indices(const gui::App& app) const {
  std::vector<std::size_t> out;
  if (!library) return out;
  const std::string query = lower_text(app.read(search).text());
  const auto& assets = library->assets;
  // `library` can be assigned directly, so a list of another length than the lowered names is
  // lowered on the spot.
  const bool lowered = lowered_names_.size() == assets.size();
  for (std::size_t i = 0; i < assets.size(); ++i) {
    const Asset& asset = assets[i];
    if (kind_filter && filter_kind(asset.kind) != *kind_filter) continue;
    if (!query.empty()) {
      const std::string name = lowered ? lowered_names_[i] : lower_text(asset.name);
      if (name.find(query) == std::string::npos) continue;
    }
    out.push_back(i);
  }
  std::ranges::stable_sort(out, [&](std::size_t a, std::size_t b) {
    const Asset& x = assets[a];
    const Asset& y = assets[b];
    // Equal times fall back to the name, and equal names keep their loaded order.
    if (x.created_at != y.created_at) return x.created_at > y.created_at;
    return x.name < y.name;
  });
  return out;
}

std::vector<Asset> Catalogue::visible_assets(const gui::App& app) const {
  std::vector<Asset> out;
  for (std::size_t i : visible_indices(app)) out.push_back(library->assets[i]);
  return out;
}

std::optional<Asset> Catalogue::neighbour_asset(const std::optional<std::string>& id, int step,
                                                const gui::App& app) const {
  if (!id) return std::nullopt;
  const auto visible = visible_assets(app);
  auto at = std::ranges::find(visible, *id, &Asset::id);
  if (at == visible.end()) return std::nullopt;
  // Signed, so that step -1 from position 0 gives -1 and fails the range check instead of
  // wrapping.
  const auto p = (at - visible.begin()) + step;
  if (p < 0 || p >= static_cast<std::ptrdiff_t>(visible.size())) return std::nullopt;
  return visible[static_cast<std::size_t>(p)];
}

// The pointer leads into `library->assets` and is valid only until the list is replaced.
const Asset* Catalogue::find_asset(std::string_view id) const {
  if (!library) return nullptr;
  auto at = std::ranges::find(library->assets, id, &Asset::id);
  return at == library->assets.end() ? nullptr : &*at;
}

std::vector<Asset> Catalogue::missing_thumbnails() const {
  std::vector<Asset> missing;
  if (!library) return missing;
  // Tests for an entry, not for an image: a version stored with a null image is not asked for
  // again.
  for (const auto& asset : library->assets)
    if (asset.current_version_id && !thumbnails.contains(*asset.current_version_id))
      missing.push_back(asset);
  return missing;
}

void Catalogue::store_thumbnail(const std::string& version, gui::Image image, gui::App& app) {
  auto& slot = thumbnails[version];
  if (slot) app.drop_image(slot->id());
  slot = std::move(image);
}

void Catalogue::drop_thumbnails(gui::App& app) {
  for (auto& [version, image] : thumbnails)
    if (image) app.drop_image(image->id());
  thumbnails.clear();
}

}  // namespace library
