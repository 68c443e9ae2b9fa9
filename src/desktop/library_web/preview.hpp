#pragma once
// The library's preview of a web page: a native page of its own, hidden behind its latest
// snapshot until the user chooses to operate it. Acts on this computer only.
#include <cstdint>
#include <optional>
#include <string>

#include "core/scene/object.hpp"
#include "desktop/gui/gui.hpp"
#include "desktop/native/web_page.hpp"

namespace library_web {

// An external page, hosted courseware, or a package unpacked on disk (its folder).
using WebOrigin = scene::WebSource;
using ExternalPage = scene::PlainAddress;
using HostedCourseware = scene::HostedCourseware;
using Package = scene::CoursewarePackage;

inline constexpr std::uint32_t kSnapshotWidth = 1024;
inline constexpr std::uint32_t kMinSnapshotHeight = 256;
inline constexpr std::uint32_t kMaxSnapshotHeight = 4096;
inline constexpr std::string_view kExternalNotice = "独立网页预览 · 登录与操作不会发送给其他人";
inline constexpr std::string_view kCoursewareNotice =
    "课件预览 · 这里的操作只在本机，不会同步给学生";

std::string_view notice_text(const WebOrigin& origin);

class Preview {
 public:
  using Cx = gui::Context<Preview>;
  // Starts the 100 ms poll, which ends with the view.
  Preview(std::string address, WebOrigin origin, Cx& cx);

  gui::AnyElement render(gui::Window& window, Cx& cx);
  void toggle_interact(Cx& cx);
  void poll(Cx& cx);

  std::optional<native::WebPage> page;
  std::string address;
  native::WebStatus status;
  std::string create_error;
  WebOrigin origin;
  gui::Image snapshot;
  bool interacting = false;
  std::uint64_t snapshots_taken = 0;  // copies made from the page's pixels

 private:
  void place(gui::Bounds bounds);
  gui::Task<void> poll_task_;
};

}  // namespace library_web
