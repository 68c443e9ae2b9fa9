#include "core/control/paging.hpp"

namespace control {

std::expected<std::string, std::string> page_path(const Url& base, std::string_view path,
                                                  const std::optional<std::string>& cursor) {
  auto url = Url::parse(path, &base);
  if (!url) return std::unexpected("列表地址无效");
  if (cursor) {
    const std::string pair = "cursor=" + base::form::encode_component(*cursor);
    url->set_query(url->query() ? *url->query() + "&" + pair : pair);
  }
  const std::string text = url->href();
  const std::string prefix = base.href();
  if (!text.starts_with(prefix)) return std::unexpected("列表来源无效");
  return text.substr(prefix.size());
}

}  // namespace control
