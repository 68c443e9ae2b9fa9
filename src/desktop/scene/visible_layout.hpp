#pragma once
// What the frame step works out from the document and the view before it paints: the objects
// in view and where each ink group is drawn. Kept across frames while the objects, the hidden
// ids, the reading views and the view are those it was made from, so that a settled board's
// frame does not walk every stroke again.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <unordered_map>
#include <vector>

#include "core/scene/document.hpp"
#include "core/scene/page_index.hpp"
#include "desktop/gui/gui.hpp"

namespace scene {

// An object of the document as drawn this frame, borrowed from the document for the frame, with
// its board rectangle.
struct VisibleObject {
  const SceneObject* object = nullptr;
  Rect bounds;
};

struct VisibleLayout {
  // Everything the list below was read from. Floats compare by their bits: the same inputs give
  // the same list.
  struct Source {
    ListCursor cursor;
    std::uint64_t version = 0;
    std::vector<Id> hidden;
    struct Reading {
      const void* layout = nullptr;
      std::uint64_t page = 0;
      std::uint32_t point_x = 0, point_y = 0, viewport_x = 0, viewport_y = 0, zoom = 0;
      friend bool operator==(const Reading&, const Reading&) = default;
    };
    std::unordered_map<Id, Reading, IdHash> readings;
    std::unordered_map<Id, std::uint64_t, IdHash> web_pages;
    std::uint32_t pan_x = 0, pan_y = 0, zoom = 0;
    std::uint32_t left = 0, top = 0, width = 0, height = 0;
    friend bool operator==(const Source&, const Source&) = default;

    static Source of(const SceneDocument& doc, Vec2 pan, float zoom, gui::Bounds bounds);
  };

  std::optional<Source> source;
  std::vector<VisibleObject> visible;
  // Each ink group's visible ink objects in drawing order; the last is where it is drawn.
  std::unordered_map<InkGroup, std::vector<std::size_t>, InkGroupHash> groups;
  // The indices whose paint draws something: all but ink drawn with its group at another index.
  std::vector<std::size_t> painted;
  std::vector<std::size_t> pdfs;
  // The pictures under all else, and where a thing in progress without a parent goes: at the
  // first object that is neither one of them nor an annotation.
  IdSet leading;
  std::size_t free_slot = 0;

  // Fills the groups and lists from `visible` and `leading`.
  void index();
};

}  // namespace scene
