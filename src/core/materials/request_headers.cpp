/*
 * Turns a JSON list of name and value objects into header pairs, checking each before it is
 * accepted. The list function checks type and length first, then passes each element to the
 * single-header function. The first refusal ends the work, so a caller gets the full list in its
 * given order or an error, never a part.
 */
#include "core/materials/request_headers.hpp"

namespace materials {
namespace {

using base::json::member;

constexpr std::size_t kMaxHeaders = 16;
constexpr std::size_t kMaxValueBytes = 8192;

std::string lower_ascii(std::string_view text) {
  std::string out(text);
  for (auto& c : out) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return out;
}

// Header names are case-insensitive, so the comparison uses a lower-case copy while the caller
// keeps the original spelling.
bool allowed_name(std::string_view name) {
  const std::string lower = lower_ascii(name);
  return lower == "content-md5" || lower == "content-length" || lower == "content-type" ||
         lower.starts_with("x-oss-");
}

}  // namespace

std::expected<Header, std::string> request_header(const base::json::Json& element) {
  const auto* name = member(element, "name");
  const auto* value = member(element, "value");
  if (name == nullptr || value == nullptr || !name->is_string() || !value->is_string()) {
    return std::unexpected(std::string("素材服务响应格式错误"));
  }
  const auto& name_text = name->get_ref<const std::string&>();
  const auto& value_text = value->get_ref<const std::string&>();
  // A CR or LF would end the header line early and make the rest of the value a separate header.
  if (!allowed_name(name_text) || value_text.size() > kMaxValueBytes ||
      value_text.find_first_of("\r\n") != std::string::npos) {
    return std::unexpected(std::string("文件请求包含不支持的请求头"));
  }
  return Header{name_text, value_text};
}

std::expected<std::vector<Header>, std::string> request_headers(const base::json::Json& answer,
                                                                std::string_view key) {
  const auto* list = member(answer, key);
  if (list == nullptr || !list->is_array()) {
    return std::unexpected(std::string("文件请求头格式错误"));
  }
  if (list->size() > kMaxHeaders) return std::unexpected(std::string("文件请求头过多"));
  std::vector<Header> headers;
  headers.reserve(list->size());
  for (const auto& element : *list) {
    auto header = request_header(element);
    if (!header) return std::unexpected(header.error());
    headers.push_back(std::move(*header));
  }
  return headers;
}

}  // namespace materials
