/*
 * Tells a picture's format by comparing its first bytes with known signatures in a fixed order,
 * the first match winning. The farthest signature ends at byte 12, so a short head is enough, and
 * one too short for a signature simply does not match it.
 */
#include "desktop/workspace/paste/picture_format.hpp"

namespace workspace::paste {

namespace {

// The size test comes first because substr throws when the offset lies past the end.
bool at(std::string_view head, std::size_t offset, std::string_view magic) {
  return head.size() >= offset + magic.size() && head.substr(offset, magic.size()) == magic;
}

}  // namespace

PictureFormat picture_format(std::string_view head) {
  using namespace std::string_view_literals;
  if (at(head, 0, "\x89PNG\r\n\x1a\n"sv)) return PictureFormat::Png;
  if (at(head, 0, "\xff\xd8\xff"sv)) return PictureFormat::Jpeg;
  if (at(head, 0, "GIF87a"sv) || at(head, 0, "GIF89a"sv)) return PictureFormat::Gif;
  // Bytes 4 to 7 hold the RIFF container's length, which varies, so they are skipped.
  if (at(head, 0, "RIFF"sv) && at(head, 8, "WEBP"sv)) return PictureFormat::WebP;
  // The sv suffix keeps embedded zero bytes; a plain C string would end at the first one.
  if (at(head, 0, "II*\0"sv) || at(head, 0, "MM\0*"sv)) return PictureFormat::Tiff;
  if (at(head, 0, "BM"sv)) return PictureFormat::Bmp;
  if (at(head, 0, "DDS "sv)) return PictureFormat::Dds;
  if (at(head, 0, "\0\0\1\0"sv)) return PictureFormat::Ico;
  if (at(head, 0, "#?RADIANCE"sv) || at(head, 0, "#?RGBE"sv)) return PictureFormat::Hdr;
  if (at(head, 0, "\x76\x2f\x31\x01"sv)) return PictureFormat::OpenExr;
  if (at(head, 0, "farbfeld"sv)) return PictureFormat::Farbfeld;
  if (at(head, 4, "ftypavif"sv) || at(head, 4, "ftypavis"sv)) return PictureFormat::Avif;
  if (at(head, 0, "qoif"sv)) return PictureFormat::Qoi;
  // "P1" to "P7" followed by white space.
  if (head.size() >= 3 && head[0] == 'P' && head[1] >= '1' && head[1] <= '7' &&
      (head[2] == ' ' || head[2] == '\n' || head[2] == '\r' || head[2] == '\t'))
    return PictureFormat::Pnm;
  return PictureFormat::Unknown;
}

bool needs_conversion(PictureFormat format) {
  return format == PictureFormat::Gif || format == PictureFormat::WebP ||
         format == PictureFormat::Tiff || format == PictureFormat::Bmp;
}

}  // namespace workspace::paste
