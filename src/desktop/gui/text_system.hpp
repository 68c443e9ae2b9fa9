#pragma once
// Minimal text system on Qt's text layout: paragraphs shaped at a width, cached by content and
// style so that an unchanged frame shapes nothing. The full text system replaces this seam.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>

#include "desktop/gui/color.hpp"
#include "desktop/gui/geometry.hpp"

class QPainter;
class QTextLayout;

namespace gui {

enum class TextAlign : std::uint8_t { Left, Center, Right };

struct FontSpec {
  std::string family;  // empty: the platform's default UI family
  float size = 16;
  int weight = 400;
  bool italic = false;
  friend bool operator==(const FontSpec&, const FontSpec&) = default;
};

struct ParagraphSpec {
  FontSpec font;
  float line_height = 0;  // px; 0: the font's own
  std::optional<float> wrap_width;
  bool ellipsis = false;  // one line, cut with "…" at wrap_width
  TextAlign align = TextAlign::Left;
  bool underline = false;
  friend bool operator==(const ParagraphSpec&, const ParagraphSpec&) = default;
};

class ShapedText {
 public:
  ShapedText(std::string_view text, const ParagraphSpec& spec);
  ~ShapedText();
  Size size() const { return size_; }
  float first_baseline() const { return baseline_; }
  int line_count() const { return lines_; }
  // Longest unbreakable piece: the min-content width.
  float min_content_width() const { return min_width_; }
  void paint(QPainter& painter, Point origin, Color color, float box_width) const;
  const std::string& text() const { return text_; }

 private:
  std::string text_;
  ParagraphSpec spec_;
  std::unique_ptr<QTextLayout> layout_;
  Size size_;
  float baseline_ = 0;
  float min_width_ = 0;
  int lines_ = 0;
};

class TextSystem {
 public:
  TextSystem();
  ~TextSystem();
  std::shared_ptr<const ShapedText> shape(std::string_view text, const ParagraphSpec& spec);
  // How many paragraphs were shaped (not found in the cache) since start.
  std::uint64_t shape_count() const { return shapes_; }
  // Entries unused during the last two frames are dropped.
  void end_frame();
  std::string default_family() const;

 private:
  struct Key {
    std::string text;
    ParagraphSpec spec;
    friend bool operator==(const Key&, const Key&) = default;
  };
  struct KeyHash {
    std::size_t operator()(const Key& k) const;
  };
  struct Entry {
    std::shared_ptr<const ShapedText> shaped;
    std::uint64_t frame = 0;
  };
  std::unordered_map<Key, Entry, KeyHash> cache_;
  std::uint64_t frame_ = 0;
  std::uint64_t shapes_ = 0;
};

}  // namespace gui
