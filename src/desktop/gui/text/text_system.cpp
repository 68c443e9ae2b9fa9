/*
 * Turns font specs into Qt fonts and shapes text, keeping the results in three caches: paragraphs,
 * single lines and wrapped text. A lookup builds a key from the whole text and style, shapes on a
 * miss, and stamps the entry with the current window and its frame number. begin_frame and
 * end_frame bracket a window's drawing; end_frame advances the counters and sweeps out entries
 * whose stamps have all gone stale. The caches and counters take no lock, so calls on one
 * TextSystem must not overlap; only the process-wide list of registered fonts has a mutex.
 */
#include "desktop/gui/text/text_system.hpp"

#include <QFont>
#include <QFontDatabase>
#include <QFontInfo>
#include <QFontMetricsF>
#include <QGuiApplication>
#include <QPainter>
#include <QTextLayout>
#include <algorithm>
#include <cmath>
#include <functional>
#include <mutex>

#include "core/base/log.hpp"
#include "desktop/gui/text/shaped_line.hpp"
#include "desktop/gui/text/wrapped_text.hpp"

namespace gui::inline text {
QFont qfont_for(const FontSpec& f) {
  QFont font = f.family.empty() ? QGuiApplication::font() : QFont(QString::fromStdString(f.family));
  // Qt takes an integer pixel size; fractional sizes go through point size at 72 dpi-equivalent.
  if (std::floor(f.size) == f.size) {
    // Qt rejects pixel sizes of zero or less, hence the lower limit of 1.
    font.setPixelSize(std::max(1, static_cast<int>(f.size)));
  } else {
    // 13.5 px becomes 10.125 pt, which is 13.5 px again at 96 dots per inch.
    font.setPointSizeF(f.size * 72.0 / 96.0);
  }
  // Qt accepts weights from 1 to 1000 only.
  font.setWeight(static_cast<QFont::Weight>(std::clamp(f.weight, 1, 1000)));
  font.setItalic(f.italic);
  return font;
}

namespace {
QFont make_font(const FontSpec& f) {
  return qfont_for(f);
}
}  // namespace

// Lays the paragraph out once and records its size, first baseline and min-content width, so later
// queries and painting need no new layout.
ShapedText::ShapedText(std::string_view text, const ParagraphSpec& spec)
    : text_(text), spec_(spec) {
  QFont font = make_font(spec.font);
  font.setUnderline(spec.underline);
  QString qtext = QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
  const QFontMetricsF metrics(font);
  // The text is cut before layout, so the layout holds the shortened string while text_ keeps the
  // full one. Without a wrap width there is nothing to cut to.
  if (spec.ellipsis && spec.wrap_width) {
    qtext = metrics.elidedText(qtext, Qt::ElideRight, *spec.wrap_width);
  }
  layout_ = std::make_unique<QTextLayout>(qtext, font);
  QTextOption option;
  // A word wider than the wrap width is broken inside rather than left to overflow.
  option.setWrapMode(spec.wrap_width && !spec.ellipsis ? QTextOption::WrapAtWordBoundaryOrAnywhere
                                                       : QTextOption::NoWrap);
  option.setUseDesignMetrics(true);
  layout_->setTextOption(option);
  layout_->setCacheEnabled(true);
  const float natural_line = static_cast<float>(metrics.height());
  const float line_height = spec.line_height > 0 ? spec.line_height : natural_line;
  // Half of the extra line height goes above the text: a line height of 24 over a natural 18 gives
  // 3, so the second line is placed at 27. It is negative when the line height is smaller than the
  // natural one.
  const float lead = (line_height - natural_line) / 2;
  float y = 0, width = 0;
  layout_->beginLayout();
  for (;;) {
    QTextLine line = layout_->createLine();
    if (!line.isValid()) break;
    if (spec.wrap_width && !spec.ellipsis)
      line.setLineWidth(std::max(0.f, *spec.wrap_width));
    else
      line.setLineWidth(1e7);
    line.setPosition(QPointF(0, y + lead));
    width = std::max(width, static_cast<float>(line.naturalTextWidth()));
    if (lines_ == 0) baseline_ = lead + static_cast<float>(line.ascent());
    y += line_height;
    ++lines_;
  }
  layout_->endLayout();
  // A layout without lines still takes up one line of height.
  if (lines_ == 0) y = line_height;
  // Rounds the width up to a hundredth, as 41.233 to 41.24, so that the reported size does not
  // fall short of the text.
  size_ = {std::ceil(width * 100) / 100, y};
  // Min-content: the widest word; CJK text breaks between any two characters, so there the
  // widest character.
  const bool cjk =
      std::any_of(qtext.begin(), qtext.end(), [](QChar c) { return c.unicode() >= 0x2E80; });
  float widest = 0;
  if (cjk) {
    for (QChar c : qtext)
      widest = std::max(widest, static_cast<float>(metrics.horizontalAdvance(c)));
  } else {
    // Words are the runs between white space; a plain scan, as this runs for every text shaped.
    qsizetype begin = 0;
    // Runs one step past the end so that the last word is closed like the others. In "ab  c" the
    // second space finds an empty stretch and measures nothing.
    for (qsizetype i = 0; i <= qtext.size(); ++i) {
      if (i < qtext.size() && !qtext[i].isSpace()) continue;
      if (i > begin)
        widest = std::max(
            widest, static_cast<float>(metrics.horizontalAdvance(qtext.sliced(begin, i - begin))));
      begin = i + 1;
    }
  }
  // A word broken by wrapping can measure more than the paragraph's own width, so the result is
  // capped there.
  min_width_ = std::min(widest, size_.width);
}

// Defined here because the header only forward-declares QTextLayout, and destroying the unique_ptr
// needs the complete type.
ShapedText::~ShapedText() = default;

void ShapedText::paint(QPainter& painter, Point origin, Color color, float box_width) const {
  painter.save();
  painter.setPen(QColor(color.r, color.g, color.b, color.a));
  float dx = 0;
  // The layout moves as one block, and only when the box has room to spare: text 60 wide in a box
  // of 100 shifts by 20 centred, or by 40 otherwise.
  if (spec_.align != TextAlign::Left && box_width > size_.width) {
    dx = spec_.align == TextAlign::Center ? (box_width - size_.width) / 2 : box_width - size_.width;
  }
  layout_->draw(&painter, QPointF(origin.x + dx, origin.y));
  painter.restore();
}

TextSystem::TextSystem() = default;
TextSystem::~TextSystem() = default;

// Italic and underline are left out of the hash. Keys that differ only there share a hash but stay
// separate entries, since equality compares the whole spec.
std::size_t TextSystem::KeyHash::operator()(const Key& k) const {
  std::size_t h = std::hash<std::string>()(k.text);
  auto mix = [&](std::size_t v) { h ^= v + 0x9e3779b97f4a7c15ULL + (h << 6) + (h >> 2); };
  mix(std::hash<std::string>()(k.spec.font.family));
  mix(std::hash<float>()(k.spec.font.size));
  mix(static_cast<std::size_t>(k.spec.font.weight));
  mix(std::hash<float>()(k.spec.line_height));
  mix(std::hash<float>()(k.spec.wrap_width.value_or(-1)));
  mix(static_cast<std::size_t>(k.spec.ellipsis) * 3 + static_cast<std::size_t>(k.spec.align));
  return h;
}

// The result is shared with the cache, so a caller may hold it after the entry has been swept out.
std::shared_ptr<const ShapedText> TextSystem::shape(std::string_view text,
                                                    const ParagraphSpec& spec) {
  Key key{std::string(text), spec};
  auto it = cache_.find(key);
  if (it != cache_.end()) {
    touch(it->second.usage);
    return it->second.shaped;
  }
  ++shapes_;
  auto shaped = std::make_shared<const ShapedText>(text, spec);
  // A new entry must be stamped at once: one with no recorded use counts as unused and would go at
  // the next sweep.
  touch(cache_.emplace(std::move(key), Entry{shaped, {}}).first->second.usage);
  return shaped;
}

// Keeps one stamp per window and overwrites it, so the list grows with the number of windows and
// not with the number of uses.
void TextSystem::Usage::touch(std::uint32_t window, std::uint64_t frame) {
  for (auto& [w, f] : last)
    if (w == window) {
      f = frame;
      return;
    }
  last.emplace_back(window, frame);
}

// A stamp holds the number of frames finished before the use. One made in a window's first frame
// is 0; it survives the sweeps at counts 1 and 2 and goes at 3, as 0 + 2 < 3. Stamps of other
// windows are left alone, because their frames advance at their own pace.
bool TextSystem::Usage::age(std::uint32_t window, std::uint64_t frame, std::uint64_t any_frame,
                            bool forget) {
  std::erase_if(last, [&](const auto& u) {
    return (u.first == window && (forget || u.second + 2 < frame)) ||
           (u.first == 0 && u.second + 2 < any_frame);
  });
  return last.empty();
}

std::uint64_t TextSystem::frame_of(std::uint32_t window) const {
  if (window == 0) return any_frames_;
  for (const auto& [w, f] : frames_)
    if (w == window) return f;
  // A window that has not finished a frame counts as 0, the value end_frame starts its counter
  // from.
  return 0;
}

void TextSystem::age(std::uint32_t window, bool forget) {
  const std::uint64_t frame = frame_of(window);
  // One generic sweep serves all three maps, whose entries differ in value type but all carry a
  // usage.
  auto sweep = [&](auto& map) {
    for (auto it = map.begin(); it != map.end();)
      it = it->second.usage.age(window, frame, any_frames_, forget) ? map.erase(it) : std::next(it);
  };
  sweep(cache_);
  sweep(lines_);
  sweep(wrapped_);
}

void TextSystem::begin_frame(std::uint32_t window) {
  // Uses are credited to this window until end_frame. There is a single slot, so frames of two
  // windows must not be nested.
  window_ = window;
}

void TextSystem::end_frame(std::uint32_t window) {
  auto it = std::find_if(frames_.begin(), frames_.end(),
                         [&](const auto& f) { return f.first == window; });
  if (it == frames_.end()) it = frames_.insert(frames_.end(), {window, 0});
  // Counts the frame before sweeping, since age compares stamps with the number of finished
  // frames; the other order would keep entries one frame longer.
  ++it->second;
  ++any_frames_;
  window_ = 0;
  age(window, false);
}

void TextSystem::forget_window(std::uint32_t window) {
  // The stamps have to go together with the counter. If the id came back its count would restart
  // at 0, and old high stamps would look recent for a long time. Entries that other windows still
  // use stay.
  age(window, true);
  std::erase_if(frames_, [&](const auto& f) { return f.first == window; });
}

std::string TextSystem::default_family() const {
  return QGuiApplication::font().family().toStdString();
}

namespace {
// The platform's font database is process-wide, so the registered files are too: each
// registration's id with the families it added.
std::mutex registered_mutex;
std::vector<std::pair<int, std::vector<std::string>>> registered;  // guarded by registered_mutex
}  // namespace

std::expected<std::vector<std::string>, std::string> TextSystem::register_font(
    std::string_view bytes) {
  // QByteArray copies the bytes here, so the caller's buffer need not outlive the call.
  const int id = QFontDatabase::addApplicationFontFromData(
      QByteArray(bytes.data(), static_cast<qsizetype>(bytes.size())));
  if (id < 0) {
    base::log::warn("gui::text", "font of {} bytes could not be registered", bytes.size());
    return std::unexpected(std::string("font not registered"));
  }
  std::vector<std::string> out;
  for (const QString& f : QFontDatabase::applicationFontFamilies(id))
    out.push_back(f.toStdString());
  std::lock_guard lock(registered_mutex);
  registered.emplace_back(id, out);
  return out;
}

bool TextSystem::unregister_font(std::string_view family) {
  std::lock_guard lock(registered_mutex);
  bool removed = false;
  // A font file is removed as a whole, so naming one of its families also takes away the others it
  // added.
  std::erase_if(registered, [&](const auto& entry) {
    if (std::find(entry.second.begin(), entry.second.end(), family) == entry.second.end())
      return false;
    // The call stands first in the condition so that it runs for each matching file; behind a true
    // removed it would be skipped.
    removed = QFontDatabase::removeApplicationFont(entry.first) || removed;
    return true;
  });
  return removed;
}

std::vector<std::string> TextSystem::families() const {
  std::vector<std::string> out;
  for (const QString& f : QFontDatabase::families()) out.push_back(f.toStdString());
  return out;
}

std::string TextSystem::resolve_family(const FontSpec& spec) const {
  return QFontInfo(qfont_for(spec)).family().toStdString();
}

float TextSystem::line_height(const FontSpec& font) const {
  return static_cast<float>(QFontMetricsF(qfont_for(font)).height());
}

// Run colours are left out of the hash but do count in equality, so lines differing only in colour
// collide yet are cached separately.
std::size_t TextSystem::RunsKeyHash::operator()(const RunsKey& k) const {
  std::size_t h = std::hash<std::string>()(k.text);
  auto mix = [&](std::size_t v) { h ^= v + 0x9e3779b97f4a7c15ULL + (h << 6) + (h >> 2); };
  mix(std::hash<std::string>()(k.font.family));
  mix(std::hash<float>()(k.font.size));
  mix(static_cast<std::size_t>(k.font.weight) * 2 + k.font.italic);
  mix(std::hash<float>()(k.wrap));
  for (const auto& r : k.runs) mix(r.len * 2 + r.underline);
  return h;
}

std::shared_ptr<const ShapedLine> TextSystem::shape_line(std::string_view text,
                                                         const FontSpec& font,
                                                         const std::vector<TextRun>& runs) {
  // Runs belong to the key because the shaped line keeps their colours and underlines for
  // painting; changing just a colour therefore shapes anew.
  RunsKey key{std::string(text), font, -1, runs};
  auto it = lines_.find(key);
  if (it != lines_.end()) {
    touch(it->second.usage);
    return it->second.value;
  }
  ++shapes_;
  auto line = std::make_shared<const ShapedLine>(text, font, runs);
  touch(lines_.emplace(std::move(key), Cached<ShapedLine>{line, {}}).first->second.usage);
  return line;
}

std::shared_ptr<const WrappedText> TextSystem::shape_wrapped(std::string_view text,
                                                             const FontSpec& font, float wrap_width,
                                                             const std::vector<TextRun>& runs) {
  // Negative widths share the entry of width 0, which also keeps them apart from the -1 that marks
  // a single line.
  RunsKey key{std::string(text), font, std::max(0.f, wrap_width), runs};
  auto it = wrapped_.find(key);
  if (it != wrapped_.end()) {
    touch(it->second.usage);
    return it->second.value;
  }
  ++shapes_;
  auto w = std::make_shared<const WrappedText>(text, font, wrap_width, runs);
  touch(wrapped_.emplace(std::move(key), Cached<WrappedText>{w, {}}).first->second.usage);
  return w;
}

}  // namespace gui::inline text
