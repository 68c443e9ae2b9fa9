#pragma once
// The state behind the account, course and class routes: memberships set by tests, course
// enrolments, quick classes and their guests, and the literacy tests taken. Guarded by the
// State's mutex like the rest of it.
#include <cstdint>
#include <deque>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

namespace local_service {

using Json = nlohmann::ordered_json;

struct QuickRoom {
  Json lesson;
  std::string teacher_id;
  std::string teacher_name;
  bool taken = false;
  bool ended = false;  // the teacher's checkpoint said so once
  Json student;        // who took the seat ({"displayName", "temporary"}), null until then
};

struct LiteracyTestRecord {
  std::string tenant;
  std::string student;
  Json body;
  std::uint64_t mark_requests = 0;
  std::uint64_t marks = 0;
};

// A lesson whose class the teacher ended: that class's session and when it ran (Unix ms).
struct HeldLesson {
  std::string session;
  std::int64_t started_ms = 0;
  std::int64_t ended_ms = 0;
};

struct Classes {
  // The account's memberships as tests set them; none: the one studio with the caller's role.
  std::optional<Json> memberships;
  std::map<std::string, std::vector<Json>> enrollments;  // by course id, made on first use
  std::map<std::string, QuickRoom> quick;                // by join code
  std::map<std::string, Json> free_boards;  // by teacher id: the lesson until its class ends
  std::map<std::string, HeldLesson> ended_lessons;   // by lesson id: held, not enterable again
  std::map<std::string, std::int64_t> guest_expiry;  // guest token -> Unix seconds
  std::int64_t guest_lifetime_s = 3600;
  std::optional<std::string> guest_expires_at;         // sent in place of the real expiry when set
  bool refuse_guests = false;                          // every guest entry refused, on purpose
  std::map<std::string, LiteracyTestRecord> literacy;  // by test id
  // Answers of keyed writes, by route and Idempotency-Key, so that a repeat gets the first.
  std::map<std::string, Json> replies;
  std::deque<std::string> reply_order;  // oldest first

  // Back to the memberships and guest settings the service starts with; the data stays.
  void reset_settings();
  // The reply kept for `key`, or none.
  const Json* reply(const std::string& key) const;
  void keep_reply(const std::string& key, Json answer);
};

// A fresh join code: ten characters of the 31-character code alphabet.
std::string new_join_code();

}  // namespace local_service
