#include "desktop/cloud_scene/local_cache.hpp"

#include "core/base/private_file.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cmath>
#include <random>

namespace cloud_scene {
namespace fs = std::filesystem;
namespace {

std::atomic<std::uint64_t> g_pdf_bytes{0};

bool reserve(std::uint64_t size) {
  std::uint64_t held = g_pdf_bytes.load();
  do {
    if (held + size > kPdfCacheBudget) return false;
  } while (!g_pdf_bytes.compare_exchange_weak(held, held + size));
  return true;
}

void give_back(std::uint64_t size) { g_pdf_bytes.fetch_sub(size); }

std::string random_part() {
  static constexpr char kChars[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
  thread_local std::mt19937_64 engine{std::random_device{}()};
  std::uniform_int_distribution<int> pick(0, 61);
  std::string out;
  for (int i = 0; i < 6; ++i) out.push_back(kChars[pick(engine)]);
  return out;
}

struct NewFile {
  int fd = -1;
  fs::path path;
};

// Never opens what is there already, nor follows a link planted under the name.
std::optional<NewFile> create_new(std::string_view prefix, std::string_view suffix) {
  auto folder = private_cache_folder();
  if (!folder) return std::nullopt;
  for (int attempt = 0; attempt < 64; ++attempt) {
    fs::path path = *folder / (std::string(prefix) + random_part() + std::string(suffix));
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd >= 0) return NewFile{fd, std::move(path)};
    if (errno != EEXIST) return std::nullopt;
  }
  return std::nullopt;
}

bool write_all(int fd, const std::vector<std::uint8_t>& bytes) {
  return base::write_all(fd, std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
}

}  // namespace

CachedVideo::~CachedVideo() {
  std::error_code ec;
  fs::remove(path_, ec);
}

std::expected<fs::path, std::string> private_cache_folder() {
  std::error_code ec;
  const fs::path folder = fs::temp_directory_path(ec) / ("pelu-cache-" + std::to_string(::getuid()));
  if (ec) return std::unexpected(ec.message());
  if (::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) return std::unexpected("mkdir");
  struct stat st{};
  // Another user's folder, or a link, under our name is not ours to write into.
  if (::lstat(folder.c_str(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != ::getuid())
    return std::unexpected("cache folder not private");
  if ((st.st_mode & 0777) != 0700 && ::chmod(folder.c_str(), 0700) != 0)
    return std::unexpected("cache folder not private");
  return folder;
}

std::expected<PdfDocument, std::string> check_pdf_pages(std::string name, pdf::PdfSource source) {
  auto sizes = pdf::open_checked(source);
  if (!sizes) return std::unexpected(sizes.error());
  if (sizes->empty() || sizes->size() > pdf::kMaxPages) return std::unexpected(std::string(kPdfPageCount));
  PdfDocument out{std::move(source), std::move(name), {}};
  for (const auto& page : *sizes) {
    if (!std::isfinite(page.width) || !(page.width > 0) || !std::isfinite(page.height) ||
        !(page.height > 0))
      return std::unexpected(std::string(kPdfPageSize));
    const float f = std::min(kFitWidth / page.width, kFitHeight / page.height);
    out.pages.push_back({page.width * f, page.height * f});
  }
  return out;
}

std::expected<PdfDocument, std::string> cache_shared_pdf(std::string name,
                                                         std::vector<std::uint8_t> bytes) {
  const std::uint64_t size = bytes.size();
  if (size == 0 || size > kMaxCachedFileBytes) return std::unexpected(std::string(kPdfTooBig));
  if (!reserve(size)) return std::unexpected(std::string(kPdfBudgetFull));
  auto file = create_new("wexa-shared-pdf-", "");
  if (!file) {
    give_back(size);
    return std::unexpected(std::string(kPdfCacheCreate));
  }
  const bool written = write_all(file->fd, bytes);
  const bool closed = ::close(file->fd) == 0;
  if (!written || !closed) {
    std::error_code ec;
    fs::remove(file->path, ec);
    give_back(size);
    return std::unexpected(std::string(kPdfCacheWrite));
  }
  bytes = {};
  // The file and its share of the budget go with the last holder of the path.
  std::shared_ptr<const fs::path> held(new fs::path(file->path), [size](const fs::path* p) {
    std::error_code ec;
    fs::remove(*p, ec);
    give_back(size);
    delete p;
  });
  return check_pdf_pages(std::move(name), pdf::CachedFile{std::move(held)});
}

std::expected<SharedVideo, std::string> cache_class_video(std::vector<std::uint8_t> bytes) {
  if (bytes.empty() || bytes.size() > kMaxCachedFileBytes)
    return std::unexpected(std::string(kVideoTooBig));
  auto file = create_new("wexa-class-video-", ".mp4");
  if (!file) return std::unexpected(std::string(kVideoCacheCreate));
  const bool written = write_all(file->fd, bytes);
  const bool closed = ::close(file->fd) == 0;
  if (!written || !closed) {
    std::error_code ec;
    fs::remove(file->path, ec);
    return std::unexpected(std::string(kVideoCacheWrite));
  }
  return std::make_shared<const CachedVideo>(std::move(file->path));
}

std::uint64_t pdf_cache_bytes() { return g_pdf_bytes.load(); }

}  // namespace cloud_scene
