#pragma once
// Bytes of files that uploads sort by their start: a PNG signature followed by filler, and a ZIP
// holding one empty entry (a presentation when that entry is "ppt/presentation.xml").
#include <string>
#include <vector>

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

// The same with empty stored entries of these names, in order.
inline std::string zip_of(const std::vector<std::string>& names) {
  namespace zip = courseware::package::zip;
  zip::Bytes out;
  std::vector<std::uint32_t> offsets;
  for (const auto& name : names) {
    offsets.push_back(static_cast<std::uint32_t>(out.size()));
    zip::append_local_header(out, {name, zip::kStored, 0, 0, 0});
  }
  const auto directory = static_cast<std::uint32_t>(out.size());
  for (std::size_t i = 0; i < names.size(); ++i)
    zip::append_central_header(out, {names[i], zip::kStored, 0, 0, 0}, offsets[i]);
  zip::append_end_record(out, static_cast<std::uint16_t>(names.size()),
                         static_cast<std::uint32_t>(out.size() - directory), directory);
  return std::string(out.begin(), out.end());
}

}  // namespace upload_files
