/*
 * Builds scene objects from a small number and a frame, so that tests can name an object by that
 * number and compare ids through id_of. The content builders return plain values; attached ties
 * one to a parent, and put or add_object then brings it into a document.
 */
#pragma once
// Small builders of board objects for the scene tests.
#include <vector>

#include "core/scene/model.hpp"

namespace scene::testing {

// The number goes into the last byte, so different numbers give different ids, and equal calls
// give equal ones.
inline Id id_of(std::uint8_t n) {
  Id id;
  id.bytes[15] = n;
  id.bytes[0] = 0x40;
  return id;
}

// The resource id is n + 100, so picture 1 refers to resource 101. The sum wraps at 256, and
// numbers 100 apart would share an id between an object and a resource.
inline SceneObject picture(std::uint8_t n, Rect frame) {
  return SceneObject{std::nullopt, "图片", ImageContent{id_of(static_cast<std::uint8_t>(n + 100))},
                     id_of(n), frame};
}

inline SceneObject web(std::uint8_t n, Rect frame) {
  return SceneObject{std::nullopt, "网页",
                     WebContent{"https://a.example/", PlainAddress{}, id_of(n)}, id_of(n), frame};
}

inline SceneObject video(std::uint8_t n, Rect frame) {
  return SceneObject{std::nullopt, "视频",
                     VideoContent{id_of(static_cast<std::uint8_t>(n + 100)), 0}, id_of(n), frame};
}

inline SceneObject pdf(std::uint8_t n, Rect frame, std::vector<Vec2> pages,
                       std::uint64_t page = 0) {
  return SceneObject{std::nullopt, "讲义",
                     PdfContent{std::make_shared<const std::vector<Vec2>>(std::move(pages)),
                                id_of(static_cast<std::uint8_t>(n + 100)), page},
                     id_of(n), frame};
}

inline SceneObject text(std::uint8_t n, Rect frame, std::string body = "你好", float size = 24) {
  return SceneObject{std::nullopt, "文字",
                     TextContent{std::move(body), size, 0x333333, false, TextFont::Sans}, id_of(n),
                     frame};
}

// An ink stroke drawn at scale 1: frame = extent.
inline SceneObject ink(std::uint8_t n, Rect frame, std::vector<Vec2> points, float width = 3) {
  // Points count from the frame's top-left corner, not from the board's origin.
  return SceneObject{std::nullopt, "笔迹",
                     InkContent{make_points(std::move(points)), frame.size, 0xDF8A72, width},
                     id_of(n), frame};
}

inline SceneObject attached(SceneObject object, const Id& parent, Vec2 base,
                            std::optional<std::uint64_t> page = std::nullopt) {
  // base is the parent's size for which the object's frame was measured; passing the parent's
  // current size gives scale 1. The object was taken by value, so the caller's own copy stays
  // unattached.
  object.attachment = Attachment{page, parent, base};
  return object;
}

inline std::vector<Id> order(const SceneDocument& doc) {
  std::vector<Id> ids;
  for (const auto& o : doc.objects) ids.push_back(o.id);
  return ids;
}

// Adds without history, as the board view does when it applies shared state.
inline void put(SceneDocument& doc, std::vector<SceneObject> objects) {
  // Keeps the given order, even one that add_object would lay out differently, such as a free text
  // after a PDF.
  for (auto& o : objects) doc.objects.push_back(std::move(o));
}

}  // namespace scene::testing
