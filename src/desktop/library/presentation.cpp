/*
 * Turns the stored fields of a material into what the screen draws, and encoded image bytes into
 * pixels. A constant table answers the label and icon lookups, and the card subtitle joins that
 * label to a date parsed by hand from the creation time. Matching folds the kind first and then
 * searches the lower-cased name. Picture loading decodes, fits, shrinks and swaps channels in that
 * order, and reports a failure with one fixed text. Nothing is remembered between calls.
 */
#include "desktop/library/presentation.hpp"

#include <fmt/format.h>
#include <QByteArray>
#include <QImage>
#include <QString>
#include <algorithm>
#include <cmath>
#include <ctime>

#include "desktop/scene/picture_reader.hpp"

namespace library {
namespace {

struct KindRow {
  std::string_view kind;
  std::string_view label;
  KindIcon icon;
};

constexpr KindRow kKinds[] = {
    {"pdf", "PDF", {"file", 0xE9EDDF}},
    {"video", "视频", {"play", 0xDCE8CB}},
    {"web_link", "网页", {"globe", 0xE0EAE8}},
    {"web_package", "课件", {"folder", 0xE3E9F2}},
    {"presentation", "课件", {"slides", 0xE3E9F2}},
};
// Kept out of kKinds because it is also the fallback: "image" and any unknown kind both end here.
constexpr KindRow kPictureRow{"image", "图片", {"image", 0xE9E5DC}};

// Linear search that always yields a row. The row is a constant with static storage, so the views
// taken from it stay valid.
const KindRow& row_of(std::string_view kind) {
  for (const auto& row : kKinds)
    if (row.kind == kind) return row;
  return kPictureRow;
}

// RFC 3339: "YYYY-MM-DD", "T"/"t"/" ", "hh:mm:ss", optional fraction, "Z"/"z" or "±hh:mm".
std::optional<std::int64_t> rfc3339_seconds(std::string_view t) {
  // Checks the bounds itself, so a field that would run past the end gives nullopt instead of a
  // bad read.
  auto digits = [&](std::size_t at, std::size_t n) -> std::optional<int> {
    if (at + n > t.size()) return std::nullopt;
    int v = 0;
    for (std::size_t i = at; i < at + n; ++i) {
      if (t[i] < '0' || t[i] > '9') return std::nullopt;
      v = v * 10 + (t[i] - '0');
    }
    return v;
  };
  // 20 is the length of the shortest form, "2024-03-05T12:00:00Z". Testing it first makes the
  // fixed positions up to t[19] readable.
  if (t.size() < 20 || t[4] != '-' || t[7] != '-' || t[13] != ':' || t[16] != ':') return {};
  if (t[10] != 'T' && t[10] != 't' && t[10] != ' ') return {};
  auto y = digits(0, 4), mo = digits(5, 2), d = digits(8, 2);
  auto h = digits(11, 2), mi = digits(14, 2), s = digits(17, 2);
  if (!y || !mo || !d || !h || !mi || !s) return {};
  if (*mo < 1 || *mo > 12 || *d < 1 || *d > 31 || *h > 23 || *mi > 59 || *s > 60) return {};
  std::size_t at = 19;
  if (t[at] == '.') {
    ++at;
    const std::size_t start = at;
    while (at < t.size() && t[at] >= '0' && t[at] <= '9') ++at;
    if (at == start) return {};
  }
  if (at >= t.size()) return {};
  int offset = 0;
  if (t[at] == 'Z' || t[at] == 'z') {
    ++at;
  } else if (t[at] == '+' || t[at] == '-') {
    auto oh = digits(at + 1, 2), om = digits(at + 4, 2);
    if (!oh || !om || at + 3 >= t.size() || t[at + 3] != ':' || *oh > 23 || *om > 59) return {};
    offset = (*oh * 60 + *om) * 60 * (t[at] == '-' ? -1 : 1);
    at += 6;
  } else {
    return {};
  }
  if (at != t.size()) return {};
  // Days from civil (proleptic Gregorian).
  const int yy = *y - (*mo <= 2);
  const int era = (yy >= 0 ? yy : yy - 399) / 400;
  const int yoe = yy - era * 400;
  const int doy = (153 * (*mo + (*mo > 2 ? -3 : 9)) + 2) / 5 + *d - 1;
  const int doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  const std::int64_t days = std::int64_t{era} * 146097 + doe - 719468;
  // A leap second, 60, counts as 59. The offset is subtracted to reach UTC: 08:00 at +08:00 is
  // 00:00Z.
  return days * 86400 + *h * 3600 + *mi * 60 + std::min(*s, 59) - offset;
}

}  // namespace

std::string_view kind_label(std::string_view kind) {
  return row_of(kind).label;
}

KindIcon kind_icon(std::string_view kind) {
  return row_of(kind).icon;
}

std::string_view filter_kind(std::string_view kind) {
  // Any other kind comes back as the caller's own view, so the result must not outlive the
  // argument's text.
  return kind == "presentation" ? std::string_view("web_package") : kind;
}

std::string asset_subtitle(const Asset& asset) {
  if (!asset.current_version_id) return asset.kind == "presentation" ? "正在转换 PPT…" : "正在处理";
  const std::string label(kind_label(asset.kind));
  const auto seconds = rfc3339_seconds(asset.created_at);
  if (!seconds) return label;
  const std::time_t when = static_cast<std::time_t>(*seconds);
  std::tm local{};
  // The day shown is the local one: 2024-03-05T20:00:00Z reads 3月6日 on a computer at +08:00.
  if (!localtime_r(&when, &local)) return label;
  return fmt::format("{} · {}月{}日", label, local.tm_mon + 1, local.tm_mday);
}

std::string lower_text(std::string_view text) {
  return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()))
      .toLower()
      .toStdString();
}

bool asset_matches(const Asset& asset, const std::optional<std::string>& kind_filter,
                   std::string_view lowered_query) {
  // The filter must hold an already folded kind: "web_package" also passes presentations, while
  // "presentation" would match nothing. The query likewise has to come through lower_text, as only
  // the name is lowered here.
  if (kind_filter && filter_kind(asset.kind) != *kind_filter) return false;
  if (lowered_query.empty()) return true;
  return lower_text(asset.name).find(lowered_query) != std::string::npos;
}

Extent fitted_extent(int width, int height, int max_width, int max_height) {
  if (width <= max_width && height <= max_height) return {width, height};
  // The tighter side sets the ratio. 4000x2 into 480x360 gives 0.12, hence 480 wide, and the
  // height of 0.24 is raised from 0 to 1.
  const double ratio = std::min(double(max_width) / width, double(max_height) / height);
  auto side = [ratio](int v) { return std::max(1, static_cast<int>(std::round(v * ratio))); };
  return {side(width), side(height)};
}

namespace {

// Each target pixel the mean of the source pixels its area covers, in premultiplied space so
// transparent pixels do not bleed their colour.
QImage box_shrink(const QImage& source, Extent to) {
  const QImage src = source.convertToFormat(QImage::Format_RGBA8888_Premultiplied);
  QImage out(to.width, to.height, QImage::Format_RGBA8888_Premultiplied);
  const int sw = src.width(), sh = src.height();
  std::vector<int> x0(static_cast<std::size_t>(to.width) + 1);
  // Column borders in the source, with one extra entry to close the last column. Shrinking 5
  // pixels to 2 gives 0, 2, 5, so the targets cover 2 and 3 pixels. The 64-bit product cannot
  // overflow.
  for (int x = 0; x <= to.width; ++x) x0[x] = static_cast<int>(std::int64_t{x} * sw / to.width);
  std::vector<std::uint64_t> sums(static_cast<std::size_t>(to.width) * 4);
  std::vector<std::uint64_t> counts(static_cast<std::size_t>(to.width));
  for (int y = 0; y < to.height; ++y) {
    const int ya = static_cast<int>(std::int64_t{y} * sh / to.height);
    const int yb = std::max(ya + 1, static_cast<int>(std::int64_t{y + 1} * sh / to.height));
    std::fill(sums.begin(), sums.end(), 0);
    std::fill(counts.begin(), counts.end(), 0);
    for (int sy = ya; sy < yb; ++sy) {
      const std::uint8_t* row = src.constScanLine(sy);
      for (int x = 0; x < to.width; ++x) {
        const int xb = std::max(x0[x] + 1, x0[x + 1]);
        std::uint64_t* s = &sums[static_cast<std::size_t>(x) * 4];
        for (int sx = x0[x]; sx < xb; ++sx) {
          const std::uint8_t* p = row + static_cast<std::size_t>(sx) * 4;
          s[0] += p[0];
          s[1] += p[1];
          s[2] += p[2];
          s[3] += p[3];
        }
        counts[x] += static_cast<std::uint64_t>(xb - x0[x]);
      }
    }
    std::uint8_t* dst = out.scanLine(y);
    for (int x = 0; x < to.width; ++x) {
      const std::uint64_t n = counts[x];
      // Adding n / 2 rounds to nearest: a sum of 5 over 2 pixels gives 3, not 2.
      for (int c = 0; c < 4; ++c)
        dst[x * 4 + c] =
            static_cast<std::uint8_t>((sums[static_cast<std::size_t>(x) * 4 + c] + n / 2) / n);
    }
  }
  return out;
}

}  // namespace

std::expected<Picture, std::string> load_image_checked(std::vector<std::uint8_t> bytes,
                                                       int max_width, int max_height) {
  // This constructor copies the bytes, so content does not depend on the vector that is emptied
  // next.
  const QByteArray content(reinterpret_cast<const char*>(bytes.data()),
                           static_cast<qsizetype>(bytes.size()));
  bytes = {};
  auto read = scene::read_picture(content);
  if (!read) return std::unexpected(std::string(kDecodeFailedText));
  QImage image = std::move(*read);
  const Extent to = fitted_extent(image.width(), image.height(), max_width, max_height);
  if (to.width != image.width() || to.height != image.height()) image = box_shrink(image, to);
  // Undoes the premultiplication left by box_shrink, since Picture holds straight alpha. It also
  // gives an unshrunk image the byte order the loop below expects.
  image = image.convertToFormat(QImage::Format_RGBA8888);
  if (image.isNull()) return std::unexpected(std::string(kDecodeFailedText));
  Picture out;
  out.width = image.width();
  out.height = image.height();
  out.bgra.resize(static_cast<std::size_t>(out.width) * out.height * 4);
  const std::size_t row = static_cast<std::size_t>(out.width) * 4;
  for (int y = 0; y < out.height; ++y) {
    const std::uint8_t* src = image.constScanLine(y);
    std::uint8_t* dst = out.bgra.data() + y * row;
    // Swaps red and blue: 10, 20, 30, 255 becomes 30, 20, 10, 255.
    for (std::size_t i = 0; i < row; i += 4) {
      dst[i] = src[i + 2];
      dst[i + 1] = src[i + 1];
      dst[i + 2] = src[i];
      dst[i + 3] = src[i + 3];
    }
  }
  return out;
}

}  // namespace library
