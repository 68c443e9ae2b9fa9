/*
 * Checks web addresses and translates between page addresses and the entry paths of courseware.
 * package_path_from_url goes from a reported address to an entry, courseware_entry_target from an
 * entry to what the page should open, and both hold the entry to valid_entry_path.
 * is_hosted_courseware builds on parse, which yields the normalised address. deck_height reads a
 * package's deck file and falls back to a default height whenever any step fails. The one lasting
 * state is the host settings, built on the first call of configured_hosts.
 */
#include "core/scene/web_address.hpp"

#include <cmath>
#include <cstdlib>
#include <fstream>
#include <sstream>

#include "core/base/url.hpp"
#include "core/base/utf8.hpp"
#include "core/model/service/preparation.hpp"

namespace scene::web_address {

namespace {

bool is_space(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v';
}

std::string_view trim(std::string_view s) {
  while (!s.empty() && is_space(s.front())) s.remove_prefix(1);
  while (!s.empty() && is_space(s.back())) s.remove_suffix(1);
  return s;
}

bool is_hex(char c) {
  return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}
// Expects a character that is_hex accepts; anything else gives a meaningless number.
int hex_value(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return c - 'A' + 10;
}

// Strict percent-decoding: a "%" must introduce two hexadecimal digits.
std::optional<std::string> strict_decode(std::string_view s) {
  std::string out;
  out.reserve(s.size());
  for (std::size_t i = 0; i < s.size(); ++i) {
    if (s[i] != '%') {
      out.push_back(s[i]);
      continue;
    }
    // Both digits must be there: "%41" becomes "A", while "%4" or "%zz" fails the whole text.
    if (i + 2 >= s.size() || !is_hex(s[i + 1]) || !is_hex(s[i + 2])) return std::nullopt;
    out.push_back(static_cast<char>(hex_value(s[i + 1]) * 16 + hex_value(s[i + 2])));
    i += 2;
  }
  // Checked after decoding, because escapes can form bytes that are not UTF-8, such as a lone
  // "%ff".
  if (!base::utf8::is_valid(out)) return std::nullopt;
  return out;
}

}  // namespace

SourceKind source_kind(const WebSource& source) {
  if (std::holds_alternative<HostedCourseware>(source)) return SourceKind::Hosted;
  if (std::holds_alternative<CoursewarePackage>(source)) return SourceKind::Package;
  return SourceKind::Plain;
}

// Text that does not parse gets one message; every other refusal, an overlong address included,
// gets the HTTPS message. The length limit applies to the text as typed, not to the normalised
// form.
std::expected<std::string, std::string> parse(std::string_view text) {
  const auto url = base::Url::parse(text);
  if (!url) return std::unexpected(std::string(kNotAnAddress));
  if (text.size() > kMaxAddressBytes || url->scheme() != "https" || !url->host() ||
      url->host()->empty() || !url->username().empty() || !url->password().empty()) {
    return std::unexpected(std::string(kHttpsOnly));
  }
  return url->href();
}

bool is_hosted_courseware(std::string_view text, const CoursewareHosts& hosts) {
  const std::string_view prefix = hosts.hosted_prefix;
  // Every text starts with an empty prefix, so without this test an unset prefix would match any
  // accepted address.
  if (prefix.empty() || !text.starts_with(prefix)) return false;
  const auto normalised = parse(text);
  // "…/courseware/../x" starts with the prefix as typed but leaves it once normalised.
  return normalised && std::string_view(*normalised).starts_with(prefix);
}

// Expects an assignment whose value, between the head and a closing ";", is what Deck::from_slice
// reads. A text that differs in shape gives the default height.
std::uint32_t deck_height_from_text(std::string_view text) {
  constexpr std::string_view kHead = "window.__DECK__ =";
  text = trim(text);
  if (!text.starts_with(kHead)) return kDefaultDeckHeight;
  text = trim(text.substr(kHead.size()));
  if (!text.ends_with(';')) return kDefaultDeckHeight;
  text.remove_suffix(1);
  const auto deck = model::service::Deck::from_slice(text);
  if (!deck) return kDefaultDeckHeight;
  const float width = deck->size.width;
  const float height = deck->size.height;
  // Infinite sizes read (1e39 as a float); their ratio is no height.
  if (!std::isfinite(width) || !std::isfinite(height) || !(width > 0) || !(height > 0)) {
    return kDefaultDeckHeight;
  }
  // Scales the deck to a width of 1024: 1600 by 900 gives 576. The product can overflow to
  // infinity even for finite sizes, hence the second finite check.
  const float pixels = std::round(height * 1024.0f / width);
  if (!std::isfinite(pixels)) return kDefaultDeckHeight;
  // Limiting before the cast keeps the conversion to an integer in range.
  if (pixels <= 256) return 256;
  if (pixels >= 4096) return 4096;
  return static_cast<std::uint32_t>(pixels);
}

std::uint32_t deck_height(const std::optional<std::string>& package_folder) {
  if (!package_folder) return kDefaultDeckHeight;
  std::ifstream file(*package_folder + "/deck.js", std::ios::binary);
  if (!file) return kDefaultDeckHeight;
  std::ostringstream text;
  text << file.rdbuf();
  if (file.bad()) return kDefaultDeckHeight;
  return deck_height_from_text(text.str());
}

// "a/b.html" gives "a/". The result is a view into the argument and must not outlive it.
std::string_view directory_prefix(std::string_view text) {
  const auto slash = text.rfind('/');
  if (slash == std::string_view::npos) return text;
  return text.substr(0, slash + 1);
}

std::optional<std::string> package_path_from_url(SourceKind kind, std::string_view page_address,
                                                 std::string_view reported,
                                                 const CoursewareHosts& hosts) {
  // The query and fragment go first, so "a%20b.html?x=1" after the base yields the entry "a
  // b.html".
  const std::string_view p = reported.substr(0, reported.find_first_of("?#"));
  std::string base;
  switch (kind) {
    case SourceKind::Plain:
      return std::nullopt;
    case SourceKind::Hosted:
      base = directory_prefix(page_address);
      if (!p.starts_with(base)) return std::nullopt;
      break;
    case SourceKind::Package: {
      const std::string virtual_host = hosts.package_origin + "/";
      if (p.starts_with(kPackagePrefix)) {
        base = kPackagePrefix;
      } else if (!hosts.package_origin.empty() && p.starts_with(virtual_host)) {
        base = virtual_host;
      } else {
        return std::nullopt;
      }
      break;
    }
  }
  // An address that ends right at the base shows the default entry.
  if (p.size() == base.size()) return std::string(kDefaultEntry);
  auto entry = strict_decode(p.substr(base.size()));
  // The rules apply to the decoded text, so a ".." segment written as "%2e%2e" is refused too.
  if (!entry || !valid_entry_path(*entry)) return std::nullopt;
  return entry;
}

bool valid_entry_path(std::string_view entry) {
  if (entry.empty() || entry.size() > 512 || entry.front() == '/') return false;
  // The length is given because the literal starts with NUL; without it the set would be read as
  // empty.
  if (entry.find_first_of(std::string_view("\0#:?\\", 5)) != std::string_view::npos) return false;
  std::size_t start = 0;
  // The <= gives a trailing "/" one more round: "a/" ends with an empty segment and is refused.
  while (start <= entry.size()) {
    std::size_t end = entry.find('/', start);
    if (end == std::string_view::npos) end = entry.size();
    const std::string_view segment = entry.substr(start, end - start);
    if (segment.empty() || segment == "." || segment == "..") return false;
    start = end + 1;
  }
  return true;
}

std::optional<std::string> editing_student(const base::json::Json& participants) {
  if (!participants.is_array()) return std::nullopt;
  // Both helpers check the type before reading, so a missing key or a right stored as the text
  // "true" counts as not matching.
  auto text_is = [](const base::json::Json& p, const char* key, std::string_view value) {
    const auto it = p.find(key);
    return it != p.end() && it->is_string() && it->get_ref<const std::string&>() == value;
  };
  auto is_true = [](const base::json::Json& p, const char* key) {
    const auto it = p.find(key);
    return it != p.end() && it->is_boolean() && it->get<bool>();
  };
  for (const auto& p : participants) {
    if (!p.is_object()) continue;
    if (text_is(p, "role", "student") && text_is(p, "status", "present") &&
        is_true(p, "canWriteBoard") && is_true(p, "canEditMaterials")) {
      const auto id = p.find("id");
      if (id != p.end() && id->is_string()) return id->get<std::string>();
      // The search ends at the first participant who matches, even when that one has no text id.
      return std::nullopt;
    }
  }
  return std::nullopt;
}

const CoursewareHosts& configured_hosts() {
  // Built once, on first use, so later changes to the environment variable have no effect. An
  // empty variable counts as unset. package_origin stays empty here, which leaves only the package
  // prefix form for package pages.
  static const CoursewareHosts hosts = [] {
    CoursewareHosts h;
    const char* set = std::getenv("PELU_COURSEWARE_PREFIX");
    h.hosted_prefix = set && *set ? set : "https://peluclass.com/courseware/";
    return h;
  }();
  return hosts;
}

std::optional<std::string> courseware_entry_target(SourceKind kind, std::string_view page_address,
                                                   std::string_view entry) {
  if (kind == SourceKind::Plain || !valid_entry_path(entry)) return std::nullopt;
  std::string target;
  if (kind == SourceKind::Package) {
    target = entry;
  } else if (entry == kDefaultEntry && page_address.ends_with('/')) {
    target = page_address;
  } else {
    const auto directory = base::Url::parse(directory_prefix(page_address));
    if (!directory) return std::nullopt;
    // The path rules exclude ":", "?", "#" and a leading "/", so the entry cannot be read as
    // another scheme or host, or carry a query or fragment.
    const auto resolved = directory->resolve(entry);
    if (!resolved) return std::nullopt;
    target = resolved->href();
    // An entry such as "%2e%2e/x" passes the path rules but climbs out once resolved; a
    // courseware page never leaves its own folder.
    if (!target.starts_with(directory->href())) return std::nullopt;
  }
  // The entry holds no NUL by now, but a page address copied above has not been checked for one.
  if (target.find('\0') != std::string::npos) return std::nullopt;
  return target;
}

}  // namespace scene::web_address
