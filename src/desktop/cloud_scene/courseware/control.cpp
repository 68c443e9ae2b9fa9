/*
 * Builds and reads the JSON that passes between a courseware page, its shared record and a save.
 * States take one {"path", "data"} form before they are hashed, checked or patched, which is what
 * makes hashes from different places comparable. Member lookups yield null instead of failing, so
 * an incomplete record gives null or empty fields rather than an error.
 */
#include "desktop/cloud_scene/courseware/control.hpp"

#include <array>
#include <cmath>

#include "core/base/rfc3339.hpp"
#include "core/control/scene_replica/replica.hpp"
#include "core/courseware/state.hpp"
#include "core/scene/web_address.hpp"

namespace cloud_scene::courseware {

namespace {

constexpr double kFreshMs = 3000;

// The null is static so that the returned reference stays valid. Lookups can therefore be chained:
// at(at(record, "state"), "data") is null when "state" is missing.
const Json& at(const Json& value, std::string_view key) {
  static const Json none;
  if (!value.is_object()) return none;
  const auto found = value.find(key);
  return found == value.end() ? none : *found;
}

}  // namespace

std::optional<std::uint64_t> record_revision(const Json& record) {
  const Json& revision = at(record, "revision");
  if (!revision.is_string()) return std::nullopt;
  return control::scene_replica::read_revision(revision.get_ref<const std::string&>());
}

std::string text_member(const Json& value, std::string_view key) {
  const Json& v = at(value, key);
  return v.is_string() ? v.get<std::string>() : std::string();
}

Json page_state(std::string_view path, const Json& data) {
  Json state = Json::object();
  state["path"] = std::string(path);
  state["data"] = data;
  return state;
}

std::string page_state_hash(std::string_view path, const Json& data) {
  return ::courseware::state_hash(page_state(path, data));
}

// check_state returns a failure text when it objects, so a value here means the state was refused.
std::optional<Json> valid_page_state(std::string_view path, const Json& data) {
  Json state = page_state(path, data);
  if (::courseware::check_state(state)) return std::nullopt;
  return state;
}

// A named editing student displaces the teacher, who then follows like everyone else; `teacher`
// counts only when no student is named.
bool is_controller(const Json& participants, std::string_view own_id, bool teacher) {
  const auto editor = scene::web_address::editing_student(participants);
  return editor ? *editor == own_id : teacher;
}

Json role_message(std::string_view role, double offset_ms) {
  Json m = Json::object();
  m["type"] = "role";
  m["role"] = std::string(role);
  m["offset"] = offset_ms;
  return m;
}

// `id` lets the page's later answer be matched to this restore; an answer carrying another id is
// ignored.
Json restore_message(std::uint64_t id, const Json& record, bool fresh) {
  Json info = Json::object();
  info["fresh"] = fresh;
  info["at"] = at(record, "at");
  info["revision"] = at(record, "revision");
  Json m = Json::object();
  m["type"] = "restore";
  m["id"] = id;
  m["data"] = at(at(record, "state"), "data");
  m["info"] = std::move(info);
  return m;
}

// The user's own change is never fresh, and neither is one whose time, or the service time, is
// unknown.
bool is_fresh(const Json& record, std::string_view own_id, std::optional<double> server_now_ms) {
  const Json& by = at(record, "by");
  if (by.is_string() && by.get_ref<const std::string&>() == own_id) return false;
  const Json& when = at(record, "at");
  if (!when.is_string() || !server_now_ms) return false;
  const auto ms = base::rfc3339::parse_ms(when.get_ref<const std::string&>());
  if (!ms) return false;
  // The distance counts in both directions, so a time slightly ahead of the service still
  // qualifies: 2999 ms either way is fresh, exactly 3000 is not.
  return std::fabs(*server_now_ms - static_cast<double>(*ms)) < kFreshMs;
}

// The patch runs from the shared state to `pending`, while the hash covers the whole pending
// state, not the patch.
Json save_body(const Json& record, const Json& pending) {
  const Json& shared = at(record, "state");
  Json body = Json::object();
  body["expectedRevision"] = at(record, "revision");
  body["patch"] = ::courseware::make_patch(shared, pending);
  body["hash"] = ::courseware::state_hash(pending);
  return body;
}

// A body without a patch object is not counted as empty.
bool is_empty_patch(const Json& body) {
  const Json& patch = at(body, "patch");
  return patch.is_object() && patch.empty();
}

// Matches the whole text exactly, so rewording one of these messages where it is produced would
// turn that failure into a refusal by the document.
bool is_client_failure(std::string_view error) {
  static constexpr std::array<std::string_view, 5> kOwn = {
      "同步队列繁忙", "操作队列繁忙", "操作尚未确认，请核对同步状态", "已离开课堂",
      "正在等待老师同步课堂，请稍后重试"};
  for (std::string_view own : kOwn)
    if (error == own) return true;
  return false;
}

}  // namespace cloud_scene::courseware
