#include "core/realtime/client/own_operations.hpp"

namespace realtime::client {

std::optional<PendingSubmission> OwnOperations::take(const std::string& id) {
  const auto found = pending.find(id);
  if (found == pending.end()) return std::nullopt;
  PendingSubmission entry = std::move(found->second);
  pending.erase(found);
  return entry;
}

OwnOperations::Due OwnOperations::due(std::int64_t now, std::uint64_t sequence) {
  Due out;
  for (auto& [id, entry] : pending) {
    if (now - entry.sent_at <= kProposalResendMs) continue;
    if (sequence > entry.base && sequence - entry.base > kBaseWindow) {
      // The class went further than the teacher keeps receipts for: sent again it would only be
      // refused as outdated, though it may well have been committed.
      out.unknown.push_back(id);
      continue;
    }
    entry.sent_at = now;
    out.again.push_back(id);
  }
  return out;
}

}  // namespace realtime::client
