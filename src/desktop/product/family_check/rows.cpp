/*
 * Reduces a sidebar to rows of title and lit flag, then compares them and writes them out as text.
 * The rows come either from a live root or from the built-in entries of a role, and both paths go
 * through the same visibility filter, so a difference between them comes from the entries or the
 * lighting and not from the role rule. The row text quotes its titles, which keeps a title holding
 * a quote or a line break on one readable line.
 */
#include "desktop/product/family_check/rows.hpp"

#include <algorithm>
#include <cstdio>

namespace product::family_check {

std::string debug_quoted(std::string_view text) {
  std::string out = "\"";
  for (const char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    switch (c) {
      case '"':
        out += "\\\"";
        break;
      case '\\':
        out += "\\\\";
        break;
      case '\n':
        out += "\\n";
        break;
      case '\r':
        out += "\\r";
        break;
      case '\t':
        out += "\\t";
        break;
      default:
        if (byte < 0x20 || byte == 0x7F) {
          char escaped[16];
          std::snprintf(escaped, sizeof escaped, "\\u{%x}", byte);
          out += escaped;
        } else {
          out.push_back(c);
        }
    }
  }
  out.push_back('"');
  return out;
}

std::string rows_text(const Rows& rows) {
  std::string out = "[";
  for (std::size_t i = 0; i < rows.size(); ++i) {
    if (i > 0) out += ", ";
    out += "(" + debug_quoted(rows[i].title) + ", " + (rows[i].lit ? "true" : "false") + ")";
  }
  return out + "]";
}

std::ostream& operator<<(std::ostream& out, const Rows& rows) {
  return out << rows_text(rows);
}

bool same_rows(const Rows& a, const Rows& b) {
  return a == b;
}

Rows sidebar_rows(const ProductRoot& root) {
  Rows rows;
  const std::string role = root.role_in_studio();
  for (const sidebar::SidebarEntry& entry : sidebar::visible_entries(root.sidebar_entries, role))
    rows.push_back({entry.title, root.entry_is_current(entry)});
  return rows;
}

Rows default_sidebar(std::string_view role, std::string_view lit_title) {
  Rows rows;
  // Kept in a named local so that the entries outlive the loop over the filtered result.
  const sidebar::Entries entries = sidebar::default_entries(role);
  for (const sidebar::SidebarEntry& entry : sidebar::visible_entries(entries, role))
    rows.push_back({entry.title, entry.title == lit_title});
  return rows;
}

bool only_homework_lit(const Rows& rows) {
  return std::ranges::all_of(
      rows, [](const SidebarRow& row) { return row.lit == (row.title == "作业"); });
}

bool has_lessons(const Rows& rows) {
  return std::ranges::any_of(rows, [](const SidebarRow& row) { return row.title == "课程"; });
}

std::vector<std::string> lit_titles(const Rows& rows) {
  std::vector<std::string> out;
  for (const SidebarRow& row : rows)
    if (row.lit) out.push_back(row.title);
  return out;
}

std::vector<std::string> titles(const Rows& rows) {
  std::vector<std::string> out;
  for (const SidebarRow& row : rows) out.push_back(row.title);
  return out;
}

}  // namespace product::family_check
