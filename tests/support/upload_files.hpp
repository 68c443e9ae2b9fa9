#pragma once
// Bytes of files that uploads sort by their start: a PNG signature followed by filler, and a ZIP
// holding one empty entry (a presentation when that entry is "ppt/presentation.xml").
#include <string>

#include "core/courseware/package/zip.hpp"

namespace upload_files {

inline std::string png_bytes(std::size_t size) {
  std::string bytes = "\x89PNG\r\n\x1a\n";
  while (bytes.size() < size) bytes += static_cast<char>(bytes.size() * 7);
  bytes.resize(size);
  return bytes;
}

inline std::string zip_with(const std::string& name) {
  namespace zip = courseware::package::zip;
  zip::Bytes out;
  zip::append_local_header(out, {name, zip::kStored, 0, 0, 0});
  const auto directory = static_cast<std::uint32_t>(out.size());
  zip::append_central_header(out, {name, zip::kStored, 0, 0, 0}, 0);
  zip::append_end_record(out, 1, static_cast<std::uint32_t>(out.size() - directory), directory);
  return std::string(out.begin(), out.end());
}

}  // namespace upload_files
