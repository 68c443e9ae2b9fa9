/*
 * Carries events over the media path, the relay or both, and hands each distinct message to the
 * caller once. Sending copies a payload to every path the mode allows. Receiving drains the relay
 * first and then the media path, passing each message through one digest history that refuses
 * copies already seen. The same check counts which path came first and how far the other lagged,
 * and those figures are recorded periodically from receive() and when the transport is switched
 * off.
 */
#include "core/transport/dual/dual_transport.hpp"

#include <cstdlib>
#include <string>

#include "core/base/utf8.hpp"
#include "core/media_diagnostics/recorder.hpp"

namespace transport::dual {

using realtime::MessageKind;
using realtime::SendError;
using realtime::TransportState;

namespace {
// How long a first arrival is remembered. A copy that comes later than this counts as a new
// message and is delivered again.
constexpr std::int64_t kDigestLifetimeMs = 60'000;
constexpr std::int64_t kReportIntervalMs = 10'000;
}  // namespace

// These names go into the report and differ from the environment's words: MediaOnly is "vendor"
// here but selected with "trtc". The last return serves values outside the enumerators.
std::string_view path_name(PathMode mode) {
  switch (mode) {
    case PathMode::Both:
      return "both";
    case PathMode::MediaOnly:
      return "vendor";
    case PathMode::RelayOnly:
      return "relay";
  }
  return "both";
}

PathMode mode_from_env(bool has_relay) {
  if (!has_relay) return PathMode::MediaOnly;
  const char* named = std::getenv("WEXA_EVENT_PATHS");
  if (named == nullptr || !base::utf8::is_valid(named)) return PathMode::Both;
  const std::string_view word = named;
  if (word == "relay") return PathMode::RelayOnly;
  if (word == "trtc") return PathMode::MediaOnly;
  return PathMode::Both;
}

std::shared_ptr<DualTransport> paths_from_env(std::shared_ptr<realtime::EventTransport> media,
                                              std::shared_ptr<relay::RelayTransport> relay,
                                              const base::Clock& clock) {
  const PathMode mode = mode_from_env(relay != nullptr);
  return std::make_shared<DualTransport>(std::move(media), std::move(relay), mode, clock);
}

// The mode tests the member relay_, since the parameter has already been moved from; this relies
// on relay_ being declared before mode_. Without a relay every requested mode becomes MediaOnly.
DualTransport::DualTransport(std::shared_ptr<realtime::EventTransport> media,
                             std::shared_ptr<relay::RelayTransport> relay, PathMode mode,
                             const base::Clock& clock)
    : media_(std::move(media)),
      relay_(std::move(relay)),
      mode_(relay_ ? mode : PathMode::MediaOnly),
      clock_(&clock) {}

TransportState DualTransport::state() {
  if (!enabled_) return TransportState::Disconnected;
  std::optional<TransportState> relay_state;
  if (relay_ && mode_ != PathMode::MediaOnly) {
    if (!relay_->enabled()) {
      relay_state = TransportState::Disconnected;
    } else {
      // Lets the relay take in what is waiting before confirmed() is read.
      relay_->receive();
      relay_state = relay_->confirmed() ? TransportState::Connected : TransportState::Connecting;
    }
  }
  std::optional<TransportState> media_state;
  if (mode_ != PathMode::RelayOnly) media_state = media_->state();
  // One connected path is enough. Otherwise the media path's state wins whenever that path is in
  // use: relay Connecting with media Disconnected reports Disconnected.
  if (relay_state == TransportState::Connected || media_state == TransportState::Connected)
    return TransportState::Connected;
  if (media_state) return *media_state;
  if (relay_state) return *relay_state;
  return TransportState::Disconnected;
}

// The media path's limits apply in every mode, RelayOnly included; the relay is not asked.
std::optional<std::size_t> DualTransport::limits(MessageKind kind, bool reliable) {
  return media_->limits(kind, reliable);
}

std::expected<void, SendError> DualTransport::send(MessageKind kind, bool reliable,
                                                   std::span<const std::uint8_t> payload) {
  if (mode_ == PathMode::MediaOnly || !relay_) {
    if (mode_ == PathMode::RelayOnly) return std::unexpected(SendError::NotConnected);
    return media_->send(kind, reliable, payload);
  }
  if (mode_ == PathMode::RelayOnly) return relay_->send(kind, payload);
  // Both sends run before either result is looked at, so a failure on one path does not keep the
  // payload from the other. The media path's error is returned only when both fail.
  const auto by_relay = relay_->send(kind, payload);
  const auto by_media = media_->send(kind, reliable, payload);
  if (by_relay || by_media) return {};
  return by_media;
}

std::optional<realtime::RelayMessage> DualTransport::receive(MessageKind kind) {
  if (!enabled_) return std::nullopt;
  const std::int64_t now = clock_->steady_ms();
  // Nothing is reported until a first message has been accepted. The next receive() after that
  // reports at once, and later ones when more than ten seconds have passed, so reports stop while
  // nobody polls.
  if (stats_.first_relay + stats_.first_vendor != 0 &&
      (!last_report_ms_ || now - *last_report_ms_ > kReportIntervalMs)) {
    last_report_ms_ = now;
    report_paths();
  }
  if (mode_ != PathMode::MediaOnly && relay_) {
    // Copies are skipped inside the loop, so an empty result means this path has nothing new, not
    // that one duplicate was met.
    while (auto message = relay_->take(kind))
      if (accept_first(*message, kind, true)) return message;
  }
  if (mode_ == PathMode::RelayOnly) return std::nullopt;
  while (auto message = media_->receive(kind))
    if (accept_first(*message, kind, false)) return message;
  return std::nullopt;
}

// Decides by content, not by a message id: the digest covers sender, kind and payload. An equal
// message from the same sender on the same path is also refused within the lifetime, but only a
// copy from the other path enters the duplicate and lag figures.
bool DualTransport::accept_first(const realtime::RelayMessage& message, MessageKind kind,
                                 bool by_relay) {
  base::Sha256Stream hash;
  hash.update(
      {reinterpret_cast<const std::uint8_t*>(message.sender.data()), message.sender.size()});
  // The zero byte marks where a sender id without zero bytes ends, so that its last characters
  // cannot pass for the kind or payload.
  const std::uint8_t separator_and_kind[2] = {0, static_cast<std::uint8_t>(kind)};
  hash.update(separator_and_kind);
  hash.update(message.payload);
  const base::Sha256 digest = hash.finish();
  const std::int64_t now = clock_->steady_ms();
  // recent_ is in arrival order, so the expired entries are all at the front. Each digest is in
  // both containers and must leave both together. An entry aged exactly 60,000 ms still stays.
  while (!recent_.empty() && now - recent_.front().first > kDigestLifetimeMs) {
    first_arrivals_.erase(recent_.front().second);
    recent_.pop_front();
  }
  if (const auto found = first_arrivals_.find(digest); found != first_arrivals_.end()) {
    if (found->second.by_relay != by_relay) {
      ++stats_.duplicates;
      // The cast to unsigned relies on a clock that does not run backwards.
      const auto lag = static_cast<std::uint64_t>(now - found->second.at_ms);
      stats_.lag_sum_ms += lag;
      if (lag > stats_.max_lag_ms) stats_.max_lag_ms = lag;
    }
    return false;
  }
  first_arrivals_.emplace(digest, Arrival{now, by_relay});
  recent_.emplace_back(now, digest);
  if (by_relay)
    ++stats_.first_relay;
  else
    ++stats_.first_vendor;
  return true;
}

base::json::Json DualTransport::paths_report() const {
  base::json::Json data = base::json::Json::object();
  data["firstRelay"] = stats_.first_relay;
  data["firstVendor"] = stats_.first_vendor;
  data["duplicates"] = stats_.duplicates;
  // Integer division, with 1 as the divisor before the first duplicate: lags of 10 and 15 ms give
  // a mean of 12.
  data["meanLagMs"] = stats_.lag_sum_ms / (stats_.duplicates == 0 ? 1 : stats_.duplicates);
  data["maxLagMs"] = stats_.max_lag_ms;
  data["paths"] = std::string(path_name(mode_));
  // Zero counters stand in when there is no relay, so the report has the same keys either way.
  const relay::RelayCounters none;
  const relay::RelayCounters& c = relay_ ? relay_->counters() : none;
  data["relayReceived"] = c.received;
  data["relayBadMac"] = c.bad_mac;
  data["relayReplayed"] = c.replayed;
  data["relayOverflow"] = c.overflow;
  data["relaySent"] = c.sent;
  return data;
}

void DualTransport::report_paths() const {
  media_diagnostics::record("event-paths", paths_report());
}

void DualTransport::set_enabled(bool enabled) {
  // Reports only on the change from enabled to disabled, before the paths are switched off. The
  // digest history and the totals are kept for when it is enabled again.
  if (!enabled && enabled_) report_paths();
  enabled_ = enabled;
  media_->set_enabled(enabled);
  if (relay_) relay_->set_enabled(enabled);
}

void DualTransport::update_relay(const realtime::RelayEndpoint& endpoint) {
  if (relay_) relay_->update_endpoint(endpoint);
}

}  // namespace transport::dual
