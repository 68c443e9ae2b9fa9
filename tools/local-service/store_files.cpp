/*
 * Writes stored files into one temporary folder per process and hashes the bytes as they pass, so
 * nothing is read back to learn its SHA-256. A StoreWriter takes a name from StoreFolder, append()
 * feeds file and hash together, and finish() hands over a StoredFile; without a successful
 * finish() the destructor deletes the file. After that, the free functions read, share or remove
 * it.
 */
#include "store_files.hpp"

#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <mutex>
#include <system_error>

namespace local_service {
namespace {

// High nibble first: byte 175 gives 175 >> 4 = 10 and 175 & 15 = 15, so "af".
std::string hex_of(const unsigned char* digest, unsigned int length) {
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string hex;
  for (unsigned int i = 0; i < length; ++i) {
    hex += kDigits[digest[i] >> 4];
    hex += kDigits[digest[i] & 15];
  }
  return hex;
}

}  // namespace

StoreFolder& StoreFolder::instance() {
  static StoreFolder folder;
  return folder;
}

StoreFolder::StoreFolder() {
  std::error_code ec;
  std::string pattern =
      (std::filesystem::temp_directory_path(ec) / "local-classroom-store-XXXXXX").string();
  if (::mkdtemp(pattern.data())) folder_ = pattern;  // mkdtemp makes it 0700
}

StoreFolder::~StoreFolder() {
  std::error_code ec;
  if (!folder_.empty()) std::filesystem::remove_all(folder_, ec);
}

// The counter moves before use, so names start at file-1 and none repeats in this process; the
// file itself is not created here.
std::filesystem::path StoreFolder::new_file() {
  static std::mutex mutex;
  std::lock_guard lock(mutex);
  if (folder_.empty()) return {};
  return folder_ / ("file-" + std::to_string(++next_));
}

StoreWriter::StoreWriter() : path_(StoreFolder::instance().new_file()) {
  if (path_.empty()) return;
  file_ = std::fopen(path_.c_str(), "wb");
  hash_ = EVP_MD_CTX_new();
  if (!hash_ || EVP_DigestInit_ex(hash_, EVP_sha256(), nullptr) != 1) failed_ = true;
}

StoreWriter::~StoreWriter() {
  if (file_) std::fclose(file_);
  if (hash_) EVP_MD_CTX_free(hash_);
  std::error_code ec;
  if (!kept_ && !path_.empty()) std::filesystem::remove(path_, ec);
}

bool StoreWriter::append(const char* data, std::size_t size) {
  if (!file_ || failed_) return false;
  if (std::fwrite(data, 1, size, file_) != size || EVP_DigestUpdate(hash_, data, size) != 1) {
    failed_ = true;
    return false;
  }
  size_ += size;
  return true;
}

std::optional<StoredFile> StoreWriter::finish() {
  if (!file_) return std::nullopt;
  // fclose flushes what stdio still buffers, so a full disk may show only here.
  const bool closed = std::fclose(file_) == 0;
  file_ = nullptr;
  if (!closed || failed_) return std::nullopt;
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int length = 0;
  if (EVP_DigestFinal_ex(hash_, digest, &length) != 1) return std::nullopt;
  kept_ = true;
  return StoredFile{path_, size_, hex_of(digest, length)};
}

std::optional<std::string> read_stored(const StoredFile& file, std::uint64_t limit) {
  std::FILE* in = std::fopen(file.path.c_str(), "rb");
  if (!in) return std::nullopt;
  // With limit 10 and size 4 this asks for 4 bytes; a short read gives nullopt, not partial bytes.
  std::string bytes(static_cast<std::size_t>(std::min(limit, file.size)), '\0');
  const std::size_t got = std::fread(bytes.data(), 1, bytes.size(), in);
  std::fclose(in);
  if (got != bytes.size()) return std::nullopt;
  return bytes;
}

std::optional<StoredFile> share_stored(const StoredFile& file) {
  StoredFile shared = file;
  shared.path = StoreFolder::instance().new_file();
  if (shared.path.empty()) return std::nullopt;
  std::error_code ec;
  std::filesystem::create_hard_link(file.path, shared.path, ec);
  // copy_file resets ec, so a failed link followed by a good copy counts as success.
  if (ec) std::filesystem::copy_file(file.path, shared.path, ec);
  if (ec) return std::nullopt;
  return shared;
}

void remove_stored(const StoredFile& file) {
  std::error_code ec;
  if (!file.path.empty()) std::filesystem::remove(file.path, ec);
}

}  // namespace local_service
