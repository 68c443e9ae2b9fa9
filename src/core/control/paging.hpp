#pragma once
// Reading a whole list that the service sends page by page, following "nextCursor". Each page
// is read by the strict page record of the item type (any JSON value, for untyped lists).
#include <expected>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "core/control/control_client.hpp"
#include "core/model/service/page.hpp"

namespace control {

inline constexpr std::size_t kPageLimit = 100;

// The relative path of one page: `path` resolved against the base address with the pair
// "cursor" = cursor form-encoded into its query, and the base address cut off its front.
std::expected<std::string, std::string> page_path(const Url& base, std::string_view path,
                                                  const std::optional<std::string>& cursor);

template <class Item>
std::expected<std::vector<Item>, std::string> ControlClient::get_all_pages(
    std::string_view path) const {
  std::vector<Item> items;
  std::optional<std::string> cursor;
  std::set<std::string> seen;
  std::size_t pages = 0;
  while (true) {
    auto relative = page_path(base_, path, cursor);
    if (!relative) return std::unexpected(relative.error());
    auto prepared = signed_in("GET", *relative, std::nullopt);
    if (!prepared) return std::unexpected(prepared.error());
    StreamedRead<model::service::Page<Item>> streamed;
    auto answer = exchange(*prepared, &streamed);
    if (!answer) return std::unexpected(answer.error());
    auto page = read_response<model::service::Page<Item>>(*answer, streamed);
    if (!page) return std::unexpected(page.error());
    for (auto& item : page->items) items.push_back(std::move(item));
    if (!page->next_cursor) return items;
    if (!seen.insert(*page->next_cursor).second) return std::unexpected("服务返回了重复分页");
    if (++pages >= kPageLimit) return std::unexpected("列表超过当前加载上限，请按课程查看");
    cursor = std::move(page->next_cursor);
  }
}

}  // namespace control
