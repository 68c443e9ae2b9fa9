/*
 * Chooses the text for a failed answer and cuts it without splitting a UTF-8 character.
 */
#include "core/control/answer.hpp"

namespace control {

std::string first_characters(std::string_view text, std::size_t count) {
  std::size_t characters = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const auto byte = static_cast<unsigned char>(text[i]);
    // Bytes of the form 10xxxxxx continue a character and are not counted: "éa" is three bytes,
    // and a count of 1 cuts before the third.
    if ((byte & 0xc0) != 0x80) {
      if (characters == count) return std::string(text.substr(0, i));
      ++characters;
    }
  }
  return std::string(text);
}

std::string error_text(const HttpAnswer& answer) {
  // A broken, oversized or unparsable body falls through to the status text.
  if (!answer.body_failed && answer.body.size() <= kErrorBodyLimit) {
    if (auto value = base::json::parse(answer.body)) {
      if (value->is_object()) {
        auto message = value->find("message");
        if (message != value->end() && message->is_string())
          return first_characters(message->get_ref<const std::string&>(), 200);
      }
    }
  }
  switch (answer.status) {
    case 401:
      return "登录已过期，请重新登录";
    case 403:
      return "没有此操作权限";
    case 409:
      return "数据已改变，请刷新后重试";
    default:
      return "服务暂时无法完成请求";
  }
}

}  // namespace control
