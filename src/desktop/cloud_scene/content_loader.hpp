#pragma once
// The load of one shared material's content on a background thread: the courseware cache, the
// teacher's own file or the service's copy, then a decoded picture, a private PDF or video file,
// an unpacked courseware folder or a checked web address.
#include <cstdint>
#include <expected>
#include <filesystem>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "core/base/json.hpp"
#include "core/base/uuid.hpp"
#include "core/control/scene/materials.hpp"
#include "core/scene/web_address.hpp"
#include "desktop/cloud_scene/material_load.hpp"

namespace cloud_scene {

inline constexpr std::string_view kOtherAdapter = "尚未支持此网页适配器";
inline constexpr std::string_view kNoWebAddress = "网页地址缺失";
inline constexpr std::string_view kPdfNoPageIds = "PDF 清单缺少页码";
inline constexpr std::string_view kPdfBadPageId = "PDF 页码无效";
inline constexpr std::string_view kPdfPagesDiffer = "PDF 页数与清单不符";
inline constexpr std::string_view kPictureFormat = "图片格式无效";
inline constexpr std::string_view kPictureDecode = "图片解码失败或超出限制";
inline constexpr std::string_view kWebAdapter = "isolated-web-v1";
inline constexpr std::string_view kPdfDefaultLabel = "课堂 PDF";
inline constexpr int kPreviewSide = 128;
inline constexpr int kLargeSide = 1024;

// What a load reads besides its request; shared by every load of one class view.
struct ContentSources {
  std::shared_ptr<control::scene::MaterialFiles> files;
  std::filesystem::path courseware_cache;
  scene::web_address::CoursewareHosts hosts;
};

// The "pageId" of every element in order; an empty array gives none.
std::expected<std::vector<base::Uuid>, std::string> manifest_page_ids(
    const base::json::Json& pages);

// The content the manifest's kind makes of the original's bytes (a web link uses none).
MaterialLoadResult content_of(const base::json::Json& manifest, std::vector<std::uint8_t> bytes,
                              const std::string& label, bool large, const ContentSources& sources);

// The whole load of one material; a failure carries the scene read right after it.
MaterialLoadResult load_material_content(const MaterialLoadRequest& request,
                                         const ContentSources& sources);

MaterialLoader content_loader(ContentSources sources);

}  // namespace cloud_scene
