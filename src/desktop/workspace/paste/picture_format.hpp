#pragma once
// Picture formats told apart by their leading bytes.
#include <string_view>

namespace workspace::paste {

enum class PictureFormat {
  Unknown,
  Png,
  Jpeg,
  Gif,
  WebP,
  Tiff,
  Bmp,
  Pnm,
  Dds,
  Ico,
  Hdr,
  OpenExr,
  Farbfeld,
  Avif,
  Qoi,
};

PictureFormat picture_format(std::string_view head);

// GIF, WebP, TIFF and BMP files are converted before they are sent; the board takes the rest.
bool needs_conversion(PictureFormat format);

}  // namespace workspace::paste
