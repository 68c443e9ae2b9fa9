/*
 * Works out the website address, builds study page addresses on it and reads join codes from
 * pasted text. website_base_for picks between the environment, a loopback service and the build's
 * address; study_page_url takes whatever base it is given and checks it again. parse_join_code
 * first narrows the text to a candidate, then cleans and checks that candidate, so links and bare
 * codes meet the same final test.
 */
#include "core/control/site/site.hpp"

#include <cstdlib>

#include "core/base/utf8.hpp"
#include "core/control/service_address.hpp"

namespace control::site {
namespace {

// The Unicode White_Space property.
bool white_space(char32_t c) {
  return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680 ||
         (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F || c == 0x205F ||
         c == 0x3000;
}

// Works from both ends on whole code points and stops at the first one that is no white space or
// does not decode.
std::string_view trim(std::string_view text) {
  // Trimming takes every white-space character, not only ASCII ones.
  while (!text.empty()) {
    const auto first = base::utf8::decode(text, 0);
    if (!first.code_point || !white_space(*first.code_point)) break;
    text.remove_prefix(first.length);
  }
  while (!text.empty()) {
    // The last character may span several bytes, so the start steps back over continuation bytes
    // (10xxxxxx) to its lead byte: for U+3000, E3 80 80, it moves back two.
    std::size_t start = text.size() - 1;
    while (start > 0 && (static_cast<unsigned char>(text[start]) & 0xC0) == 0x80) --start;
    // The decoded character must end exactly at the end of the text, otherwise the trailing bytes
    // are malformed and stay.
    const auto last = base::utf8::decode(text, start);
    if (!last.code_point || !white_space(*last.code_point) || start + last.length != text.size())
      break;
    text.remove_suffix(text.size() - start);
  }
  return text;
}

// Text that does not parse as a URL is taken whole as a bare code. A link with another scheme or
// without the expected part gives nothing, and the first "c" pair wins when there are several.
std::optional<std::string> candidate_of(std::string_view text) {
  auto url = base::Url::parse(text);
  if (!url) return std::string(text);
  const std::string& scheme = url->scheme();
  if (scheme == "http" || scheme == "https") {
    if (!url->query()) return std::nullopt;
    for (auto& [name, value] : base::form::decode(*url->query()))
      if (name == "c") return value;
    return std::nullopt;
  }
  if (scheme == "peluclass") {
    if (url->host() != std::optional<std::string>("join")) return std::nullopt;
    std::string path = url->path();
    const auto start = path.find_first_not_of('/');
    // An empty string is returned when no code follows, and the length check in parse_join_code
    // refuses it.
    return start == std::string::npos ? std::string() : path.substr(start);
  }
  return std::nullopt;
}

}  // namespace

std::string website_base() {
  if (const char* value = std::getenv("WEXA_WEBSITE_URL")) return value;
  return PELU_WEBSITE_URL;
}

std::string website_base_for(std::string_view service_address) {
  // Checked first, so the environment setting wins even over a loopback service.
  if (std::getenv("WEXA_WEBSITE_URL")) return website_base();
  if (auto service = normalize_service_address(service_address);
      service && base::is_loopback_host(*service)) {
    // Resolving "/" drops the service's own path and keeps its scheme, host and port.
    if (auto root = service->resolve("/")) return root->href();
  }
  return website_base();
}

std::expected<base::Url, std::string> study_page_url(std::string_view base, const StudyPage& page) {
  auto checked = normalize_service_address(base);
  if (!checked) return std::unexpected(checked.error());
  std::string_view path;
  std::vector<std::pair<std::string, std::string>> query;
  std::optional<std::string> fragment;
  switch (page.kind) {
    case StudyPage::Kind::AssignHomework:
      path = "study/student/";
      query = {{"student", page.id}, {"assign", "1"}};
      fragment = "homework";
      break;
    case StudyPage::Kind::Homework:
      path = "study/homework/";
      query = {{"id", page.id}};
      break;
    case StudyPage::Kind::Bank:
      path = "study/bank/";
      query = {{"student", page.id}};
      break;
    case StudyPage::Kind::Learn:
      path = "study/learn/";
      query = {{"student", page.id}};
      if (page.bank) query.emplace_back("bank", *page.bank);
      break;
  }
  // The query must come before the fragment. Assigning homework to student "42" gives
  // "study/student/?student=42&assign=1#homework"; an id with reserved characters stays inside its
  // pair because of the form encoding.
  std::string reference(path);
  reference += "?" + base::form::encode(query);
  if (fragment) reference += "#" + *fragment;
  auto url = checked->resolve(reference);
  if (!url) return std::unexpected("网页地址无效");
  return std::move(*url);
}

std::optional<std::string> parse_join_code(std::string_view text) {
  auto candidate = candidate_of(trim(text));
  if (!candidate) return std::nullopt;
  std::string code;
  for (std::size_t at = 0; at < candidate->size();) {
    const auto decoded = base::utf8::decode(*candidate, at);
    const std::string_view bytes(candidate->data() + at, decoded.length);
    at += decoded.length;
    if (decoded.code_point && (white_space(*decoded.code_point) || *decoded.code_point == U'-'))
      continue;
    // Bytes that do not decode are kept, so that the checks below refuse the text instead of
    // overlooking them.
    code += bytes;
  }
  // ASCII only: a letter outside it (U+017F "ſ" upper-cases to "S") is no code character.
  for (char& c : code)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  // The size counts bytes. "abcde-23456" has become "ABCDE23456" by now and passes; 0, 1, I, L and
  // O are not in the alphabet and are refused, not mapped to a similar character.
  if (code.size() != kCodeLength) return std::nullopt;
  for (char c : code)
    if (kCodeAlphabet.find(c) == std::string_view::npos) return std::nullopt;
  return code;
}

}  // namespace control::site
