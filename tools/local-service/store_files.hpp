#pragma once
// The asset store's files: what uploads bring is written to disk as it arrives (hashed on the
// way), in a folder of the service's own that only its user may open and that goes with it, so
// that the bytes the store keeps are not held in memory.
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include <openssl/evp.h>

namespace local_service {

// One stored file: where it is, how long it is and its SHA-256 (hex).
struct StoredFile {
  std::filesystem::path path;
  std::uint64_t size = 0;
  std::string sha256;
};

// The folder, made at first use (0700) and removed when the service ends.
class StoreFolder {
 public:
  static StoreFolder& instance();
  ~StoreFolder();
  // A new, unused file name in the folder; empty when the folder could not be made.
  std::filesystem::path new_file();

 private:
  StoreFolder();
  std::filesystem::path folder_;
  std::uint64_t next_ = 0;
};

// A file being written: the bytes go to a new file and into the hash.
class StoreWriter {
 public:
  StoreWriter();
  ~StoreWriter();  // removes the file unless finish() succeeded
  StoreWriter(const StoreWriter&) = delete;
  StoreWriter& operator=(const StoreWriter&) = delete;

  bool ok() const { return file_ != nullptr; }
  bool append(const char* data, std::size_t size);
  std::uint64_t size() const { return size_; }
  // The whole file, closed; nullopt when a write failed.
  std::optional<StoredFile> finish();

 private:
  std::filesystem::path path_;
  std::FILE* file_ = nullptr;
  EVP_MD_CTX* hash_ = nullptr;
  std::uint64_t size_ = 0;
  bool failed_ = false;
  bool kept_ = false;
};

// The file's bytes, or at most `limit` of them from the start; nullopt when it cannot be read.
std::optional<std::string> read_stored(const StoredFile& file, std::uint64_t limit = UINT64_MAX);
// A second name for the same bytes (a hard link, else a copy), so that either may be removed.
std::optional<StoredFile> share_stored(const StoredFile& file);
void remove_stored(const StoredFile& file);

}  // namespace local_service
