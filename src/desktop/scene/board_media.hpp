#pragma once
// The board's embedded media: the page windows of web objects and courseware, the video players
// and the records the shared board view hands over. Included by board.hpp.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <variant>
#include <vector>

#include "core/scene/object.hpp"
#include "core/scene/types.hpp"
#include "desktop/gui/gui.hpp"
#include "desktop/scene/embedded/embedded.hpp"

namespace scene {

// --- events
struct EmbeddedViewsChanged {};
struct CoursewarePointer {};
struct CoursewareConnect {
  std::optional<std::string> path;
  std::optional<web::Json> data;
  bool was_loading = false;
};
struct CoursewarePageEvent {
  Id object_id;
  std::variant<CoursewareConnect, web::Commit, web::PageState, web::Record, web::Error> event;
};
struct VideoPlaybackChanged {
  Id object;
  std::uint64_t position_ms = 0;
  bool playing = false;
};

using embedded::kDefaultPageHeight;
using embedded::kPagePixelWidth;
using embedded::SharedWebSource;
using embedded::VideoPlayer;
using embedded::WebPageHost;

inline constexpr std::size_t kMaxPageHosts = 4;
inline constexpr std::size_t kMaxVideos = 4;
inline constexpr std::string_view kTooManyPages = "最多同时打开 4 个网页";
inline constexpr std::string_view kPageOutOfView = "请先将网页完整移入画布视野，再点击操作网页";
inline constexpr std::string_view kTooManyVideos = "本轮每张白板最多 4 个视频素材，请先删除一个";
inline constexpr std::string_view kBadVideoFile = "请选择可读取的 MP4 / MOV / M4V 视频文件";
inline constexpr std::string_view kVideoInserted = "视频素材已插入，点击播放；声音只在本机播放";
inline constexpr std::string_view kVideoRefused = "请老师允许课件操作，音量可单独调整";
// The titles of a shared material's placeholder and of the video or PDF it turns into.
inline constexpr std::string_view kMaterialLabel = "课堂素材";
inline constexpr std::string_view kVideoLabel = "课堂视频";
inline constexpr std::string_view kPdfLabel = "课堂 PDF";
inline constexpr double kFollowPlaying = 0.35;
inline constexpr double kFollowPaused = 0.08;
inline constexpr double kEndSlack = 0.04;

struct Sound {
  std::uint8_t percent = 100;
  bool muted = false;
};

// One listed object of the shared document, in its drawing order.
struct SharedRecord {
  Id id;
  Rect frame;
  std::uint32_t field = 0;
  std::uint8_t kind = 0;  // 0 a material on the board, else a stage window
  Id source;
  std::string title;
};
using SharedNames = std::unordered_map<Id, std::pair<std::string, std::string>, IdHash>;

// Where a page window goes this frame, window pixels.
struct PagePlacement {
  gui::Bounds screen;  // the object's rectangle
  gui::Bounds clip;    // its part inside the board (may be empty or negative)
  gui::Bounds page;    // the letterboxed page
  float scale = 0;
  bool on_screen() const { return clip.size.width > 1 && clip.size.height > 1; }
  bool whole_inside(const gui::Bounds& board) const;
};
PagePlacement place_page(const Rect& frame, float zoom, Vec2 pan, const gui::Bounds& board,
                         std::uint32_t design_height);
// An image of w × h pixels scaled to fit r, centred.
gui::Bounds fit_image(const gui::Bounds& r, float w, float h);
// Occluders (kind 0, x, y, w, h in page CSS pixels, widened by 1) of the candidates that overlap
// the page strictly.
std::vector<float> page_occluders(const PagePlacement& placement,
                                  const std::vector<gui::Bounds>& candidates);
// Occluders of window rectangles cut out exactly (ink and text over the page): those that meet
// the page, in page CSS pixels, not widened.
std::vector<float> hole_occluders(const PagePlacement& placement,
                                  const std::vector<gui::Bounds>& holes);
// A 64-bit hash of the floats' bit patterns; never 0, the value a new host starts with.
std::uint64_t occluder_hash(const std::vector<float>& floats);

// The video position a video object's content carries, in seconds.
double video_position(const VideoContent& video);
void set_video_position(VideoContent& video, double seconds);

}  // namespace scene
