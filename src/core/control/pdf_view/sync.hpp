#pragma once
// One PDF instance's reading position as the shared board view shows it: the controller's own
// steps not yet committed, another controller's live step while it is fresh, and the committed
// State otherwise. Used on the board view's thread only.
#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>

#include "core/base/clock.hpp"
#include "core/control/pdf_view/requests.hpp"

namespace control::pdf_view {

inline constexpr std::string_view kOtherViewText = "PDF 视野属于另一个素材或课堂";
inline constexpr std::string_view kConflictText = "同一 PDF 视野版本内容冲突";
inline constexpr std::string_view kRegressText = "PDF 视野版本倒退";
inline constexpr std::string_view kLeaseGoneText = "PDF 阅读控制权已失效";
inline constexpr std::string_view kSequenceLimitText = "PDF 视野序号已达上限";

// How long another controller's live step is shown without a committed State reaching it.
inline constexpr std::int64_t kRemoteShownMs = 3000;

struct PdfViewSync {
  bool pending = false;  // a local step not yet reached by a committed State
  ViewUpdate local;      // meaningful while pending
  State state;
  std::optional<ViewUpdate> remote;
  std::int64_t remote_arrival = 0;  // the clock's monotonic ms when remote was taken
  std::uint64_t sequence = 0;       // the highest step number used or seen
  const base::Clock* clock = &base::system_clock();

  // Takes another controller's live step when it is of this epoch, newer than everything held
  // and in range; otherwise false and nothing changes.
  bool accept_remote(const ViewUpdate& update);
  // The next local step at `now` (service milliseconds); without the lease pending is dropped.
  std::expected<ViewUpdate, std::string> next_update(const Anchor& anchor,
                                                     const LeaseIdentity& identity,
                                                     std::int64_t now);
  Anchor shown_anchor(const LeaseIdentity& identity, std::int64_t now) const;
  Anchor remote_or_local(std::int64_t now) const;
};

// The record for an instance's first State.
std::expected<PdfViewSync, std::string> validate_control(
    const State& state, const base::Clock& clock = base::system_clock());
// A later State of the same instance: true when it was taken, false when it was older or the
// same; an error leaves the record as it was.
std::expected<bool, std::string> validate_state(PdfViewSync& sync, const State& state);
// The pending local step while `identity` still holds the lease at `now`.
std::optional<ViewUpdate> state_held_by(const PdfViewSync& sync, const LeaseIdentity& identity,
                                        std::int64_t now);

}  // namespace control::pdf_view
