#pragma once
// Which addresses a page may reach: the origin rule, the plain-HTTPS rule, the page's own
// allow rule and the navigation tables. No Qt here; the page host applies the answers.
#include <string>
#include <string_view>

namespace native::web {

inline constexpr std::string_view kPackageStart = "pelu-courseware://pkg/";
inline constexpr std::string_view kPackageRoot = "pelu-courseware://pkg";

// The kinds a page is created with; 3 is a package page that takes the click probe.
enum class PageKind { Link = 0, Hosted = 1, Package = 2, ProbedPackage = 3 };

// "https://" (any case) followed by a non-empty authority without "@".
bool is_plain_https(std::string_view address);

// The lowered scheme://host[:port] of an https address, or of an http address on a loopback
// host; the default port is dropped. Empty when the address has no such origin.
std::string origin_of(std::string_view address);

// A hosted courseware's base: origin + the entry's folder, never less than origin + "/" (a bare
// origin would otherwise give "https://", which every https address begins with). Empty when
// the address has no origin.
std::string hosted_base(std::string_view address);

struct PageRules {
  bool app = false;
  bool package = false;
  bool bridge = false;    // hosted or package
  bool has_html = false;  // a link page that shows a given HTML text
  std::string base;       // hosted courseware
  std::string origin;     // app pages

  static PageRules for_kind(int kind, bool has_html, std::string_view address);
  static PageRules for_app(std::string origin);

  bool allows(std::string_view address) const;
  bool top_navigation_allowed(std::string_view address) const;
  bool frame_navigation_allowed(std::string_view address) const;
};

}  // namespace native::web
