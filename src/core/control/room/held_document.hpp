#pragma once
// A held class's saved document as the board's reads take it: the same resources a live class's
// realtime client hands out ("scene", "materials/{id}", "ink/{id}"), read from the document the
// service kept, with every submission refused. The class is over; nothing goes out from here.
#include <atomic>
#include <cstddef>
#include <expected>
#include <string>
#include <string_view>

#include "core/base/json.hpp"
#include "core/control/room/realtime_link.hpp"

namespace control::room {

inline constexpr std::string_view kHeldBoardReadOnly = "这节课已经结束，板书只能查看";

class HeldDocument final : public RealtimeHandle {
 public:
  explicit HeldDocument(base::json::Json document) : document_(std::move(document)) {}

  std::expected<base::json::Json, std::string> submit(std::string_view path,
                                                      base::json::Json body) override;
  std::expected<base::json::Json, std::string> read_resource(std::string_view path) override;

  const base::json::Json& document() const { return document_; }
  // The document's "scene" member; null when it has none.
  const base::json::Json& scene() const;
  // How many submissions were asked of it, all refused.
  std::size_t refused() const { return refused_.load(); }

 private:
  const base::json::Json document_;
  std::atomic<std::size_t> refused_{0};
};

}  // namespace control::room
