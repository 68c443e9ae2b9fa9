#pragma once
// The text system on Qt's text layout: in-memory fonts, family listing and resolution, and shaped
// text cached by content and style so that an unchanged frame shapes nothing: paragraphs for
// text elements, single lines (ShapedLine) and wrapped paragraphs (WrappedText) for editors.
#include <QFont>
#include <cstdint>
#include <expected>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "desktop/gui/layout/color.hpp"
#include "desktop/gui/layout/geometry.hpp"
#include "desktop/gui/layout/style.hpp"

class QPainter;
class QTextLayout;

namespace gui::inline text {

class ShapedLine;
class WrappedText;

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
  // Each window ages the entries it uses on its own frames: an entry goes once no window has
  // used it during its last two frames. Shaping outside a frame counts for every window.
  void begin_frame(std::uint32_t window);
  void end_frame(std::uint32_t window);
  // A closed window no longer keeps entries alive.
  void forget_window(std::uint32_t window);
  // Every cached paragraph, line and wrapped text.
  std::size_t cached_count() const { return cache_.size() + lines_.size() + wrapped_.size(); }
  std::string default_family() const;

  // --- fonts
  // Registers a font file held in memory (TrueType/OpenType); gives the families it adds.
  std::expected<std::vector<std::string>, std::string> register_font(std::string_view bytes);
  // Removes every registered font file that added this family (registrations are process-wide,
  // like the platform's font database); false when none did.
  bool unregister_font(std::string_view family);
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
  // The frame of each window that last used an entry (window 0: outside any frame).
  struct Usage {
    std::vector<std::pair<std::uint32_t, std::uint64_t>> last;
    void touch(std::uint32_t window, std::uint64_t frame);
    // Drops the window's stale use; true when nobody uses the entry any more.
    // Uses outside frames (window 0) age with any window's frames.
    bool age(std::uint32_t window, std::uint64_t frame, std::uint64_t any_frame, bool forget);
  };
  struct Entry {
    std::shared_ptr<const ShapedText> shaped;
    Usage usage;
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
    Usage usage;
  };
  void touch(Usage& u) { u.touch(window_, frame_of(window_)); }
  std::uint64_t frame_of(std::uint32_t window) const;
  void age(std::uint32_t window, bool forget);
  std::unordered_map<Key, Entry, KeyHash> cache_;
  std::unordered_map<RunsKey, Cached<ShapedLine>, RunsKeyHash> lines_;
  std::unordered_map<RunsKey, Cached<WrappedText>, RunsKeyHash> wrapped_;
  std::uint32_t window_ = 0;  // the window drawing now, 0 outside frames
  std::vector<std::pair<std::uint32_t, std::uint64_t>> frames_;  // frame counter per window
  std::uint64_t any_frames_ = 0;                                 // frames of all windows
  std::uint64_t shapes_ = 0;
};

}  // namespace gui::inline text
