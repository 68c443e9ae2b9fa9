#pragma once
// Private local copies of downloaded PDFs and videos: files in a folder only this user can
// enter, each created new, deleted when the last holder lets go. Cached PDFs together stay
// within one process-wide budget. Plain functions, safe on any thread.
#include <cstdint>
#include <expected>
#include <filesystem>
#include <memory>
#include <string>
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

// The 0700 folder of this user's cache files in the system's temporary folder.
std::expected<std::filesystem::path, std::string> private_cache_folder();

// Opens the document and fits its pages; a refused document lets go of its source.
std::expected<PdfDocument, std::string> check_pdf_pages(std::string name, pdf::PdfSource source);
std::expected<PdfDocument, std::string> cache_shared_pdf(std::string name,
                                                         std::vector<std::uint8_t> bytes);
std::expected<SharedVideo, std::string> cache_class_video(std::vector<std::uint8_t> bytes);

// Bytes the live cached PDFs hold against the budget.
std::uint64_t pdf_cache_bytes();

}  // namespace cloud_scene
