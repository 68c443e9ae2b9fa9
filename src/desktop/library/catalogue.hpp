#pragma once
// The course's materials as the grid shows them: the list as loaded, the kind filter and the
// search over it, the selection, the card whose menu is open, the cards' pictures and the
// grid's focus and scroll.
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "desktop/gui/app/app.hpp"
#include "desktop/gui/elements/lists.hpp"
#include "desktop/gui/input/focus.hpp"
#include "desktop/gui/window/image.hpp"
#include "desktop/library/operations.hpp"
#include "desktop/workspace/input/text_input.hpp"

namespace library {

using workspace::input::TextInput;

struct Catalogue {
  std::optional<CourseLibrary> library;
  std::optional<std::string> kind_filter;
  std::optional<std::string> selected;
  std::optional<std::string> card_menu;
  // By asset version id; a null image means the version was tried and has none.
  std::unordered_map<std::string, gui::Image> thumbnails;
  bool thumbnails_loading = false;
  gui::FocusHandle grid_focus;
  gui::ListScrollHandle grid_scroll;
  gui::Entity<TextInput> search;
  gui::Subscription search_observation;

  void set_library(CourseLibrary loaded);
  // The materials the filter and the search let through, newest first, as positions in
  // `library->assets`, which the grid reads without copying.
  std::vector<std::size_t> visible_indices(const gui::App& app) const;
  std::vector<Asset> visible_assets(const gui::App& app) const;
  // The visible material `step` places from `id`, none past either end or when `id` is hidden.
  std::optional<Asset> neighbour_asset(const std::optional<std::string>& id, int step,
                                       const gui::App& app) const;
  const Asset* find_asset(std::string_view id) const;
  // The materials whose current version has not been asked for a picture yet.
  std::vector<Asset> missing_thumbnails() const;
  // Takes the picture of a version, giving an earlier one back to the image cache.
  void store_thumbnail(const std::string& version, gui::Image image, gui::App& app);
  void drop_thumbnails(gui::App& app);

 private:
  // The names lowered once per load, for the search run at every render.
  std::vector<std::string> lowered_names_;
};

}  // namespace library
