#pragma once
// Addresses of web pages on the board: typed addresses, hosted courseware, package entry paths,
// the deck page height and the student who operates the courseware.
#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>

#include "core/base/json.hpp"

#include "core/scene/object.hpp"

namespace scene::web_address {

inline constexpr std::string_view kPackagePrefix = "pelu-courseware://pkg/";
inline constexpr std::string_view kDefaultEntry = "index.html";
inline constexpr std::size_t kMaxAddressBytes = 8192;
inline constexpr std::uint32_t kDefaultDeckHeight = 768;

inline constexpr std::string_view kNotAnAddress = "请输入完整 HTTPS 地址";
inline constexpr std::string_view kHttpsOnly = "网页仅支持不含账号密码的 HTTPS 地址";

// The client's settings for courseware addresses; they must match the addresses the service's
// hosted courseware and package pages use.
struct CoursewareHosts {
  std::string hosted_prefix;   // an https address of the public site ending in "/courseware/"
  std::string package_origin;  // the https origin of the package virtual host, without "/"
};

// The hosts this client runs with: the hosted-courseware prefix from PELU_COURSEWARE_PREFIX, by
// default the product site's "https://peluclass.com/courseware/".
const CoursewareHosts& configured_hosts();

enum class SourceKind { Plain, Hosted, Package };
SourceKind source_kind(const WebSource& source);

// The normalised address, or the message to show.
std::expected<std::string, std::string> parse(std::string_view text);

// The address starts with the hosted-courseware prefix, is accepted by parse, and its
// normalised form still lies under the prefix.
bool is_hosted_courseware(std::string_view text, const CoursewareHosts& hosts);

// The layout height of a package's deck page for a width of 1024 (256 to 4096, 768 when
// unknown).
std::uint32_t deck_height(const std::optional<std::string>& package_folder);
// The height for deck.js text as the package holds it.
std::uint32_t deck_height_from_text(std::string_view deck_js);

// The text up to and including its last "/", or the whole text.
std::string_view directory_prefix(std::string_view text);

// The package entry that a page's reported address shows.
std::optional<std::string> package_path_from_url(SourceKind kind, std::string_view page_address,
                                                 std::string_view reported,
                                                 const CoursewareHosts& hosts);

// An allowed entry path: 1 to 512 bytes, relative, no empty, "." or ".." segment, and none of
// NUL, "#", ":", "?" and "\".
bool valid_entry_path(std::string_view entry);

// The student who operates the courseware: the first present student holding both the board
// writing and the material editing right.
std::optional<std::string> editing_student(const base::json::Json& participants);

// What the board navigates a web page to when it opens a package entry: the entry itself for
// a package, the resolved address for hosted courseware; none when nothing is to be opened.
std::optional<std::string> courseware_entry_target(SourceKind kind, std::string_view page_address,
                                                   std::string_view entry);

}  // namespace scene::web_address
