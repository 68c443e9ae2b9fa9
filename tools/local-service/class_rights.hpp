#pragma once
// Who may act on a running class: its members read the saved board, only the teacher's live
// connection writes it, and a connection is only ever left by its own user. Called under the
// State's mutex.
#include <optional>
#include <string>

#include "state.hpp"

namespace local_service {

// An answer that refuses a call: its status and message.
struct Refusal {
  int status = 403;
  std::string message;
};

// Whether the caller's join listed it in the class.
bool class_member(const RealtimeClass& room, const Identity& who);
// Whether a join of this caller handed out the connection.
bool owns_connection(const RealtimeClass& room, const Identity& who, const std::string& connection);
// Why the caller may not store the class's document through this connection and lease term: not
// the teacher, not its connection, not its lease term, or a connection a newer join of the same
// user on the same device replaced.
std::optional<Refusal> checkpoint_write_refusal(const RealtimeClass& room, const Identity& who,
                                                const std::string& connection,
                                                const std::string& lease_term);

}  // namespace local_service
