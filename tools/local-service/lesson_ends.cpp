/*
 * Keeps track of which lessons have had their class, and turns that into what lesson lists and
 * study records show. Ending a class writes one entry to state.classes.ended_lessons and restamps
 * the lesson's records; later queries go by that entry, not by a record's status. Study records
 * join the entry with the realtime participants, the membership check and the recordings. Nothing
 * here takes a lock, so the caller holds the state's lock for the whole call.
 */
#include "lesson_ends.hpp"

#include <algorithm>
#include <charconv>
#include <chrono>
#include <cstdio>
#include <ctime>

#include "lesson_members.hpp"
#include "recording_store.hpp"

namespace local_service {
namespace {

// Versions are decimal strings: "7" becomes "8". from_chars leaves n at 0 when it reads no number,
// so a missing or non-string version becomes "1".
std::string next_version(const Json& version) {
  std::uint64_t n = 0;
  if (version.is_string()) {
    const auto& text = version.get_ref<const std::string&>();
    std::from_chars(text.data(), text.data() + text.size(), n);
  }
  return std::to_string(n + 1);
}

std::int64_t now_ms() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(
             std::chrono::system_clock::now().time_since_epoch())
      .count();
}

// The pointer leads into the state's own list and holds only until that list changes;
// state.lessons wins when both have the id.
const Json* lesson_record(const State& state, const std::string& lesson) {
  for (const auto* list : {&state.lessons, &state.student_lessons})
    for (const Json& record : *list)
      if (record.value("id", std::string()) == lesson) return &record;
  return nullptr;
}

// A session without a realtime entry counts as one nobody came to, which keeps its class out of
// the study record.
bool came_to(const State& state, const std::string& session, const Json& user) {
  const auto found = state.realtime.find(session);
  if (found == state.realtime.end()) return false;
  return std::ranges::any_of(found->second.participants,
                             [&](const Json& p) { return p.value("userId", Json()) == user; });
}

}  // namespace

// "2026-12-30T11:00:00.5+08:00" gives 03:00:00.500 UTC: the "5" is padded to 500 ms and the offset
// of 28800 s is subtracted.
std::optional<std::int64_t> rfc3339_ms(const std::string& text) {
  std::tm tm{};
  int consumed = 0;
  // %n must report 19 characters, which refuses shortened fields such as "2026-1-2T03:00:00".
  if (std::sscanf(text.c_str(), "%4d-%2d-%2dT%2d:%2d:%2d%n", &tm.tm_year, &tm.tm_mon, &tm.tm_mday,
                  &tm.tm_hour, &tm.tm_min, &tm.tm_sec, &consumed) != 6 ||
      consumed != 19)
    return std::nullopt;
  tm.tm_year -= 1900;
  tm.tm_mon -= 1;
  std::size_t at = 19;
  std::int64_t ms = 0;
  if (at < text.size() && text[at] == '.') {
    int digits = 0;
    // Digits past the third are read but dropped (".1239" is 123 ms), so that `at` still ends on
    // the zone.
    for (++at; at < text.size() && text[at] >= '0' && text[at] <= '9'; ++at)
      if (digits++ < 3) ms = ms * 10 + (text[at] - '0');
    if (digits == 0) return std::nullopt;
    for (; digits < 3; ++digits) ms *= 10;
  }
  std::int64_t offset_s = 0;
  const std::string zone = text.substr(at);
  if (zone != "Z" && zone != "z") {
    int hours = 0, minutes = 0;
    if (zone.size() != 6 || (zone[0] != '+' && zone[0] != '-') ||
        std::sscanf(zone.c_str() + 1, "%2d:%2d", &hours, &minutes) != 2)
      return std::nullopt;
    offset_s = (zone[0] == '+' ? 1 : -1) * (hours * 3600 + minutes * 60);
  }
  // timegm reads the fields as UTC; mktime would shift them by the machine's own time zone.
  const std::time_t utc = timegm(&tm);
  return (static_cast<std::int64_t>(utc) - offset_s) * 1000 + ms;
}

void mark_lesson_ended(State& state, const std::string& lesson, const std::string& session,
                       std::int64_t opened_ms) {
  // Only a scheduled lesson is held once: a free board or a quick class opens a new class again
  // after its end.
  if (lesson.empty() || !lesson_record(state, lesson)) return;
  const std::int64_t ended = now_ms();
  const HeldLesson held{session, opened_ms > 0 ? opened_ms : ended, ended};
  // try_emplace keeps an entry that is there, and returning here also spares the records a second
  // version step.
  if (!state.classes.ended_lessons.try_emplace(lesson, held).second) return;
  for (auto* list : {&state.lessons, &state.student_lessons})
    for (Json& record : *list) {
      if (record.value("id", std::string()) != lesson) continue;
      record["status"] = kEndedLessonStatus;
      // Both lists may hold a copy of the lesson; each copy counts on from its own version.
      record["version"] = next_version(record.value("version", Json()));
    }
}

bool lesson_has_ended(const State& state, const std::string& lesson) {
  return state.classes.ended_lessons.contains(lesson);
}

Json held_lesson_recordings(const State& state, const std::string& lesson) {
  Json list = Json::array();
  if (lesson.empty()) return list;
  for (const auto& [id, recording] : state.recordings) {
    if (recording.lesson != lesson || !recording.complete) continue;
    list.push_back(Json{{"recordingId", id},
                        {"startedAt", recording.started_at},
                        {"endedAt", recording.ended_at},
                        {"url", recording_link(state, id)}});
  }
  // Compares the JSON text, which works for any value type; it is time order as long as the
  // instants share one format and zone. Ties keep the order of state.recordings.
  std::stable_sort(list.begin(), list.end(), [](const Json& a, const Json& b) {
    return a["startedAt"].dump() < b["startedAt"].dump();
  });
  return list;
}

// Works on its own copy of the profile and hands it back as it came when there is no "lessons"
// array to extend. "student" must be an object, since value() throws on other JSON.
Json with_held_lessons(State& state, Json profile, const Identity& reader) {
  if (!profile.is_object() || !profile["lessons"].is_array()) return profile;
  const Json user = profile["student"].value("userId", Json());
  std::vector<std::pair<std::int64_t, Json>> held;
  for (const auto& [lesson, ended] : state.classes.ended_lessons) {
    if (!came_to(state, ended.session, user) || !lesson_member(state, lesson, reader)) continue;
    const Json* record = lesson_record(state, lesson);
    Json recordings = Json::array();
    for (const Json& r : held_lesson_recordings(state, lesson)) {
      // The list carries instants as text, the study record as Unix ms; one that is absent or
      // unreadable falls back to the class's own start or end.
      const auto text = [&](const char* key) {
        return r[key].is_string() ? rfc3339_ms(r[key].get<std::string>()) : std::nullopt;
      };
      // The same signed, expiring link as the lesson's list: the student plays what the
      // teacher uploaded.
      recordings.push_back(Json{{"recordingId", r["recordingId"]},
                                {"startedAt", text("startedAt").value_or(ended.started_ms)},
                                {"endedAt", text("endedAt").value_or(ended.ended_ms)},
                                {"url", r["url"]}});
    }
    held.emplace_back(ended.started_ms,
                      Json{{"lessonId", lesson},
                           {"courseId", record ? record->value("courseId", "") : ""},
                           {"title", record ? record->value("title", "") : ""},
                           {"sessionId", ended.session},
                           {"startedAt", ended.started_ms},
                           {"endedAt", ended.ended_ms},
                           {"attended", true},
                           {"recordings", std::move(recordings)}});
  }
  // The start time is paired with each entry only for this sort; the profile's own lessons follow
  // afterwards in their given order, not merged by time.
  std::ranges::stable_sort(held, [](const auto& a, const auto& b) { return a.first > b.first; });
  Json lessons = Json::array();
  for (auto& [started, entry] : held) lessons.push_back(std::move(entry));
  for (const Json& own : profile["lessons"]) lessons.push_back(own);
  profile["lessons"] = std::move(lessons);
  return profile;
}

}  // namespace local_service
