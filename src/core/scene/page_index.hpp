#pragma once
// The board's objects by page of the board strip, and by the kinds the frame's passes look for,
// kept in step with the document through its object list's change log: a frame reads what lies
// on screen and what changed, never the whole board.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <unordered_map>
#include <vector>

#include "core/scene/document.hpp"

namespace scene {

// The ink drawn together: on one page of one parent, or free on the board (neither).
struct InkGroup {
  std::optional<std::uint64_t> page;
  std::optional<Id> parent;
  friend bool operator==(const InkGroup&, const InkGroup&) = default;
};
struct InkGroupHash {
  std::size_t operator()(const InkGroup& g) const noexcept;
};
InkGroup ink_group_of(const SceneObject& object);

class PageIndex {
 public:
  enum class Kind : std::uint8_t { Picture, Pdf, Video, Web, Count };

  // Brings the index in step with `doc`: the objects its list noted since the last call (and
  // the ink on parents that changed), or all of them for another or much-changed list.
  void update(const SceneDocument& doc);

  // Positions in doc.objects, ascending, of every object whose board rectangle may reach the
  // board rows [top, bottom]: all that do, and some that do not (callers test each).
  std::vector<std::size_t> near_rows(const SceneDocument& doc, float top, float bottom) const;
  const IdSet& of_kind(Kind kind) const { return kinds_[std::size_t(kind)]; }
  // The objects named, in drawing order.
  static std::vector<const SceneObject*> in_order(const SceneDocument& doc, const IdSet& ids);
  // The pictures below the first object that is neither a picture nor ink or text: as
  // SceneDocument::background_images, without walking the annotations before it.
  IdSet background_images(const SceneDocument& doc) const;
  bool has_ink_group(const InkGroup& group) const { return ink_groups_.contains(group); }
  std::size_t ink_group_count() const { return ink_groups_.size(); }
  // Times the whole document was read again, for the index's own checks.
  std::uint64_t rebuilds() const { return rebuilds_; }

 private:
  struct Entry {
    std::int32_t first = 0, last = -1;  // bucket range; empty: on no page now
    bool anywhere = false;              // rows that are not numbers: always a candidate
    std::optional<Kind> kind;
    bool blocker = false;  // neither a picture nor an annotation
    std::optional<Id> parent;
    std::optional<InkGroup> ink;
  };
  void rebuild(const SceneDocument& doc);
  void place(const SceneDocument& doc, const Id& id);
  void forget(const Id& id);
  void unplace(const Id& id, Entry& entry);
  void replace_attached(const SceneDocument& doc, const Id& id);

  std::unordered_map<Id, Entry, IdHash> entries_;
  std::vector<IdSet> buckets_;
  IdSet anywhere_;
  IdSet kinds_[std::size_t(Kind::Count)];
  IdSet blockers_;
  IdSet attached_;
  std::unordered_map<Id, IdSet, IdHash> children_;
  std::unordered_map<InkGroup, std::size_t, InkGroupHash> ink_groups_;
  ListCursor cursor_;
  std::uint64_t parent_state_ = 0;  // hidden ids, PDF views and web pages as last read
  bool built_ = false;
  std::uint64_t rebuilds_ = 0;
};

}  // namespace scene
