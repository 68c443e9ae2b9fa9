// The built-in menus, one menu document per role key, used when neither the service nor the
// cache gives one.
#include <algorithm>
#include <string_view>

#include "core/control/menus/menu.hpp"

namespace control::menus {
namespace {

constexpr std::string_view kDefaults = R"json({
"student": {"items": [
 {"id": "lessons", "title": {"zh": "课程", "en": "Lessons"}, "icon": "calendar", "section": "main", "target": {"kind": "native", "page": "lessons"}},
 {"id": "homework", "title": {"zh": "作业", "en": "Homework"}, "icon": "homework", "section": "main", "target": {"kind": "native", "page": "homework"}},
 {"id": "record", "title": {"zh": "学习档案", "en": "Learning record"}, "icon": "chart", "section": "main", "target": {"kind": "native", "page": "record"}},
 {"id": "freeboard", "title": {"zh": "自由白板", "en": "Whiteboard"}, "icon": "screen", "section": "more", "target": {"kind": "native", "page": "freeboard"}, "clients": ["desktop"]}
]},
"teacher": {"items": [
 {"id": "home", "title": {"zh": "首页", "en": "Home"}, "icon": "home", "section": "main", "target": {"kind": "native", "page": "home"}},
 {"id": "courses", "title": {"zh": "我的课程", "en": "My courses"}, "icon": "people", "section": "main", "target": {"kind": "native", "page": "courses"}, "clients": ["desktop"]},
 {"id": "students", "title": {"zh": "我的学生", "en": "My students"}, "icon": "student", "section": "main", "target": {"kind": "native", "page": "students"}, "clients": ["desktop", "ios"]},
 {"id": "schedule", "title": {"zh": "课程表", "en": "Schedule"}, "icon": "calendar", "section": "main", "target": {"kind": "native", "page": "schedule"}, "clients": ["desktop"]},
 {"id": "preparations", "title": {"zh": "备课空间", "en": "Lesson prep"}, "icon": "book", "section": "main", "target": {"kind": "native", "page": "preparations"}, "clients": ["desktop"]},
 {"id": "materials", "title": {"zh": "素材库", "en": "Materials"}, "icon": "folder", "section": "main", "target": {"kind": "native", "page": "materials"}, "clients": ["desktop"]},
 {"id": "quick-class", "title": {"zh": "快速上课", "en": "Quick class"}, "icon": "camera", "section": "more", "target": {"kind": "native", "page": "quick-class"}, "clients": ["desktop", "ios"]},
 {"id": "freeboard", "title": {"zh": "自由白板", "en": "Whiteboard"}, "icon": "screen", "section": "more", "target": {"kind": "native", "page": "freeboard"}, "clients": ["desktop"]},
 {"id": "account", "title": {"zh": "账号设置", "en": "Account"}, "icon": "settings", "section": "more", "target": {"kind": "native", "page": "account"}, "clients": ["desktop"]}
]}
})json";

const Json& defaults() {
  static const Json document = [] {
    auto parsed = base::json::parse(kDefaults);
    Json built = parsed ? std::move(*parsed) : Json::object();
    // Admins and owners see what teachers see.
    if (built.contains("teacher")) built["admin"] = built["owner"] = built["teacher"];
    return built;
  }();
  return document;
}

const Json* role_items(std::string_view role) {
  const Json* entry = base::json::member(defaults(), role);
  if (entry == nullptr) return nullptr;
  const Json* items = base::json::member(*entry, "items");
  return items != nullptr && items->is_array() ? items : nullptr;
}

}  // namespace

bool meant_for(const Json& item, std::string_view client) {
  const Json* clients = base::json::member(item, "clients");
  if (clients == nullptr || !clients->is_array()) return true;
  return std::ranges::any_of(*clients, [&](const Json& kind) {
    return kind.is_string() && kind.get<std::string>() == client;
  });
}

Menu default_menu(std::string_view role, std::string_view client) {
  Menu menu{std::string(role), {}, 1};
  const Json* items = role_items(role);
  if (items == nullptr) return menu;
  for (const Json& element : *items) {
    if (!meant_for(element, client)) continue;
    if (auto item = Item::from_value(element)) menu.items.push_back(std::move(*item));
  }
  return menu;
}

}  // namespace control::menus
