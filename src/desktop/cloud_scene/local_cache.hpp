#pragma once
// Private local copies of downloaded PDFs and videos: files in a folder only this user can
// enter, each created new, deleted when the last holder lets go. Cached PDFs together stay
// within one process-wide budget. Plain functions, safe on any thread.
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <expected>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "desktop/pdf/pdf.hpp"

namespace cloud_scene {

inline constexpr std::uint64_t kMaxCachedFileBytes = 67'108'864;  // 64 MiB
inline constexpr std::uint64_t kPdfCacheBudget = 1'073'741'824;   // 1 GiB
inline constexpr float kFitWidth = 620;
inline constexpr float kFitHeight = 720;

inline constexpr std::string_view kPdfTooBig = "PDF 大小超出限制";
inline constexpr std::string_view kPdfBudgetFull = "本机 PDF 缓存已达 1 GiB，请移除不用的课件";
inline constexpr std::string_view kPdfCacheCreate = "无法创建 PDF 私有缓存";
inline constexpr std::string_view kPdfCacheWrite = "PDF 缓存写入失败";
inline constexpr std::string_view kPdfPageCount = "支持 1–2000 页 PDF";
inline constexpr std::string_view kPdfPageSize = "PDF 页面尺寸无效";
inline constexpr std::string_view kVideoTooBig = "视频超过 64 MiB";
inline constexpr std::string_view kVideoCacheCreate = "无法创建私有视频缓存";
inline constexpr std::string_view kVideoCacheWrite = "无法保存视频缓存";

// An opened PDF: where its bytes are, its name and every page's size fitted into 620 × 720.
// Copies share the source.
struct PdfDocument {
  pdf::PdfSource source;
  std::string name;
  std::vector<pdf::PageSize> pages;
};

// A private video file, deleted when the last holder drops it.
class CachedVideo {
 public:
  explicit CachedVideo(std::filesystem::path path) : path_(std::move(path)) {}
  ~CachedVideo();
  CachedVideo(const CachedVideo&) = delete;
  CachedVideo& operator=(const CachedVideo&) = delete;
  const std::filesystem::path& path() const { return path_; }

 private:
  std::filesystem::path path_;
};
using SharedVideo = std::shared_ptr<const CachedVideo>;

inline constexpr std::uint64_t kMaxLocalPdfBytes = 134'217'728;  // 128 MiB
inline constexpr std::string_view kLocalPdfTooBig = "体验版支持 128 MB 以内的 PDF";
inline constexpr std::string_view kFileUnreadable = "无法读取文件：";
inline constexpr std::string_view kFileReadFailed = "读取失败：";

// The bytes cached PDFs hold against a limit. Reservations never pass it, also from several
// threads at once; the process has one (`pdf_budget`), tests make their own, which must outlive
// the documents cached against them.
class PdfBudget {
 public:
  explicit PdfBudget(std::uint64_t limit = kPdfCacheBudget, std::uint64_t used = 0)
      : limit_(limit), used_(used) {}
  bool reserve(std::uint64_t size);
  void give_back(std::uint64_t size) { used_.fetch_sub(size); }
  std::uint64_t used() const { return used_.load(); }

 private:
  std::uint64_t limit_;
  std::atomic<std::uint64_t> used_;
};
PdfBudget& pdf_budget();

// This process's 0700 folder for its cache files, inside this user's 0700 folder in the system's
// temporary folder. The process holds a lock in it while it lives; the first call removes the
// folders of processes that are gone (a crash leaves its files behind).
std::expected<std::filesystem::path, std::string> private_cache_folder();
// Removes the process folders under `parent` whose lock nobody holds; how many went.
std::size_t remove_dead_cache_folders(const std::filesystem::path& parent);

// Opens the document and fits its pages; a refused document lets go of its source.
std::expected<PdfDocument, std::string> check_pdf_pages(std::string name, pdf::PdfSource source);
std::expected<PdfDocument, std::string> pdf_from_bytes(std::string name,
                                                       std::vector<std::uint8_t> bytes);
// A PDF the user picked: refused above 128 MiB before it is read, and never read further than
// one byte past the limit, so a file that grows meanwhile is refused too.
std::expected<PdfDocument, std::string> check_pdf_size(const std::filesystem::path& path);
std::expected<PdfDocument, std::string> cache_shared_pdf(std::string name,
                                                         std::vector<std::uint8_t> bytes,
                                                         PdfBudget& budget = pdf_budget());
std::expected<SharedVideo, std::string> cache_class_video(std::vector<std::uint8_t> bytes);

// Bytes the live cached PDFs hold against the process's budget.
std::uint64_t pdf_cache_bytes();

}  // namespace cloud_scene
