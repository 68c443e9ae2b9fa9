#pragma once
// The text system on Qt's text layout: in-memory fonts, family listing and resolution, and shaped
// text cached by content and style so that an unchanged frame shapes nothing: paragraphs for
// text elements, single lines (ShapedLine) and wrapped paragraphs (WrappedText) for editors.
#include <QFont>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "desktop/gui/entity.hpp"

#include "desktop/gui/color.hpp"
#include "desktop/gui/geometry.hpp"

class QPainter;
class QTextLayout;

namespace gui {

class ShapedLine;
class WrappedText;

enum class TextAlign : std::uint8_t { Left, Center, Right };

struct FontSpec {
  std::string family;  // empty: the platform's default UI family
  float size = 16;
  int weight = 400;
  bool italic = false;
  friend bool operator==(const FontSpec&, const FontSpec&) = default;
};

// A stretch of text, in bytes, drawn with its own decoration.
struct TextRun {
  std::size_t len = 0;
  bool underline = false;
  std::optional<Color> color;  // else the paint colour
  friend bool operator==(const TextRun&, const TextRun&) = default;
};

// The Qt font for a spec (fractional sizes kept).
QFont qfont_for(const FontSpec& spec);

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

  // --- fonts
  // Registers a font file held in memory (TrueType/OpenType); gives the families it adds.
  Result<std::vector<std::string>> register_font(std::string_view bytes);
  std::vector<std::string> families() const;
  // The family the platform actually uses for this spec (a missing family resolves to the
  // fallback it is replaced with).
  std::string resolve_family(const FontSpec& spec) const;

  // --- shaped text, cached like paragraphs
  std::shared_ptr<const ShapedLine> shape_line(std::string_view text, const FontSpec& font,
                                               const std::vector<TextRun>& runs);
  std::shared_ptr<const WrappedText> shape_wrapped(std::string_view text, const FontSpec& font,
                                                   float wrap_width,
                                                   const std::vector<TextRun>& runs);
  // Line height of a font as the platform lays it out.
  float line_height(const FontSpec& font) const;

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
  struct RunsKey {
    std::string text;
    FontSpec font;
    float wrap = -1;  // < 0: one line
    std::vector<TextRun> runs;
    friend bool operator==(const RunsKey& a, const RunsKey& b) {
      return a.text == b.text && a.font == b.font && a.wrap == b.wrap && a.runs == b.runs;
    }
  };
  struct RunsKeyHash {
    std::size_t operator()(const RunsKey& k) const;
  };
  template <class V>
  struct Cached {
    std::shared_ptr<const V> value;
    std::uint64_t frame = 0;
  };
  std::unordered_map<Key, Entry, KeyHash> cache_;
  std::unordered_map<RunsKey, Cached<ShapedLine>, RunsKeyHash> lines_;
  std::unordered_map<RunsKey, Cached<WrappedText>, RunsKeyHash> wrapped_;
  std::uint64_t frame_ = 0;
  std::uint64_t shapes_ = 0;
};

}  // namespace gui
