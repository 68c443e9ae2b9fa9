// The service's own small study site: the pages the client opens in its embedded page view
// (character bank, practice, homework, a student's page), so that a local client never needs the
// production website. Each page shows its name and the id of its query.
#include <string>
#include <string_view>

#include "routes.hpp"

namespace local_service {
namespace {

struct SitePage {
  const char* path;
  const char* title;
};

constexpr SitePage kPages[] = {
    {"/study/bank/", "识字库"},
    {"/study/learn/", "识字练习"},
    {"/study/homework/", "作业"},
    {"/study/student/", "学生学习"},
};

std::string page_html(std::string_view title) {
  std::string html = "<!doctype html><html lang=\"zh-CN\"><meta charset=\"utf-8\"><title>";
  html += title;
  html += " · 佩露中文</title><body style=\"font-family: sans-serif; margin: 2rem\"><h1>";
  html += title;
  // The id goes in as text, never as markup.
  html +=
      "</h1><p id=\"who\"></p><script>const q = new URLSearchParams(location.search);"
      "const id = q.get('student') || q.get('id');"
      "document.getElementById('who').textContent = id ? '编号 ' + id : '';</script>";
  return html;
}

}  // namespace

void add_site_routes(Routes& routes) {
  for (const SitePage& page : kPages) {
    const std::string title = page.title;
    routes.get(page.path, [title](const httplib::Request&, httplib::Response& res) {
      res.set_header("Cache-Control", "no-store");
      res.set_content(page_html(title), "text/html; charset=utf-8");
    });
  }
}

}  // namespace local_service
