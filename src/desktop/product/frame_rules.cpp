/*
 * Derives the frame's short texts and the pill's visibility from the current state, for the caller
 * to draw. The functions keep nothing between calls: a changed route, role, status or upload count
 * shows up only when they are called again.
 */
#include "desktop/product/frame_rules.hpp"

#include <algorithm>

namespace product {

using Page = ProductRoute::Page;
using sidebar::SidebarSection;

std::string page_title(const ProductRoot& root, const gui::App& app) {
  // A site page has no title here, so the route it returns to is titled instead. Should that route
  // be a site page too, the title comes out empty.
  const ProductRoute& shown = root.route.page == Page::Site ? root.site_return_route : root.route;
  const bool student = root.role_in_studio() == "student";
  const char* separator = "  /  ";
  switch (shown.page) {
    case Page::Home:
      return "首页";
    case Page::Courses:
      return "我的课程";
    case Page::Schedule:
      return student ? root.section_title(SidebarSection::Lessons, "课程") + separator + "课表"
                     : "课程表";
    case Page::Account:
      return "账号设置";
    case Page::Preparations:
      return "备课空间";
    case Page::Materials:
      return "素材库";
    case Page::Course: {
      if (!student) return "我的课程";
      // This generic word stays as the title when no listed course has the route's id.
      std::string course = "课程";
      for (const control::Course& c : root.courses())
        if (c.id == shown.id) {
          course = c.title;
          break;
        }
      return root.section_title(SidebarSection::Lessons, "课程") + separator + course;
    }
    case Page::Students:
      return "我的学生";
    case Page::Student:
      return std::string("我的学生") + separator + root.student_title(shown.id, app);
    case Page::Lessons:
      return student ? root.section_title(SidebarSection::Lessons, "课程") : "首页";
    case Page::Homework:
      return student ? root.section_title(SidebarSection::Homework, "作业") : "首页";
    case Page::Record:
      return student ? root.section_title(SidebarSection::Record, "学习档案") : "首页";
    case Page::Personal:
      return student ? "个人资料" : "首页";
    case Page::Site:
      return "";
  }
  // The switch has no default, so a compiler can point out a page added later without a title.
  return "";
}

bool status_pill_shown(const ProductRoot& root) {
  if (root.status.empty()) return false;
  return root.status_is_error || root.busy || root.route.page == Page::Account;
}

std::string upload_line_text(const control::recordings::RecordingUploadProgress& progress) {
  std::string suffix;
  if (progress.active) {
    // Raised to at least 1 because it is the divisor below. With 1 of 3 sent the share is 100 / 3
    // = 33.
    const std::uint64_t total = std::max<std::uint64_t>(progress.total, 1);
    // Divided first where the product could pass 64 bits.
    const std::uint64_t share = progress.sent > UINT64_MAX / 100 ? progress.sent / total * 100
                                                                 : progress.sent * 100 / total;
    // The cap matters when more is sent than the total says: 5 sent of a total of 0 gives 500,
    // shown as 100.
    suffix = "（" + std::to_string(std::min<std::uint64_t>(share, 100)) + "%）";
  }
  return "正在上传课堂录像" + suffix + "，请不要退出 PeluClass…";
}

std::string strip_brand_suffix(std::string_view title) {
  auto space = [](char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v';
  };
  while (!title.empty() && space(title.front())) title.remove_prefix(1);
  while (!title.empty() && space(title.back())) title.remove_suffix(1);
  constexpr std::string_view kSeparator = " \u00B7 ";
  // Only the last separator is tried, so "A · B · 佩露" becomes "A · B", while "佩露 · A" stays whole.
  const auto at = title.rfind(kSeparator);
  if (at != std::string_view::npos && title.substr(at + kSeparator.size()).starts_with("佩露"))
    return std::string(title.substr(0, at));
  return std::string(title);
}

}  // namespace product
