// Upload kind detection over any file. The first input byte picks the name (.pptx or .zip);
// the rest is the file. The detection never reads beyond the file, reads it only for a ZIP,
// and answers one of the five kinds or a refusal.
#include <cstring>
#include <span>
#include <string>

#include "core/materials/upload_kind.hpp"
#include "support.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const std::string name = data[0] % 2 == 0 ? "deck.pptx" : "pack.zip";
  const std::span<const std::uint8_t> file(data + 1, size - 1);
  bool read = false;
  const materials::ReadAt source = [&](std::uint64_t at, std::span<std::uint8_t> into) {
    read = true;
    if (at > file.size() || into.size() > file.size() - at) return false;
    if (!into.empty()) std::memcpy(into.data(), file.data() + at, into.size());
    return true;
  };
  const auto header = file.first(std::min<std::size_t>(12, file.size()));
  const auto kind = materials::detect_upload_kind(name, header, source, file.size());
  const bool zip =
      file.size() >= 4 && file[0] == 0x50 && file[1] == 0x4B && file[2] == 0x03 && file[3] == 0x04;
  fuzz::expect(zip || !read, "only a ZIP is read beyond its header");
  if (kind) {
    fuzz::expect(kind->kind == "image" || kind->kind == "pdf" || kind->kind == "video" ||
                     kind->kind == "presentation" || kind->kind == "web_package",
                 "a known kind", kind->kind);
  }
  return 0;
}
