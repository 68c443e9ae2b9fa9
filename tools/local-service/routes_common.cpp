/*
 * Gives route handlers their shared steps: resolving the caller, parsing the body, and answering
 * with JSON, an error text or one page of a list. When the login or body step fails, it has
 * already sent the error answer and returns nothing, so the handler just returns.
 */
#include "routes.hpp"

#include <charconv>
#include <string_view>

#include "json_text.hpp"

namespace local_service {

void send_json(httplib::Response& res, int status, const Json& body) {
  res.status = status;
  res.set_content(body.dump(), "application/json");
}

void send_message(httplib::Response& res, int status, const std::string& message) {
  send_json(res, status, Json{{"message", message}});
}

std::optional<Identity> require_login(State& state, const httplib::Request& req,
                                      httplib::Response& res) {
  std::optional<Identity> who;
  {
    std::lock_guard lock(state.mutex);
    who = state.identity_for(req.get_header_value("Authorization"));
  }
  const std::string authorization = req.get_header_value("Authorization");
  // A token the local lookup doesn't know goes to the external issuer, if one is set; 7 is the
  // length of "Bearer ".
  if (!who && state.external && authorization.rfind("Bearer ", 0) == 0) {
    // Asked without the lock: the issuer answers over the network.
    if (auto subject = state.external->subject_of(authorization.substr(7))) {
      std::lock_guard lock(state.mutex);
      // The issuer only names a subject; unless an identity is held here under it, the answer
      // stays 401.
      if (auto found = state.identities.find(*subject); found != state.identities.end())
        who = found->second;
    }
  }
  if (!who) send_message(res, 401, "登录已过期，请重新登录");
  return who;
}

void send_page(const httplib::Request& req, httplib::Response& res, const Json& page_fixture,
               const std::vector<Json>& items, std::size_t page_size) {
  static const std::string kCursorPrefix = "after ";
  std::size_t start = 0;
  if (req.has_param("cursor")) {
    const std::string cursor = req.get_param_value("cursor");
    // A cursor without the prefix leaves `digits` empty, which is refused below.
    const std::string_view digits = std::string_view(cursor).substr(
        cursor.rfind(kCursorPrefix, 0) == 0 ? kCursorPrefix.size() : cursor.size());
    // Only an index as this service hands them out: digits, no sign or space.
    const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), start);
    if (digits.empty() || error != std::errc() || end != digits.data() + digits.size())
      return send_message(res, 400, "分页游标无效");
  }
  Json page_items = Json::array();
  for (std::size_t i = start; i < items.size() && i < start + page_size; ++i)
    page_items.push_back(items[i]);
  Json cursor = nullptr;
  // With 5 items in pages of 2, the first page ends with "after 2"; "after 4" yields the last item
  // and a null cursor.
  if (start + page_size < items.size()) cursor = kCursorPrefix + std::to_string(start + page_size);
  send_json(res, 200,
            filled(page_fixture,
                   {{"/items", std::move(page_items)}, {"/nextCursor", std::move(cursor)}}));
}

std::optional<Json> json_body(const httplib::Request& req, httplib::Response& res) {
  Json body = parse_bounded_json(req.body, static_cast<int>(limits::kJsonDepth));
  if (body.is_discarded()) {
    send_message(res, 400, "请求内容不是有效的 JSON");
    return std::nullopt;
  }
  return body;
}

}  // namespace local_service
