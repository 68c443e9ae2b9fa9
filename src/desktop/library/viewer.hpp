#pragma once
// The material viewer's records: what it shows, what its background load gives, and the
// load and page-render jobs, which run off the UI thread with their own copies.
#include <cstdint>
#include <expected>
#include <string>
#include <variant>

#include "core/model/assets.hpp"
#include "core/scene/web_address.hpp"
#include "desktop/cloud_scene/local_cache.hpp"
#include "desktop/gui/gui.hpp"
#include "desktop/library/operations.hpp"
#include "desktop/library_video/preview.hpp"
#include "desktop/library_web/preview.hpp"

namespace library {

inline constexpr std::string_view kNoWebAddress = "网页地址缺失";
inline constexpr std::string_view kBadPage = "PDF 页码无效";
inline constexpr std::string_view kRenderFailed = "PDF 渲染失败";
inline constexpr std::uint32_t kPageLongerSide = 2048;

using library_web::WebOrigin;

namespace shown {
struct Loading {};
struct Image {
  gui::Image image;
};
struct Pdf {
  cloud_scene::PdfDocument document;
  std::uint32_t page = 0;
  gui::Image image;  // the current page, or the one before it until the new one comes
};
struct Video {
  gui::Entity<library_video::Preview> view;
};
struct Web {
  gui::Entity<library_web::Preview> view;
};
struct Failed {
  std::string message;
};
}  // namespace shown
using Shown =
    std::variant<shown::Loading, shown::Image, shown::Pdf, shown::Video, shown::Web, shown::Failed>;

struct Viewer {
  Asset asset;
  Shown shown;
};

// The viewer's picture or page scaled off the UI thread to the device size it is drawn at: a
// 2048 px page resampled smoothly on the UI thread stalls the frame it first shows in.
struct DrawnPicture {
  std::uint64_t source = 0;  // the id of the image it is scaled from
  int width = 0, height = 0;
  gui::Image ready;  // none while the scale is in flight
};

namespace loaded {
struct Picture {
  gui::Image image;
};
struct Pdf {
  cloud_scene::PdfDocument document;
  gui::Image page;
};
struct Video {
  cloud_scene::SharedVideo file;
};
struct Web {
  std::string address;
  WebOrigin origin;
};
}  // namespace loaded
using LoadedMaterial = std::variant<loaded::Picture, loaded::Pdf, loaded::Video, loaded::Web>;

// Where the viewer's packages are unpacked.
std::filesystem::path courseware_cache_folder();
// The hosted-courseware prefix web links are told apart by.
const scene::web_address::CoursewareHosts& courseware_hosts();

// The render size of a page: its longer side at 2048 pixels (a NaN side is left out of the
// longer one), each side at least 1.
pdf::PixelSize page_render_size(pdf::PageSize page);

std::expected<LoadedMaterial, std::string> load_viewer_material(const Course& course,
                                                                const Asset& asset);
std::expected<gui::Image, std::string> render_viewer_page(const cloud_scene::PdfDocument& document,
                                                          std::uint32_t page);

}  // namespace library
