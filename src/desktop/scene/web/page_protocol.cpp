/*
 * Converts between JSON text and plain records in both directions. Outgoing messages are
 * serialised and posted to a page; incoming text becomes either a status or one alternative of the
 * page message variant. Status text goes through parse_strict and read_field, where a single bad
 * field rejects the whole record. Page messages are parsed with a depth bound and then told apart
 * by their "type" string. Neither parse throws on malformed JSON; it comes back as nullopt.
 */
#include "desktop/scene/web/page_protocol.hpp"

#include <array>
#include <limits>
#include <unordered_set>

#include "core/base/utf8.hpp"
#include "desktop/native/wexa.h"

namespace scene::web {

Json volume_message(bool muted, std::uint8_t percent) {
  // The division happens in float before the value is widened, so 30 percent is sent as about
  // 0.30000001, not as 0.3.
  const float v = muted ? 0.0f : static_cast<float>(percent) / 100.0f;
  Json m = Json::object();
  m["type"] = "volume";
  m["volume"] = static_cast<double>(v);
  return m;
}

bool post_message(void* page, const Json& message) {
  if (!page) return false;
  // With the replace handler, invalid UTF-8 inside a string is substituted; the default handler
  // would throw here.
  const std::string text = message.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
  // The text goes out as a C string, which a NUL would cut short.
  if (text.find('\0') != std::string::npos) return false;
  wexa_web_post_message(page, text.c_str());
  return true;
}

std::string cut_code_points(std::string_view text, std::size_t limit) {
  std::string out;
  std::size_t pos = 0;
  for (std::size_t n = 0; n < limit && pos < text.size(); ++n) {
    const base::utf8::Decoded d = base::utf8::decode(text, pos);
    if (d.code_point) {
      out.append(text.substr(pos, d.length));
    } else {
      // These three bytes are U+FFFD, so the result can hold more bytes than the input although
      // the limit on code points is kept.
      out.append("\xEF\xBF\xBD");
    }
    pos += d.length;
  }
  return out;
}

namespace {

using Plain = nlohmann::json;

// A key's position here is also its case in read_field and its place in the array form, so all
// three must change together.
constexpr std::array<std::string_view, 9> kStatusKeys = {
    "ready", "interactive", "shown", "frames", "nonblank", "crashes", "error", "title", "url"};

// Reads field `index` from `v` into `s`; false on a wrong type.
bool read_field(native::WebStatus& s, std::size_t index, const Plain& v) {
  auto flag = [&](bool& out) {
    if (!v.is_boolean()) return false;
    out = v.get<bool>();
    return true;
  };
  auto count = [&](std::uint64_t& out) {
    // A parsed number counts as unsigned only when it is a whole number without a minus sign: 3
    // passes, -1 and 3.0 fail.
    if (!v.is_number_unsigned()) return false;
    out = v.get<std::uint64_t>();
    return true;
  };
  auto text = [&](std::string& out) {
    if (!v.is_string()) return false;
    out = v.get<std::string>();
    return true;
  };
  switch (index) {
    case 0:
      return flag(s.ready);
    case 1:
      return flag(s.interactive);
    case 2:
      return flag(s.shown);
    case 3:
      return count(s.frames);
    case 4:
      return flag(s.nonblank);
    case 5:
      return count(s.crashes);
    case 6:
      return text(s.error);
    case 7:
      return text(s.title);
    case 8:
      return text(s.url);
    // Both loops in parse_status keep the index below kStatusKeys.size(), so this case only
    // completes the switch.
    default:
      return true;
  }
}

// Parses while refusing a key repeated inside one object.
std::optional<Plain> parse_strict(std::string_view text) {
  // One key set for each object still open, innermost last. A key may therefore recur at another
  // level: {"a":{"a":1}} passes, {"a":1,"a":2} does not.
  std::vector<std::unordered_set<std::string>> seen;
  bool repeated = false;
  auto check = [&](int, Plain::parse_event_t event, Plain& parsed) {
    switch (event) {
      case Plain::parse_event_t::object_start:
        seen.emplace_back();
        break;
      case Plain::parse_event_t::object_end:
        if (!seen.empty()) seen.pop_back();
        break;
      case Plain::parse_event_t::key:
        if (!seen.empty() && !seen.back().insert(parsed.get<std::string>()).second) repeated = true;
        break;
      default:
        break;
    }
    // Returning true keeps the value; a repeat is only flagged here and rejects the text once the
    // parse is over.
    return true;
  };
  Plain j = Plain::parse(text, check, false);
  if (j.is_discarded() || repeated) return std::nullopt;
  return j;
}

}  // namespace

std::optional<native::WebStatus> parse_status(std::string_view text) {
  auto j = parse_strict(text);
  if (!j) return std::nullopt;
  native::WebStatus s;
  if (j->is_object()) {
    for (auto it = j->begin(); it != j->end(); ++it) {
      for (std::size_t i = 0; i < kStatusKeys.size(); ++i) {
        if (it.key() == kStatusKeys[i] && !read_field(s, i, it.value())) return std::nullopt;
      }
    }
    return s;
  }
  if (j->is_array()) {
    // A shorter array leaves the remaining fields at their defaults, while a longer one fails as a
    // whole.
    if (j->size() > kStatusKeys.size()) return std::nullopt;
    for (std::size_t i = 0; i < j->size(); ++i) {
      if (!read_field(s, i, (*j)[i])) return std::nullopt;
    }
    return s;
  }
  return std::nullopt;
}

native::WebStatus next_status(std::string_view text, const native::WebStatus& previous) {
  if (auto s = parse_status(text)) return *std::move(s);
  return previous;
}

std::optional<PageMessage> read_page_message(std::string_view text, const PageOrigin& origin) {
  // Nothing deeper than the bound is kept: a state nested past it arrives cut at one level
  // below what the state check allows, so the check names it too deep and nothing walks more.
  Json j = Json::parse(
      text, [](int depth, Json::parse_event_t, Json&) { return depth <= kMaxMessageDepth; }, false);
  if (j.is_discarded() || !j.is_object()) return std::nullopt;
  auto type = j.find("type");
  if (type == j.end() || !type->is_string()) return std::nullopt;
  // This refers into j, so j must stay unchanged while the comparisons below run.
  const std::string& kind = type->get_ref<const std::string&>();

  // A missing href, or one that is not a string, leaves the path empty without rejecting the
  // message.
  std::optional<std::string> path;
  if (auto href = j.find("href"); href != j.end() && href->is_string()) {
    path = web_address::package_path_from_url(origin.kind, origin.address,
                                              href->get_ref<const std::string&>(), origin.hosts);
  }
  auto object_data = [&]() -> std::optional<Json> {
    auto d = j.find("data");
    if (d == j.end() || !d->is_object()) return std::nullopt;
    return *d;
  };

  if (kind == "connect") {
    Connect c{path, object_data(), 0};
    auto turn = j.find("turn");
    auto pages = j.find("pages");
    // Anything unfit here leaves turn_pages at 0 and the connect still counts:
    // {"turn":true,"pages":12} gives 12, while pages -1 or a missing turn gives 0.
    if (turn != j.end() && turn->is_boolean() && turn->get<bool>() && pages != j.end() &&
        pages->is_number_integer() &&
        (pages->is_number_unsigned() || pages->get<std::int64_t>() >= 0)) {
      c.turn_pages = pages->get<std::uint64_t>();
    }
    return c;
  }
  if (kind == "state") {
    auto id = j.find("id");
    // Unlike the page count of a connect, a missing or negative id drops the whole message;
    // missing data does not.
    if (id == j.end() || !id->is_number_integer()) return std::nullopt;
    if (!id->is_number_unsigned() && id->get<std::int64_t>() < 0) return std::nullopt;
    return PageState{id->get<std::uint64_t>(), path, object_data()};
  }
  if (kind == "commit") {
    if (auto d = object_data()) return Commit{path, *std::move(d)};
    // A commit without an object as data is turned into an error for the reader, whereas a record
    // without one is dropped silently.
    return Error{std::string(kInvalidCommit)};
  }
  if (kind == "record") {
    if (auto d = object_data()) return Record{*std::move(d)};
    return std::nullopt;
  }
  if (kind == "error") {
    auto m = j.find("message");
    const std::string message =
        m != j.end() && m->is_string() ? m->get<std::string>() : std::string(kCoursewareError);
    return Error{cut_code_points(message, kErrorCodePoints)};
  }
  if (kind == "pointer") return Pointer{};
  return std::nullopt;
}

}  // namespace scene::web
