/*
 * Collects thumbnails for a list of assets, from disk where possible and otherwise through grants.
 * thumbnail_grants splits the assets into hits and misses, asks for grants batch by batch, and
 * lets worker threads run fetch_thumbnail on the answered items. Each worker downloads through
 * fetch_image, checks size and digest, and writes the file with store, so the next call finds it
 * in the cache. Assets travel by asset id in the request but are matched by version id in the
 * answer, which is also the cache's file name.
 */
#include "core/control/materials/thumbnails.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <map>
#include <random>
#include <thread>

#include "core/base/digest.hpp"
#include "core/base/uuid.hpp"
#include "core/control/materials/paths.hpp"
#include "core/control/materials/reads.hpp"
#include "core/materials/size_text.hpp"

namespace control::materials {
namespace {

namespace fs = std::filesystem;
using base::json::member;

// A file that is absent or cannot be read is just a miss, which thumbnail_grants answers by
// fetching it again.
std::optional<std::vector<std::uint8_t>> read_cached(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  if (!in) return std::nullopt;
  // The extra parentheses around the first iterator keep this from being parsed as a function
  // declaration.
  std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(in)),
                                  std::istreambuf_iterator<char>());
  if (in.bad()) return std::nullopt;
  return bytes;
}

std::string random_suffix() {
  static constexpr char kChars[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
  // store runs on several workers at once; an engine for each thread needs no lock.
  thread_local std::mt19937 engine{std::random_device{}()};
  // sizeof counts the closing NUL: 63 - 2 = 61, the index of the last of 62 characters.
  std::uniform_int_distribution<std::size_t> pick(0, sizeof kChars - 2);
  std::string out;
  for (int i = 0; i < 6; ++i) out += kChars[pick(engine)];
  return out;
}

// Through a temporary file and a rename, so a reader never sees half a thumbnail. Failures
// only leave the cache without this file.
void store(const fs::path& cache, const std::string& version,
           const std::vector<std::uint8_t>& bytes) {
  std::error_code ec;
  fs::create_directories(cache, ec);
  if (ec) return;
  // Only a name that is already taken leads to another try; O_EXCL makes sure two writers never
  // share a temporary file.
  for (int attempt = 0; attempt < 8; ++attempt) {
    const fs::path temporary = cache / (".tmp" + random_suffix());
    const int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    if (fd < 0) {
      if (errno == EEXIST) continue;
      return;
    }
    std::size_t written = 0;
    while (written < bytes.size()) {
      const ssize_t n = ::write(fd, bytes.data() + written, bytes.size() - written);
      if (n <= 0) break;
      written += static_cast<std::size_t>(n);
    }
    // A write error can surface as late as close, so its result counts too before the file gets
    // its final name.
    const bool closed = ::close(fd) == 0;
    if (written != bytes.size() || !closed) {
      fs::remove(temporary, ec);
      return;
    }
    // The temporary file lies in the same folder, so this stays within one file system and
    // replaces an existing file in one step.
    fs::rename(temporary, cache / (version + ".jpg"), ec);
    if (ec) fs::remove(temporary, ec);
    return;
  }
}

struct Missing {
  std::string asset_id;
  std::string version_id;
};

}  // namespace

fs::path thumbnails_dir() {
  const char* home = std::getenv("HOME");
  fs::path root;
  // An empty HOME counts as unset; joined as it is, it would give a path relative to the working
  // directory.
  if (home != nullptr && *home != '\0') {
    root = home;
  } else {
    std::error_code ec;
    root = fs::temp_directory_path(ec);
    if (ec) root = "/tmp";
  }
  return root / ".peluclass" / "thumbnails";
}

std::optional<std::pair<std::string, std::vector<std::uint8_t>>> fetch_thumbnail(
    const ControlClient& client, const Json& item, const fs::path& cache) {
  const Json* version = member(item, "assetVersionId");
  // The version id becomes a file name in store, so text that is no UUID is refused before
  // anything is downloaded.
  if (version == nullptr || !version->is_string() ||
      !base::Uuid::parse(version->get_ref<const std::string&>()))
    return std::nullopt;
  const std::string version_id = version->get<std::string>();
  const Json& blob = base::json::member_or_null(item, "blob");
  const Json* size_text = member(blob, "bytes");
  if (size_text == nullptr || !size_text->is_string()) return std::nullopt;
  const auto size = ::materials::parse_size(size_text->get_ref<const std::string&>());
  if (!size || *size == 0 || *size > kMaxThumbnailBytes) return std::nullopt;
  auto bytes = fetch_image(client, item, *size);
  // fetch_image may return fewer bytes than declared, or one too many, so the length has to match
  // exactly.
  if (!bytes || bytes->size() != *size) return std::nullopt;
  const Json* sha = member(blob, "sha256");
  // Compared as text, so the digest has to arrive in lower-case hex.
  if (sha == nullptr || !sha->is_string() ||
      base::hex_lower(base::sha256(*bytes)) != sha->get_ref<const std::string&>())
    return std::nullopt;
  store(cache, version_id, *bytes);
  return std::pair{version_id, std::move(*bytes)};
}

std::expected<std::vector<Thumbnail>, std::string> thumbnail_grants(
    const ControlClient& client, std::string_view tenant, std::string_view course_id,
    const std::vector<model::assets::Asset>& assets, const fs::path& cache) {
  std::vector<Thumbnail> result;
  std::vector<Missing> missing;
  for (const auto& asset : assets) {
    if (!asset.current_version_id) continue;
    const std::string& version = *asset.current_version_id;
    // The same rule as in fetch_thumbnail: only a UUID is used to form a cache path; anything else
    // goes straight to the misses.
    if (base::Uuid::parse(version)) {
      if (auto cached = read_cached(cache / (version + ".jpg"))) {
        result.push_back({version, std::move(*cached)});
        continue;
      }
    }
    missing.push_back({asset.id, version});
  }
  // 450 misses make three requests: 0 to 199, 200 to 399 and 400 to 449.
  for (std::size_t start = 0; start < missing.size(); start += kThumbnailBatch) {
    const std::size_t end = std::min(missing.size(), start + kThumbnailBatch);
    auto path = asset_path(tenant, "thumbnail-grants");
    if (!path) return std::unexpected(path.error());
    Json body = Json::object();
    body["courseId"] = std::string(course_id);
    Json ids = Json::array();
    for (std::size_t i = start; i < end; ++i) ids.push_back(missing[i].asset_id);
    body["assetIds"] = std::move(ids);

    std::map<std::string, std::vector<std::uint8_t>> fetched;
    auto answer = client.request<Json>("POST", *path, body);
    // A failed request leaves this null, and the batch's assets are then reported without bytes
    // instead of failing the whole call.
    const Json* items = answer ? member(*answer, "items") : nullptr;
    if (items != nullptr && items->is_array() && !items->empty()) {
      const std::size_t n = items->size();
      // Rounded up, so there are never more than six chunks: 200 items give 34 each with 30 in the
      // last, and 7 items give 2, 2, 2 and 1 on four threads.
      const std::size_t chunk = (n + kThumbnailThreads - 1) / kThumbnailThreads;
      // Sized up front, so each worker writes only to its own slots and no lock is needed.
      std::vector<std::optional<std::pair<std::string, std::vector<std::uint8_t>>>> got(n);
      {
        // The jthreads join when this inner block ends, before the results are read. Each worker
        // copies "from", which the loop goes on changing.
        std::vector<std::jthread> workers;
        for (std::size_t from = 0; from < n; from += chunk) {
          workers.emplace_back([&, from] {
            for (std::size_t i = from; i < std::min(n, from + chunk); ++i)
              got[i] = fetch_thumbnail(client, (*items)[i], cache);
          });
        }
      }
      for (auto& entry : got)
        if (entry) fetched[entry->first] = std::move(entry->second);  // the later item wins
    }
    for (std::size_t i = start; i < end; ++i) {
      Thumbnail thumbnail{missing[i].version_id, std::nullopt};
      if (auto found = fetched.find(missing[i].version_id); found != fetched.end()) {
        thumbnail.bytes = std::move(found->second);
        // Removed once its bytes are moved out, so a repeated version finds no entry rather than
        // an emptied one.
        fetched.erase(found);
      }
      result.push_back(std::move(thumbnail));
    }
  }
  return result;
}

}  // namespace control::materials
