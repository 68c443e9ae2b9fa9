/*
 * Builds matching test data for shared ink in two forms: a pending stroke, which is a JSON record
 * plus a board object of the same geometry, and a confirmed head, as a struct or as the JSON that
 * receipts and document lists carry. A number becomes a fixed id, so a test can speak of stroke 3
 * throughout. The default placement, size, width and colour agree between both forms, so the head
 * made for a number describes the stroke made for it.
 */
#pragma once
// Shared ink records made the way the board's capture makes them, for the ink tests.
#include <string>

#include "desktop/cloud_scene/ink/sync.hpp"

namespace cloud_scene::ink::testing {

inline std::string ink_id_text(int n) {
  char text[40];
  // The number is printed in decimal but read back as hexadecimal digits, so ink_id(10) ends in
  // the byte 0x10. The zero padding keeps the ids in number order.
  std::snprintf(text, sizeof text, "00000000-0000-4000-8000-%012d", n);
  return text;
}
inline Uuid ink_id(int n) {
  // Dereferenced unchecked, so n must not be negative: a minus sign would spoil the digits.
  return *Uuid::parse(ink_id_text(n));
}
inline const Uuid kMe = ink_id(9001);
inline const Uuid kPeer = ink_id(9002);

inline Placement at(float x, int z = 0) {
  return Placement{{}, x, 10, 20, 20, z};
}

// Changes a held head through the sync's own write.
template <class Edit>
void edit_head(InkSync& ink, const Uuid& id, Edit&& edit) {
  // A copy is edited and handed back through confirm, so the count of read strokes stays right; at
  // throws for an id that is not confirmed.
  Head head = ink.confirmed().at(id);
  edit(head);
  ink.confirm(id, std::move(head));
}

// The confirmed strokes whose points are held, by a walk: what the kept count must equal.
inline std::size_t confirmed_read_by_walk(const InkSync& ink) {
  std::size_t n = 0;
  for (const auto& [id, head] : ink.confirmed()) n += ink.contents().contains(id) ? 1 : 0;
  return n;
}

// A stroke record of `points` points and its board object.
inline PendingStroke stroke_with(const Uuid& id, std::size_t points, Placement p) {
  Json list = Json::array();
  std::vector<scene::Vec2> board_points;
  for (std::size_t i = 0; i < points; ++i) {
    list.push_back(Json{{"x", static_cast<float>(i)}, {"y", 1.0f}});
    board_points.push_back({static_cast<float>(i), 1.0f});
  }
  PendingStroke s;
  s.record = Json::object();
  s.record["id"] = id.to_string();
  s.record["placement"] = p.serialize();
  s.record["size"] = Json{{"x", 20.0f}, {"y", 20.0f}};
  s.record["width"] = 3.0f;
  s.record["color"] = 0xDF8A72u;
  s.record["points"] = std::move(list);
  s.object.id = id;
  s.object.title = "笔迹";
  s.object.content =
      scene::InkContent{scene::make_points(std::move(board_points)), {20, 20}, 0xDF8A72u, 3.0f};
  s.object.frame = scene::make_rect(p.x, p.y, p.width, p.height);
  return s;
}

// A thick line across the middle of its box, drawn in `points` points.
inline PendingStroke line_stroke(const Uuid& id, Placement p, std::size_t points = 21) {
  PendingStroke s = stroke_with(id, points, p);
  Json list = Json::array();
  std::vector<scene::Vec2> board_points;
  for (std::size_t i = 0; i < points; ++i) {
    // Needs at least two points, as one would divide by zero. With the default 21 points a box 20
    // wide gets a point every 1 unit.
    const float x = p.width * static_cast<float>(i) / static_cast<float>(points - 1);
    list.push_back(Json{{"x", x}, {"y", p.height / 2}});
    board_points.push_back({x, p.height / 2});
  }
  // Size, width and points are replaced in the record and in the object alike; changing one side
  // alone would make them disagree.
  s.record["size"] = Json{{"x", p.width}, {"y", p.height}};
  s.record["width"] = 8.0f;
  s.record["points"] = std::move(list);
  s.object.content = scene::InkContent{
      scene::make_points(std::move(board_points)), {p.width, p.height}, 0xDF8A72u, 8.0f};
  return s;
}

inline PendingStroke stroke(int n, std::size_t points = 2, Placement p = at(0)) {
  return stroke_with(ink_id(n), points, p);
}

inline Head head(int n, std::string revision, Uuid author = kMe, Placement p = at(0)) {
  Head h;
  h.id = ink_id(n);
  h.author_participant_id = author;
  h.placement = p;
  h.size = {{}, 20, 20};
  h.width = 3;
  h.color = 0xDF8A72u;
  h.revision = std::move(revision);
  return h;
}

inline Json head_json(const Head& h) {
  Json out = Json::object();
  out["id"] = h.id.to_string();
  out["authorParticipantId"] = h.author_participant_id.to_string();
  out["placement"] = h.placement.serialize();
  out["size"] = h.size.serialize();
  out["width"] = h.width;
  out["color"] = h.color;
  out["revision"] = h.revision;
  if (h.parent_id) out["parentId"] = h.parent_id->to_string();
  if (h.page_id) out["pageId"] = h.page_id->to_string();
  if (h.source_id) out["sourceId"] = h.source_id->to_string();
  return out;
}

inline Json scene_json(std::string revision, const std::vector<Head>& heads) {
  Json ink = Json::array();
  for (const Head& h : heads) ink.push_back(head_json(h));
  return Json{{"revision", std::move(revision)}, {"ink", std::move(ink)}};
}

}  // namespace cloud_scene::ink::testing
