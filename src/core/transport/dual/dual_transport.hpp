#pragma once
// The event transport callers hold: the media room's path and, when the grant names one, the
// UDP relay, sending on one or both, dropping the copy that arrives second and reporting how the
// two paths compared ("event-paths").
#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <optional>
#include <string_view>

#include "core/base/clock.hpp"
#include "core/base/digest.hpp"
#include "core/base/json.hpp"
#include "core/realtime/event_transport.hpp"
#include "core/transport/relay/relay_transport.hpp"

namespace transport::dual {

enum class PathMode : std::uint8_t { Both = 0, MediaOnly = 1, RelayOnly = 2 };

// "both", "vendor", "relay".
std::string_view path_name(PathMode mode);
// Media only without a relay; else "WEXA_EVENT_PATHS": exactly "relay" or "trtc", or both.
PathMode mode_from_env(bool has_relay);

struct PathStats {
  std::uint64_t first_relay = 0;
  std::uint64_t first_vendor = 0;
  std::uint64_t duplicates = 0;
  std::uint64_t lag_sum_ms = 0;
  std::uint64_t max_lag_ms = 0;
};

class DualTransport final : public realtime::EventTransport {
 public:
  DualTransport(std::shared_ptr<realtime::EventTransport> media,
                std::shared_ptr<relay::RelayTransport> relay, PathMode mode,
                const base::Clock& clock = base::system_clock());

  realtime::TransportState state() override;
  std::optional<std::size_t> limits(realtime::MessageKind kind, bool reliable) override;
  std::expected<void, realtime::SendError> send(realtime::MessageKind kind, bool reliable,
                                                std::span<const std::uint8_t> payload) override;
  std::optional<realtime::RelayMessage> receive(realtime::MessageKind kind) override;
  void set_enabled(bool enabled) override;
  void update_relay(const realtime::RelayEndpoint& endpoint) override;

  PathMode mode() const { return mode_; }
  realtime::EventTransport& media_path() const { return *media_; }
  const PathStats& stats() const { return stats_; }
  // The data of "event-paths".
  base::json::Json paths_report() const;

 private:
  bool accept_first(const realtime::RelayMessage& message, realtime::MessageKind kind,
                    bool by_relay);
  void report_paths() const;

  struct Arrival {
    std::int64_t at_ms;
    bool by_relay;
  };
  std::shared_ptr<realtime::EventTransport> media_;
  std::shared_ptr<relay::RelayTransport> relay_;
  PathMode mode_;
  const base::Clock* clock_;
  bool enabled_ = true;
  std::deque<std::pair<std::int64_t, base::Sha256>> recent_;
  std::map<base::Sha256, Arrival> first_arrivals_;
  std::optional<std::int64_t> last_report_ms_;
  PathStats stats_;
};

// The dual path with its mode from the environment.
std::shared_ptr<DualTransport> paths_from_env(std::shared_ptr<realtime::EventTransport> media,
                                              std::shared_ptr<relay::RelayTransport> relay,
                                              const base::Clock& clock = base::system_clock());

}  // namespace transport::dual
