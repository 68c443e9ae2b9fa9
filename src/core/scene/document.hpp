#pragma once
// The content of one board: objects in drawing order, floating windows, hidden ids, local
// history and the per-object maps kept beside the objects.
#include <cstdint>
#include <optional>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "core/scene/edit.hpp"
#include "core/scene/object.hpp"
#include "core/scene/object_list.hpp"
#include "core/scene/pdf_view.hpp"
#include "core/scene/types.hpp"

namespace scene {

// Where an ink piece cut by the eraser came from.
struct PieceSource {
  Id source;
  double from = 0;
  double to = 0;
  Vec2 offset;
};

// An object that hides ink and text below it: its index in the list and its board rectangle.
struct Occluder {
  std::size_t index = 0;
  Rect rect;
};

struct PdfZoomRequest {
  float x = 0;
  float y = 0;
  float factor = 1;
};

using IdSet = std::unordered_set<Id, IdHash>;

class SceneDocument {
 public:
  ObjectList objects;
  std::vector<SceneWindow> windows;
  std::vector<Id> hidden;
  std::vector<SceneEdit> undo_list;  // newest last
  std::vector<SceneEdit> redo_list;  // newest last
  std::unordered_map<Id, PdfView, IdHash> pdf_views;
  std::unordered_map<Id, std::uint64_t, IdHash> web_pages;
  std::unordered_map<Id, PieceSource, IdHash> piece_sources;
  std::uint64_t revision = 0;

  // Queries (document.cpp).
  const SceneObject* get(const Id& id) const { return objects.find(id); }
  bool is_hidden(const Id& id) const;
  std::optional<Rect> frame(const SceneObject& object) const;
  std::optional<Rect> parent_area(const Id& parent, std::optional<std::uint64_t> page) const;
  std::optional<Rect> attachment_clip(const std::optional<Attachment>& attachment) const;
  std::optional<Id> object_at(Vec2 point, bool include_annotations) const;
  IdSet background_images() const;
  IdSet referenced_resources() const;
  std::vector<PdfPageRect> pdf_pages_on_board(const SceneObject& object) const;

  // Reading and paging of PDF objects; neither records history.
  void set_pdf_page(const Id& id, std::uint64_t page);
  bool scroll_pdf(const Id& id, Vec2 delta, std::optional<PdfZoomRequest> zoom);
  // Writes a shared reading position into the object's view; false when it is not applied.
  bool apply_pdf_anchor(const Id& id, std::uint64_t page, Vec2 point, Vec2 viewport, float zoom);

  void restore_order();
  // Whether the list is in drawing layers already (restore_order() would move nothing).
  bool laid_out() const;

  // Selection geometry (selection.cpp).
  std::vector<Occluder> occluders() const;
  std::vector<Id> ids_in_rect(const Rect& rect) const;

  // Edits with history (history.cpp).
  Id add_object(const SceneObject& object);
  Id insert_object(Content content, std::string title, Rect frame,
                   std::optional<Attachment> attachment);
  void remove_object(const Id& id);
  void remove_objects(const std::vector<Id>& ids);
  void raise_object(const Id& id);
  void replace_object(const SceneObject& edited);
  void scale_object(const Id& id, float factor);
  void undo();
  void redo();
  void retain_history(const IdSet& ids);
  // Appends an entry made elsewhere (a gesture commit): redo emptied, revision + 1.
  void record(SceneEdit entry);

 private:
  void step_history(bool backwards);
  // What a removal keeps to be undone exactly (edit::Remove).
  void keep_order(edit::Remove& removal) const;
};

}  // namespace scene
