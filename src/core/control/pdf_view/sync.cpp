#include "core/control/pdf_view/sync.hpp"

#include <algorithm>

namespace control::pdf_view {
namespace {

constexpr std::uint64_t kSequenceLimit = (std::uint64_t{1} << 63) - 1;

std::expected<void, std::string> check_state(const State& state) {
  if (auto anchor = check_anchor(state.anchor); !anchor) return anchor;
  return check_expiry(state);
}

}  // namespace

std::expected<PdfViewSync, std::string> validate_control(const State& state,
                                                         const base::Clock& clock) {
  if (auto checked = check_state(state); !checked) return std::unexpected(checked.error());
  PdfViewSync sync;
  sync.state = state;
  sync.sequence = state.sequence;
  sync.clock = &clock;
  return sync;
}

std::expected<bool, std::string> validate_state(PdfViewSync& sync, const State& next) {
  if (auto checked = check_state(next); !checked) return std::unexpected(checked.error());
  const State& held = sync.state;
  if (next.instance_id != held.instance_id || next.asset_version_id != held.asset_version_id ||
      next.class_session_id != held.class_session_id)
    return std::unexpected(std::string(kOtherViewText));
  if (next.revision < held.revision) return false;
  if (next.revision == held.revision) {
    if (State::eq(next, held)) return false;
    return std::unexpected(std::string(kConflictText));
  }
  if (next.control_epoch < held.control_epoch) return std::unexpected(std::string(kRegressText));
  if (next.control_epoch == held.control_epoch) {
    if (next.sequence < held.sequence) return std::unexpected(std::string(kRegressText));
    sync.sequence = std::max(sync.sequence, next.sequence);
    if (sync.pending && next.sequence >= sync.local.sequence) sync.pending = false;
  } else {
    sync.remote.reset();
    sync.pending = false;
    sync.sequence = next.sequence;
  }
  if (sync.remote && next.sequence >= sync.remote->sequence) sync.remote.reset();
  sync.state = next;
  return true;
}

bool PdfViewSync::accept_remote(const ViewUpdate& update) {
  if (update.control_epoch != state.control_epoch) return false;
  if (update.sequence > kSequenceLimit || update.sequence <= state.sequence) return false;
  if (!check_anchor(update.anchor)) return false;
  if (remote && remote->sequence >= update.sequence) return false;
  remote = update;
  remote_arrival = clock->steady_ms();
  return true;
}

std::expected<ViewUpdate, std::string> PdfViewSync::next_update(const Anchor& anchor,
                                                                const LeaseIdentity& identity,
                                                                std::int64_t now) {
  if (auto checked = check_anchor(anchor); !checked) return std::unexpected(checked.error());
  if (!Controller::held_by(state.controller, identity, now)) {
    pending = false;
    return std::unexpected(std::string(kLeaseGoneText));
  }
  if (sequence >= kSequenceLimit) return std::unexpected(std::string(kSequenceLimitText));
  ++sequence;
  pending = true;
  local = ViewUpdate{state.control_epoch, sequence, anchor};
  return local;
}

std::optional<ViewUpdate> state_held_by(const PdfViewSync& sync, const LeaseIdentity& identity,
                                        std::int64_t now) {
  if (sync.pending && Controller::held_by(sync.state.controller, identity, now)) return sync.local;
  return std::nullopt;
}

Anchor PdfViewSync::shown_anchor(const LeaseIdentity& identity, std::int64_t now) const {
  if (auto step = state_held_by(*this, identity, now)) return step->anchor;
  return remote_or_local(now);
}

Anchor PdfViewSync::remote_or_local(std::int64_t now) const {
  if (!state.controller || !remote) return state.anchor;
  const auto expires = model::pdf_view::expiry_ms(state.controller->expires_at);
  if (!expires || now >= *expires) return state.anchor;
  if (clock->steady_ms() - remote_arrival >= kRemoteShownMs) return state.anchor;
  return remote->anchor;
}

}  // namespace control::pdf_view
