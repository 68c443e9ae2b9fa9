#pragma once
// What the library screen shows of one material: its kind's name, icon and placeholder colour,
// the card's second line, whether it passes the kind filter and the search, and its picture
// decoded into a box. Pure functions, safe on any thread.
#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/model/assets.hpp"

namespace library {

using model::assets::Asset;

inline constexpr std::string_view kDecodeFailedText = "图片解码失败或超出限制";
inline constexpr int kThumbnailWidth = 480;
inline constexpr int kThumbnailHeight = 360;
inline constexpr int kViewerSide = 2048;

struct KindIcon {
  std::string_view icon;
  std::uint32_t placeholder = 0;  // 24-bit RGB of a picture area without thumbnail
};

std::string_view kind_label(std::string_view kind);
KindIcon kind_icon(std::string_view kind);
// The kind the filter compares: a converted PowerPoint counts as courseware.
std::string_view filter_kind(std::string_view kind);
// "PDF · 3月5日" in the computer's time zone; the kind alone for a date that is no RFC 3339
// date-time; "正在处理" (or "正在转换 PPT…") while there is no ready version.
std::string asset_subtitle(const Asset& asset);
// Full Unicode lower case.
std::string lower_text(std::string_view text);
bool asset_matches(const Asset& asset, const std::optional<std::string>& kind_filter,
                   std::string_view lowered_query);

// One frame of straight BGRA pixels, rows top to bottom.
struct Picture {
  std::vector<std::uint8_t> bgra;
  int width = 0;
  int height = 0;
};

// The size a picture is shrunk to so it fits the box, proportions kept, never enlarged.
struct Extent {
  int width = 0;
  int height = 0;
  friend bool operator==(const Extent&, const Extent&) = default;
};
Extent fitted_extent(int width, int height, int max_width, int max_height);

std::expected<Picture, std::string> load_image_checked(std::vector<std::uint8_t> bytes,
                                                       int max_width, int max_height);

}  // namespace library
