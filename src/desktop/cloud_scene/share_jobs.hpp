#pragma once
// The two slow jobs behind a placeholder: a local file or courseware folder uploaded, a web link
// registered, and either shared into the class. Blocking; background executor only.
#include <expected>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>

#include "core/control/room/room_client.hpp"
#include "core/materials/progress.hpp"
#include "core/model/preparation.hpp"
#include "desktop/cloud_scene/insert.hpp"

namespace cloud_scene {

inline constexpr std::string_view kPackingText = "正在打包课件…";
inline constexpr std::string_view kSavingPageText = "正在保存网页…";
inline constexpr std::string_view kCheckingFileText = "正在校验文件…";
inline constexpr std::string_view kPackageUnreadable = "无法读取课件包";
inline constexpr std::string_view kDownloadCheckVariable = "WEXA_COURSEWARE_DOWNLOAD_CHECK";
inline constexpr std::size_t kWebTitleLimit = 60;

// "已打包 {} 个文件{}，正在上传…", the skipped files in brackets when there are any.
std::string packed_text(std::size_t files, std::size_t skipped);
// The host part of an address (after "://", before "/", "?" or "#"), its first 60 characters.
std::string web_page_title(std::string_view address);

struct LocalFileJob {
  control::room::RoomHandle room;
  std::filesystem::path path;
  std::string course_id;
  std::shared_ptr<materials::ProgressText> progress;
  std::shared_ptr<materials::CancelFlag> cancel;
  bool is_folder = false;
  model::preparation::LessonStage stage = model::preparation::LessonStage::teach;
  std::filesystem::path courseware_cache;
  // The bytes the upload has taken, which the sender's transfer list shows.
  std::shared_ptr<materials::TransferProgress> transfer =
      std::make_shared<materials::TransferProgress>();
};

struct WebLinkJob {
  control::room::RoomHandle room;
  std::string course_id;
  std::string name;
  std::string url;
  std::shared_ptr<materials::ProgressText> progress;
  model::preparation::LessonStage stage = model::preparation::LessonStage::teach;
};

// The shared item, the path and whether the board may show it from that file (not for a
// presentation, which the service converts, nor for a folder, which was packed).
std::expected<SharedLocalFile, std::string> share_local_file(const LocalFileJob& job);
std::expected<ClassMaterial, std::string> save_web_link(const WebLinkJob& job);

}  // namespace cloud_scene
