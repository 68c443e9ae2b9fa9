/*
 * Resolves paths against the client's base address and sends requests through the client's own
 * agent, passing kSuccessBodyLimit as the limit.
 */
#include "core/control/anonymous.hpp"

namespace control {

std::optional<Url> resolve_anonymous(const ControlClient& client, std::string_view path) {
  return Url::parse(path, &client.base_address());
}

std::optional<HttpAnswer> send_anonymous(const ControlClient& client, const Url& url,
                                         const std::optional<Json>& body) {
  return client.agent().send(ControlClient::anonymous(url, body), kSuccessBodyLimit);
}

}  // namespace control
