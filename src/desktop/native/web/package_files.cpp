/*
 * Turns a package address into a regular file inside one folder, then works out how its bytes are
 * labelled and which of them a range asks for. resolve drives the lookup: package_path cuts,
 * decodes and vets the path, and the canonical file path is then compared with the canonical
 * folder. The type, policy and range functions are independent of that lookup and work on plain
 * text and sizes. Nothing here keeps state, and a refused address is reported through the return
 * value.
 */
#include "desktop/native/web/package_files.hpp"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <system_error>

#include "core/base/utf8.hpp"
#include "desktop/native/web/rules.hpp"

namespace native::web {

namespace fs = std::filesystem;

namespace {

int hex_value(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Expects decoded text, so an escaped "%2e%2e" arrives as ".." and is caught by the leading-dot
// test.
bool servable(std::string_view path) {
  if (!base::utf8::is_valid(path)) return false;
  if (path.find('\\') != std::string_view::npos || path.find('\0') != std::string_view::npos)
    return false;
  std::size_t at = 0;
  while (true) {
    const auto slash = path.find('/', at);
    const std::string_view part =
        path.substr(at, slash == std::string_view::npos ? slash : slash - at);
    // An empty part covers "/a", "a//b" and "a/" alike; a leading dot covers ".", ".." and hidden
    // names.
    if (part.empty() || part.front() == '.') return false;
    if (slash == std::string_view::npos) return true;
    at = slash + 1;
  }
}

// A decimal number as the lenient reader takes it: the leading digits, 0 when there are none.
std::uint64_t leading_number(std::string_view text) {
  std::uint64_t value = 0;
  const auto [ptr, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  // A number too large for 64 bits counts as the largest one, so it behaves as a position past the
  // end of the file and not as 0.
  if (ec == std::errc::result_out_of_range) return UINT64_MAX;
  return ptr == text.data() ? 0 : value;
}

// True for empty text as well, so callers must check separately that a number is there at all.
bool all_digits(std::string_view text) {
  return std::ranges::all_of(text, [](unsigned char c) { return std::isdigit(c) != 0; });
}

std::string lowered(std::string_view text) {
  std::string out(text);
  std::ranges::transform(out, out.begin(),
                         [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return out;
}

}  // namespace

std::optional<std::string> percent_decode(std::string_view path) {
  std::string out;
  out.reserve(path.size());
  for (std::size_t i = 0; i < path.size(); ++i) {
    if (path[i] != '%') {
      out.push_back(path[i]);
      continue;
    }
    // Both digits must lie inside the text: "%41" passes with its last digit at index 2 of size 3,
    // while "%4" is refused.
    if (i + 2 >= path.size()) return std::nullopt;
    const int hi = hex_value(path[i + 1]);
    const int lo = hex_value(path[i + 2]);
    if (hi < 0 || lo < 0) return std::nullopt;
    // "%E4" gives 14 * 16 + 4 = 228, a single byte; several such bytes may form one UTF-8
    // character, which is checked after decoding.
    out.push_back(static_cast<char>(hi * 16 + lo));
    i += 2;
  }
  return out;
}

std::optional<std::string> package_path(std::string_view address) {
  std::string_view rel;
  // The prefix is skipped by length alone; resolve has already compared it. An address no longer
  // than the prefix leaves rel empty and so means the index page.
  if (address.size() > kPackageStart.size()) rel = address.substr(kPackageStart.size());
  // The cut comes before decoding, so an escaped "%3F" stays part of the file name instead of
  // starting a query.
  rel = rel.substr(0, rel.find_first_of("?#"));
  auto decoded = percent_decode(rel);
  if (!decoded) return std::nullopt;
  if (decoded->empty()) return std::string("index.html");
  if (!servable(*decoded)) return std::nullopt;
  return decoded;
}

std::variant<fs::path, Lookup> resolve(const fs::path& folder, std::string_view address) {
  if (!(address.starts_with(kPackageStart) || address == kPackageRoot)) return Lookup::Forbidden;
  const auto rel = package_path(address);
  if (!rel) return Lookup::NotFound;
  std::error_code ec;
  const fs::path root = fs::weakly_canonical(folder, ec);
  if (ec || root.empty()) return Lookup::NotFound;
  // Joining with an absolute path would discard root; servable has already refused a leading "/".
  const fs::path full = fs::weakly_canonical(root / fs::path(*rel), ec);
  if (ec) return Lookup::NotFound;
  // The added slash makes the match end at a folder boundary: with root "/a/pkg", the file
  // "/a/pkg2/x" does not pass.
  const std::string root_text = root.string() + "/";
  if (!full.string().starts_with(root_text)) return Lookup::NotFound;
  // Links that exist were resolved above, so the status is taken without following one; a folder
  // or a missing file ends as NotFound.
  if (!fs::is_regular_file(fs::symlink_status(full, ec)) || ec) return Lookup::NotFound;
  return full;
}

std::string_view mime_type_for(std::string_view path) {
  const auto dot = path.rfind('.');
  if (dot == std::string_view::npos) return "application/octet-stream";
  const std::string ext = lowered(path.substr(dot + 1));
  static constexpr std::pair<std::string_view, std::string_view> kTypes[] = {
      {"html", "text/html"},      {"htm", "text/html"}, {"js", "text/javascript"},
      {"mjs", "text/javascript"}, {"css", "text/css"},  {"json", "application/json"},
      {"svg", "image/svg+xml"},   {"png", "image/png"}, {"jpg", "image/jpeg"},
      {"jpeg", "image/jpeg"},     {"gif", "image/gif"}, {"webp", "image/webp"},
      {"mp3", "audio/mpeg"},      {"m4a", "audio/mp4"}, {"wav", "audio/wav"},
      {"ogg", "audio/ogg"},       {"mp4", "video/mp4"}, {"woff", "font/woff"},
      {"woff2", "font/woff2"},    {"ttf", "font/ttf"},  {"otf", "font/otf"},
      {"txt", "text/plain"},
  };
  for (const auto& [e, type] : kTypes)
    if (e == ext) return type;
  return "application/octet-stream";
}

bool is_text_type(std::string_view mime) {
  return mime.starts_with("text/") || mime == "application/json" || mime == "image/svg+xml";
}

std::string content_type(std::string_view mime, std::string_view body) {
  std::string out(mime);
  if (is_text_type(mime) && base::utf8::is_valid(body)) out += "; charset=utf-8";
  return out;
}

std::string with_policy(std::string_view html) {
  const std::string tag = "<meta http-equiv=\"Content-Security-Policy\" content=\"" +
                          std::string(kPackagePolicy) + "\">";
  // Skip a byte-order mark and white space; a doctype, when it comes first, stays first.
  std::size_t at = 0;
  if (html.starts_with("\xEF\xBB\xBF")) at = 3;
  while (at < html.size() && std::isspace(static_cast<unsigned char>(html[at]))) ++at;
  // Nine characters are the length of "<!doctype"; lowering them lets any letter case match.
  const std::string head = lowered(html.substr(at, 9));
  if (head == "<!doctype") {
    // The tag goes right after the closing ">". If none follows, at stays in front of the doctype.
    const auto close = html.find('>', at);
    if (close != std::string_view::npos) at = close + 1;
  } else {
    // Without a doctype the skipped white space does not count: the tag goes to the very start, or
    // just behind the byte-order mark, which must stay first.
    at = html.starts_with("\xEF\xBB\xBF") ? 3 : 0;
  }
  std::string out;
  out.reserve(html.size() + tag.size());
  out.append(html.substr(0, at)).append(tag).append(html.substr(at));
  return out;
}

RangePlan plan_range(std::optional<std::string_view> header, std::uint64_t n) {
  // The test for n == 0 must come before n - 1 is computed, as the unsigned value would wrap.
  if (!header || n == 0 || !header->starts_with("bytes=")) return Whole{};
  const std::string_view rest = header->substr(6);
  const auto dash = rest.find('-');
  if (dash == std::string_view::npos || rest.find(',') != std::string_view::npos) return Whole{};
  const std::string_view a = rest.substr(0, dash);
  const std::string_view b = rest.substr(dash + 1);
  std::uint64_t first = 0, last = n - 1;
  if (!a.empty()) {
    first = leading_number(a);
    if (!b.empty()) last = std::min(n - 1, leading_number(b));
  } else if (!b.empty()) {
    // A suffix counts from the end: "-300" on 1000 bytes starts at 700 and ends at 999. The min
    // keeps a suffix longer than the file from wrapping, and "-0" gives first = n, which the last
    // test turns into Whole.
    first = n - std::min(n, leading_number(b));
  }
  if (first <= last && first < n) return Partial{first, last};
  return Whole{};
}

bool engine_reads_range(std::string_view header) {
  if (!header.starts_with("bytes=")) return false;
  const std::string_view rest = header.substr(6);
  const auto dash = rest.find('-');
  if (dash == std::string_view::npos) return false;
  const std::string_view a = rest.substr(0, dash), b = rest.substr(dash + 1);
  return (!a.empty() || !b.empty()) && all_digits(a) && all_digits(b);
}

bool engine_range_fault(std::string_view header, std::uint64_t size) {
  if (size == 0 || !engine_reads_range(header)) return false;
  // engine_reads_range has proved the prefix and the dash, so neither substr nor the dash needs
  // another check.
  const std::string_view rest = header.substr(6);
  const auto dash = rest.find('-');
  const std::string_view a = rest.substr(0, dash), b = rest.substr(dash + 1);
  if (a.empty()) return false;  // suffixes always fit
  const std::uint64_t first = leading_number(a);
  if (!b.empty() && leading_number(b) < first) return false;  // the engine takes it as no range
  // Equality counts too: in a 1000-byte file the last position is 999, so a start of 1000 is
  // already outside.
  return first >= size;
}

}  // namespace native::web
