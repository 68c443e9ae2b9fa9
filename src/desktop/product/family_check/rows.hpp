#pragma once
// What the family check compares of a sidebar: the rows the signed-in role may see, each with
// its title and whether it is the current entry, and the built-in menu's rows for a role.
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "desktop/product/product_root.hpp"

namespace product::family_check {

struct SidebarRow {
  std::string title;
  bool lit = false;
  bool operator==(const SidebarRow&) const = default;
};
using Rows = std::vector<SidebarRow>;

// A text in double quotes, with quotes, backslashes and control characters escaped.
std::string debug_quoted(std::string_view text);
// [("课程", true), ("作业", false)]; [] when empty.
std::string rows_text(const Rows& rows);
std::ostream& operator<<(std::ostream& out, const Rows& rows);

// Same length, then row by row the same title bytes and the same flag.
bool same_rows(const Rows& a, const Rows& b);

// The root's entries the current role may see, in order, lit by the product's own rule.
Rows sidebar_rows(const ProductRoot& root);
// The role's built-in entries kept by the same role rule, lit where the title is `lit_title`.
Rows default_sidebar(std::string_view role, std::string_view lit_title);

// Every row is lit exactly when its title is "作业" (an empty list passes).
bool only_homework_lit(const Rows& rows);
// Some row is titled "课程".
bool has_lessons(const Rows& rows);
// The titles of the lit rows, in order.
std::vector<std::string> lit_titles(const Rows& rows);
std::vector<std::string> titles(const Rows& rows);

}  // namespace product::family_check
