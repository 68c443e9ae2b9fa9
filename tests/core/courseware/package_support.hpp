#pragma once
// Shared pieces of the package tests: folders made at test time, archives built field by field
// (so a test can break one field), and libzip as the independent reader and writer.
#include <zip.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "core/base/digest.hpp"
#include "core/courseware/package/zip.hpp"

namespace package_test {

namespace fs = std::filesystem;
using Bytes = std::vector<std::uint8_t>;
namespace zipf = courseware::package::zip;

inline Bytes bytes_of(std::string_view text) {
  return Bytes(text.begin(), text.end());
}

inline void write_file(const fs::path& path, std::string_view text) {
  fs::create_directories(path.parent_path());
  std::ofstream(path, std::ios::binary) << text;
}

inline Bytes read_bytes(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return Bytes(std::istreambuf_iterator<char>(in), {});
}

inline std::string digest_of(const Bytes& archive) {
  return base::hex_lower(base::sha256(archive));
}

// One entry as it will be written; the overrides break single fields.
struct RawEntry {
  std::string name;
  Bytes data;
  std::uint16_t method = zipf::kStored;
  std::optional<std::uint32_t> crc;
  std::optional<std::uint32_t> size;  // declared uncompressed size
  Bytes packed_override;              // compressed bytes instead of data's own
};

// An archive from entries, with an optional comment and an entry count override.
inline Bytes make_archive(const std::vector<RawEntry>& entries, std::string_view comment = {},
                          std::optional<std::uint16_t> count = std::nullopt) {
  Bytes out;
  Bytes directory;
  for (const auto& e : entries) {
    Bytes packed = e.packed_override;
    if (packed.empty()) {
      if (e.method == zipf::kDeflated)
        packed = *zipf::deflate_raw(e.data);
      else
        packed = e.data;
    }
    zipf::EntryFields fields{.name = e.name,
                             .method = e.method,
                             .crc = e.crc.value_or(zipf::crc32(e.data)),
                             .compressed_size = static_cast<std::uint32_t>(packed.size()),
                             .size = e.size.value_or(static_cast<std::uint32_t>(e.data.size()))};
    zipf::append_central_header(directory, fields, static_cast<std::uint32_t>(out.size()));
    zipf::append_local_header(out, fields);
    out.insert(out.end(), packed.begin(), packed.end());
  }
  const auto offset = static_cast<std::uint32_t>(out.size());
  const auto size = static_cast<std::uint32_t>(directory.size());
  out.insert(out.end(), directory.begin(), directory.end());
  zipf::append_end_record(out, count.value_or(static_cast<std::uint16_t>(entries.size())), size,
                          offset);
  if (!comment.empty()) {
    out[out.size() - 2] = static_cast<std::uint8_t>(comment.size());
    out[out.size() - 1] = static_cast<std::uint8_t>(comment.size() >> 8);
    out.insert(out.end(), comment.begin(), comment.end());
  }
  return out;
}

// Every file of an archive as libzip reads it, after its consistency checks.
inline std::map<std::string, Bytes> libzip_read(const fs::path& path, std::string* failure) {
  std::map<std::string, Bytes> files;
  int error = 0;
  zip_t* archive = zip_open(path.c_str(), ZIP_CHECKCONS | ZIP_RDONLY, &error);
  if (!archive) {
    *failure = "zip_open failed " + std::to_string(error);
    return files;
  }
  const zip_int64_t count = zip_get_num_entries(archive, 0);
  for (zip_int64_t i = 0; i < count; ++i) {
    zip_stat_t st;
    zip_stat_index(archive, static_cast<zip_uint64_t>(i), 0, &st);
    zip_file_t* file = zip_fopen_index(archive, static_cast<zip_uint64_t>(i), 0);
    if (!file) {
      *failure = std::string("cannot open ") + st.name;
      break;
    }
    Bytes data(st.size);
    const zip_int64_t n = zip_fread(file, data.data(), data.size());
    zip_fclose(file);
    if (n != static_cast<zip_int64_t>(st.size)) *failure = std::string("short read ") + st.name;
    files[st.name] = std::move(data);
  }
  zip_close(archive);
  return files;
}

// An archive that libzip writes from these files (deflated unless stored is asked for).
inline Bytes libzip_write(const fs::path& path, const std::map<std::string, std::string>& files) {
  int error = 0;
  zip_t* archive = zip_open(path.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &error);
  for (const auto& [name, text] : files) {
    zip_source_t* source = zip_source_buffer(archive, text.data(), text.size(), 0);
    const zip_int64_t index = zip_file_add(archive, name.c_str(), source, ZIP_FL_ENC_UTF_8);
    zip_set_file_compression(archive, static_cast<zip_uint64_t>(index), ZIP_CM_DEFLATE, 0);
  }
  zip_close(archive);
  return read_bytes(path);
}

}  // namespace package_test
