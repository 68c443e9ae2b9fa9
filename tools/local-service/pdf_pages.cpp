#include "pdf_pages.hpp"

#include <cctype>
#include <cstdio>

#include "asset_records.hpp"

namespace local_service {

namespace {

bool is_space(char c) {
  return c == ' ' || c == '\n' || c == '\r' || c == '\t' || c == '\f' || c == '\0';
}

// A name ends at white space or a delimiter; "/Pages" is a longer name, not "/Page".
bool name_ends(std::string_view bytes, std::size_t at) {
  if (at >= bytes.size()) return true;
  const char c = bytes[at];
  return is_space(c) || std::string_view("()<>[]{}/%").find(c) != std::string_view::npos;
}

}  // namespace

std::size_t pdf_page_count(std::string_view bytes) {
  if (!bytes.starts_with("%PDF-")) return 0;
  std::size_t count = 0;
  for (std::size_t at = bytes.find("/Type"); at != std::string_view::npos;
       at = bytes.find("/Type", at + 1)) {
    std::size_t name = at + 5;
    if (!name_ends(bytes, name)) continue;  // "/TypeX"
    while (name < bytes.size() && is_space(bytes[name])) ++name;
    if (bytes.substr(name, 5) == "/Page" && name_ends(bytes, name + 5)) ++count;
  }
  return count;
}

nlohmann::ordered_json pdf_page_list(const std::string& manifest_id, std::size_t count) {
  auto pages = nlohmann::ordered_json::array();
  for (std::size_t i = 0; i < count; ++i) {
    // A version 4 shaped id from the manifest and the page's place, so every read agrees.
    std::string hex = sha256_hex(manifest_id + "/page/" + std::to_string(i)).substr(0, 32);
    hex[12] = '4';
    hex[16] = "89ab"[std::stoi(hex.substr(16, 1), nullptr, 16) & 3];
    pages.push_back(
        {{"pageId", hex.substr(0, 8) + "-" + hex.substr(8, 4) + "-" + hex.substr(12, 4) + "-" +
                        hex.substr(16, 4) + "-" + hex.substr(20)}});
  }
  return pages;
}

}  // namespace local_service
