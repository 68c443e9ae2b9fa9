#pragma once
// What a board page and the board say to each other: the messages posted to a page, the page's
// status record and the messages a courseware page posts, read into plain records.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

#include "core/base/json.hpp"
#include "core/scene/web_address.hpp"
#include "desktop/native/web_page.hpp"

namespace scene::web {

using Json = base::json::Json;

inline constexpr std::string_view kCoursewareError = "课件出错";
inline constexpr std::string_view kInvalidCommit = "课件提交的状态无效";
inline constexpr std::size_t kErrorCodePoints = 200;
// What of a page's message is kept while it is read: its "data" one level below the message and
// one level deeper than a valid state may go, so the state check still names a deeper state.
inline constexpr int kMaxMessageDepth = 26;

// {"type":"volume","volume":v}; v is percent ÷ 100 in single precision, 0 when muted.
Json volume_message(bool muted, std::uint8_t percent);
// Hands the message to the page's `__peluHost` as compact JSON; false (nothing posted) when the
// text would hold a NUL or there is no page.
bool post_message(void* page, const Json& message);

// The first `limit` code points of UTF-8 text; invalid bytes count as one code point each and are
// replaced, so the result is always valid UTF-8.
std::string cut_code_points(std::string_view text, std::size_t limit);

// A status object, or an array of its fields in declaration order; missing keys default, other
// keys are skipped, a repeated key or a wrong type is a failure.
std::optional<native::WebStatus> parse_status(std::string_view text);
// The status to keep after reading `text`: a text that fails to parse keeps `previous`, so a
// garbled read neither clears the crash count nor makes the board reload the page.
native::WebStatus next_status(std::string_view text, const native::WebStatus& previous);

// Messages a courseware page posts.
struct Connect {
  std::optional<std::string> path;
  std::optional<Json> data;
  std::uint64_t turn_pages = 0;
};
struct PageState {
  std::uint64_t id = 0;
  std::optional<std::string> path;
  std::optional<Json> data;
};
struct Commit {
  std::optional<std::string> path;
  Json data;
};
struct Record {
  Json data;
};
struct Error {
  std::string message;
};
struct Pointer {};
using PageMessage = std::variant<Connect, PageState, Commit, Record, Error, Pointer>;

// Where the page runs, for mapping its reported address to an entry path.
struct PageOrigin {
  web_address::SourceKind kind = web_address::SourceKind::Plain;
  std::string address;
  web_address::CoursewareHosts hosts;
};

// None for a text that is not JSON, a type that is not known or a message the protocol drops.
std::optional<PageMessage> read_page_message(std::string_view text, const PageOrigin& origin);

}  // namespace scene::web
