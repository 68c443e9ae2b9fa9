#pragma once
// A lesson whose class the teacher ended: marked held in the lesson lists, closed to new
// classes, the class's finished recordings listed under it, and the class among the held ones of
// the study records of the students who came.
#include <cstdint>
#include <optional>
#include <string>

#include "state.hpp"

namespace local_service {

// The status a held lesson reads with once its class has ended.
inline constexpr const char* kEndedLessonStatus = "ended";

// Marks the lesson as held by the class `session` (opened at `opened_ms`, 0 when unknown):
// "status" "ended" and a new version in every list that holds it. A lesson already marked keeps
// its first class. Call with the state locked.
void mark_lesson_ended(State& state, const std::string& lesson, const std::string& session,
                       std::int64_t opened_ms);
// Whether the lesson's class has ended. Call with the state locked.
bool lesson_has_ended(const State& state, const std::string& lesson);
// The complete recordings of the lesson's classes in the order they started, as the lesson's
// recordings list gives them: {"recordingId", "startedAt", "endedAt", "url"}. Call with the state
// locked.
Json held_lesson_recordings(const State& state, const std::string& lesson);
// The study record with the held classes its student came to ahead of its own "lessons", newest
// first, each as a study record lists a held class, its recordings with their signed links; only
// the classes of lessons `reader` is a member of. Call with the state locked.
Json with_held_lessons(State& state, Json profile, const Identity& reader);
// An RFC 3339 instant ("2026-12-30T03:00:00Z", "...+08:00", fractions allowed) as Unix ms.
std::optional<std::int64_t> rfc3339_ms(const std::string& text);

}  // namespace local_service
