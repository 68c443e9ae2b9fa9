#pragma once
// What a paste hands to the background preparation: a picture's bytes or a copied file's path.
#include <filesystem>
#include <string>
#include <variant>

namespace workspace::paste {

enum class PictureEncoding {
  Encoded,  // a picture file's bytes (PNG or JPEG from the clipboard)
  Bitmap,   // a device-independent bitmap: information header, masks, pixels; no file header
};

struct PastedPicture {
  PictureEncoding encoding = PictureEncoding::Encoded;
  std::string bytes;
};

struct PastedFile {
  std::filesystem::path path;
};

using PastePayload = std::variant<PastedPicture, PastedFile>;

}  // namespace workspace::paste
