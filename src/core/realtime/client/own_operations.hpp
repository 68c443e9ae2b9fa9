#pragma once
// A client's own operations on their way: each waits for the teacher's one answer (a commit, a
// receipt or a reject), and a student's proposal goes again when none came.
#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/base/channel.hpp"
#include "core/base/json.hpp"
#include "core/base/uuid.hpp"
#include "core/realtime/client/input.hpp"

namespace realtime::client {

inline constexpr std::size_t kMaxPending = 64;
// The answer to an own operation whose receipt the class no longer keeps, if it had one.
inline constexpr std::string_view kOutcomeUnknown = "操作结果未知，请查看课堂内容后再试";
// How far behind the document an operation's base may be: the teacher keeps receipts this far.
inline constexpr std::uint64_t kBaseWindow = 2048;
// A proposal with no answer this long is sent again.
inline constexpr std::int64_t kProposalResendMs = 8'000;

// The last sending of a proposal: its message id and what stamped it.
struct ProposalSending {
  base::Uuid message_id;
  base::json::Json room;
  std::string epoch;
  std::uint64_t term = 0;
  int sendings = 0;  // under this message id
};

// An own operation waiting for the teacher's answer.
struct PendingSubmission {
  std::optional<base::OneShot<SubmitReply>::Sender> reply;  // none for commands
  std::string path;
  base::json::Json body;
  std::int64_t sent_at = 0;  // monotonic ms of the last proposal
  std::uint64_t base = 0;    // the document sequence at acceptance
  std::optional<ProposalSending> sending;
};

struct OwnOperations {
  std::map<std::string, PendingSubmission> pending;  // by operation id

  // The operation, no longer pending; none when it was answered already.
  std::optional<PendingSubmission> take(const std::string& id);
  struct Due {
    std::vector<std::string> again;    // to be sent again, marked sent at `now`
    std::vector<std::string> unknown;  // beyond the teacher's receipts: their outcome is unknown
  };
  // The proposals unanswered for kProposalResendMs, with the document at `sequence`.
  Due due(std::int64_t now, std::uint64_t sequence);
};

}  // namespace realtime::client
