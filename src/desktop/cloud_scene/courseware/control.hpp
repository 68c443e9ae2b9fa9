#pragma once
// One web courseware's control record and the small pure rules around it: who leads, the
// messages posted to a page, when a shared change is fresh, the save body, and which save
// failures are the realtime client's own (sent again) rather than the document's refusal.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "core/base/json.hpp"
#include "core/base/uuid.hpp"

namespace cloud_scene::courseware {

using base::json::Json;

inline constexpr std::string_view kController = "controller";
inline constexpr std::string_view kFollower = "follower";
inline constexpr std::string_view kNoValidState = "课件没有提供有效状态";
inline constexpr std::string_view kLeftCourseware = "课件页面不在课件范围内";
inline constexpr std::string_view kStateMismatch = "课件状态不一致 · 请重新加载";

// The control record of one courseware, kept by the shared board view per object.
struct CoursewareControl {
  base::Uuid id;
  std::string role_sent;  // emptied on connect so that the next pass posts the role again
  std::string status;
  std::optional<std::string> page_path;
  std::optional<std::string> applied_hash;  // what the page is known to show
  std::optional<std::string> saved_hash;    // sent, not yet shown by the document
  std::uint64_t saved_revision = 0;
  std::uint64_t restore_id = 0;
  std::optional<std::string> restoring_hash;
  Json record = Json::object();  // the shared record as the document last gave it
  std::optional<Json> pending;   // the controller's state waiting to be saved
  bool connected = false;
  bool saving = false;
  std::uint8_t mismatches = 0;
  bool operator==(const CoursewareControl&) const = default;
};

// The record's "revision": an optional "+" then decimal digits fitting 64 bits; none otherwise.
std::optional<std::uint64_t> record_revision(const Json& record);
// The text at `key`, or the empty text when it is not one.
std::string text_member(const Json& value, std::string_view key);

// {"path", "data"}, its hash, and the state when the courseware state check accepts it.
Json page_state(std::string_view path, const Json& data);
std::string page_state_hash(std::string_view path, const Json& data);
std::optional<Json> valid_page_state(std::string_view path, const Json& data);

// The local user leads when it is the editing student, or the teacher while there is none.
bool is_controller(const Json& participants, std::string_view own_id, bool teacher);

Json role_message(std::string_view role, double offset_ms);
Json restore_message(std::uint64_t id, const Json& record, bool fresh);

// Another participant's change whose "at" lies within 3000 ms of the service time now.
bool is_fresh(const Json& record, std::string_view own_id, std::optional<double> server_now_ms);

// {"expectedRevision", "patch", "hash"} turning the record's state into `pending`.
Json save_body(const Json& record, const Json& pending);
// True when the patch is empty: nothing to save.
bool is_empty_patch(const Json& body);

// The realtime client's own failures (a full queue, no connection, no answer in time, a left
// class): the document never saw the patch, so the state is sent again.
bool is_client_failure(std::string_view error);

}  // namespace cloud_scene::courseware
