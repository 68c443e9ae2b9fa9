#pragma once
// How a package page's request maps onto its folder: the address's path, its decoding, the
// servable-path rule, the file it names, its content type, the byte range it asks for and the
// policy tag served HTML carries. No Qt here.
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

namespace native::web {

inline constexpr std::string_view kPackagePolicy =
    "default-src pelu-courseware: data: blob: 'unsafe-inline' 'unsafe-eval'; "
    "connect-src pelu-courseware: data: blob:; form-action 'none'";

// "%" followed by two hex digits gives one byte; everything else is copied ("+" stays).
std::optional<std::string> percent_decode(std::string_view path);

// The decoded relative path of a package address ("index.html" for the root), or none when it
// is not servable: bad escapes, bytes that are not UTF-8, "\" or NUL, an empty part or one that
// begins with ".".
std::optional<std::string> package_path(std::string_view address);

enum class Lookup { Forbidden, NotFound };
// The file a package address names: the folder's canonical form joined with the path, still
// under the folder after links are resolved, and a regular file.
std::variant<std::filesystem::path, Lookup> resolve(const std::filesystem::path& folder,
                                                    std::string_view address);

// By the lowered text behind the last "." of the decoded path.
std::string_view mime_type_for(std::string_view path);
bool is_text_type(std::string_view mime);
// Text types say their charset when the bytes are UTF-8 (the browser would guess otherwise).
std::string content_type(std::string_view mime, std::string_view body);

// Served HTML with the package policy as a meta tag, behind the doctype when there is one.
std::string with_policy(std::string_view html);

// The Range header's answer for a file of `size` bytes.
struct Whole {
  friend bool operator==(const Whole&, const Whole&) = default;
};
struct Partial {
  std::uint64_t first = 0, last = 0;
  friend bool operator==(const Partial&, const Partial&) = default;
};
using RangePlan = std::variant<Whole, Partial>;
RangePlan plan_range(std::optional<std::string_view> header, std::uint64_t size);
// The engine reads Range headers itself, and only in the strict "bytes=a-b" form with digits.
bool engine_reads_range(std::string_view header);
// Ranges the engine would answer wrongly. It takes a start at or past the end of a non-empty
// file as valid and then crashes the client; a device it cannot range does not help either (it
// never ends the reply). Whatever the rule says, such a request fails.
//
// | header on a 1000-byte file | rule | what the page gets |
// |---|---|---|
// | bytes=0-99, 900-, -100, -5000, 950-5000 | 206 | 206 with the rule's bytes (suffixes are sought
// first) | | bytes=500-100, 0-1,5-9, -0, none | 200 | 200 with the whole file (the engine ignores
// the header) | | bytes=1000-, 5000-6000 | 200 | the request fails (the engine would crash) | |
// lenient forms the rule reads, as bytes=1x-5 | 206 | the request fails (the engine cannot send
// them) | | anything on an empty file | 200 | 200 with no body |
bool engine_range_fault(std::string_view header, std::uint64_t size);

}  // namespace native::web
