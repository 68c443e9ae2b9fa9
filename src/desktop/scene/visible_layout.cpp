/*
 * Decides whether a kept layout still holds and derives the lists painting needs from it.
 * Source::of takes a snapshot to compare with the kept one; index needs visible and leading filled
 * first and rebuilds the rest from them.
 */
#include "desktop/scene/visible_layout.hpp"

#include <bit>

namespace scene {

namespace {

// Compared as bits, a NaN equals itself and does not force a rebuild on each frame.
std::uint32_t bits(float f) {
  return std::bit_cast<std::uint32_t>(f);
}

}  // namespace

VisibleLayout::Source VisibleLayout::Source::of(const SceneDocument& doc, Vec2 pan, float zoom,
                                                gui::Bounds bounds) {
  Source s;
  s.cursor = doc.objects.cursor();
  s.version = doc.objects.version();
  s.hidden = doc.hidden;
  s.readings.reserve(doc.pdf_views.size());
  for (const auto& [id, view] : doc.pdf_views) {
    s.readings.emplace(
        id, Reading{view.layout().get(), view.page, bits(view.point.x), bits(view.point.y),
                    bits(view.viewport.x), bits(view.viewport.y), bits(view.zoom)});
  }
  s.web_pages = doc.web_pages;
  s.pan_x = bits(pan.x);
  s.pan_y = bits(pan.y);
  s.zoom = bits(zoom);
  s.left = bits(bounds.origin.x);
  s.top = bits(bounds.origin.y);
  s.width = bits(bounds.size.width);
  s.height = bits(bounds.size.height);
  return s;
}

void VisibleLayout::index() {
  groups.clear();
  painted.clear();
  pdfs.clear();
  for (std::size_t i = 0; i < visible.size(); ++i) {
    const SceneObject& o = *visible[i].object;
    if (o.as<InkContent>()) groups[ink_group_of(o)].push_back(i);
    if (o.as<PdfContent>()) pdfs.push_back(i);
  }
  free_slot = visible.size();
  // Walking backwards leaves the lowest matching index; with no match the slot stays past the end.
  for (std::size_t i = visible.size(); i-- > 0;) {
    const SceneObject& o = *visible[i].object;
    if (!o.is_annotation() && !leading.contains(o.id)) free_slot = i;
  }
  for (std::size_t i = 0; i < visible.size(); ++i) {
    const SceneObject& o = *visible[i].object;
    // Needs the finished groups: for one group's ink at 1 and 4, only 4 is listed.
    if (!o.as<InkContent>() || groups.at(ink_group_of(o)).back() == i) painted.push_back(i);
  }
}

}  // namespace scene
