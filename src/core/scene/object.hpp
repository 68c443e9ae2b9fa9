#pragma once
// One board object and the floating window record.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "core/base/json.hpp"

#include "core/scene/text_font.hpp"
#include "core/scene/types.hpp"

namespace scene {

// Immutable lists shared between an object, its copies in history and the renderer's caches.
using PointList = std::shared_ptr<const std::vector<Vec2>>;
using PageSizes = std::shared_ptr<const std::vector<Vec2>>;  // (width, height) per page

inline PointList make_points(std::vector<Vec2> points) {
  return std::make_shared<const std::vector<Vec2>>(std::move(points));
}

struct TextContent {
  std::string text;
  float size = 0;           // font size in board units
  std::uint32_t color = 0;  // 0xRRGGBB
  bool bold = false;
  TextFont font = TextFont::Sans;
};

struct PdfContent {
  PageSizes page_sizes;    // at least one page
  Id document;             // key of the loaded document
  std::uint64_t page = 0;  // page shown, below the page count
};

struct ImageContent {
  Id resource;
};

struct InkContent {
  PointList points;         // relative to the top-left of the stroke's box
  Vec2 extent;              // width, height of that box
  std::uint32_t color = 0;  // 0xRRGGBB; the top byte is the board view's alpha marker
  float width = 0;          // line width
};

struct VideoContent {
  Id resource;
  std::uint64_t extra = 0;  // the board view's own value; 0 when placed
};

// Where a web object's page comes from. The board view sets and reads these.
struct PlainAddress {
  friend bool operator==(const PlainAddress&, const PlainAddress&) = default;
};
struct HostedCourseware {
  friend bool operator==(const HostedCourseware&, const HostedCourseware&) = default;
};
struct CoursewarePackage {
  std::string folder;  // the unpacked package on disk
  bool flag = false;
  friend bool operator==(const CoursewarePackage&, const CoursewarePackage&) = default;
};
using WebSource = std::variant<PlainAddress, HostedCourseware, CoursewarePackage>;

struct WebContent {
  std::string address;  // an HTTPS address, or an entry path inside a package
  WebSource source;
  Id resource;
};

using Content =
    std::variant<TextContent, PdfContent, ImageContent, InkContent, VideoContent, WebContent>;

inline bool is_annotation(const Content& c) {
  return std::holds_alternative<TextContent>(c) || std::holds_alternative<InkContent>(c);
}

// Placement on a parent: the frame is in the parent's local space, where the parent (or the
// PDF page) spans `base_size`.
struct Attachment {
  std::optional<std::uint64_t> page;
  Id parent;
  Vec2 base_size;
  friend bool operator==(const Attachment&, const Attachment&) = default;
};

struct SceneObject {
  std::optional<Attachment> attachment;  // none: free-standing
  std::string title;
  Content content;
  Id id;
  Rect frame;

  bool is_annotation() const { return scene::is_annotation(content); }
  template <class T>
  const T* as() const {
    return std::get_if<T>(&content);
  }
  template <class T>
  T* as() {
    return std::get_if<T>(&content);
  }
};

// A window floating over the board; `frame` is in window frame units (thousandths of the
// visible area). What it shows is the board view's business.
struct SceneWindow {
  base::json::Json content;
  Id id;
  Rect frame;
};

}  // namespace scene
