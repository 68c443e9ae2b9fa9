/*
 * Builds the relay's connection details from a grant, checking every field before any endpoint is
 * handed out.
 */
#include "core/realtime/relay_endpoint.hpp"

#include <algorithm>
#include <cstdlib>

#include "core/base/base64.hpp"
#include "core/base/utf8.hpp"
#include "core/model/service/grant_check.hpp"

namespace realtime {

std::expected<std::optional<RelayEndpoint>, std::string> RelayEndpoint::from_grant(
    const model::service::Grant& grant) {
  // No relay is a success holding an empty optional, distinct from the error results below.
  if (!grant.relay) return std::optional<RelayEndpoint>{};
  const model::service::RelayFields& fields = *grant.relay;
  if (!model::service::is_socket_address(fields.address))
    return std::unexpected(std::string("事件中转地址无效"));
  RelayEndpoint endpoint;
  endpoint.address = fields.address;
  // The grant's own address must already have passed, so the variable cannot rescue a bad one; an
  // unusable value is silently ignored.
  if (const char* named = std::getenv("WEXA_RELAY_ADDRESS");
      named != nullptr && base::utf8::is_valid(named) && model::service::is_socket_address(named))
    endpoint.address = named;
  auto ticket = base::decode_base64(fields.ticket);
  const auto key = base::decode_base64(fields.key);
  // The exact key size matters to the copy below, which fills a 32-byte array without a bound of
  // its own.
  if (!ticket || ticket->size() < 74 || ticket->size() > 512 || !key || key->size() != 32)
    return std::unexpected(std::string("事件中转票据无效"));
  endpoint.ticket = std::move(*ticket);
  std::copy(key->begin(), key->end(), endpoint.key.begin());
  return std::optional<RelayEndpoint>{std::move(endpoint)};
}

}  // namespace realtime
