#pragma once
#include <optional>
#include <string>

#include "core/base/json.hpp"

namespace control::courseware {

// The student who operates the courseware: the first participant whose "role" is "student",
// "status" is "present" and whose "canWriteBoard" and "canEditMaterials" are both true; its "id"
// when that is a text. Nothing when the value is not a list or nobody qualifies.
std::optional<std::string> editing_student(const base::json::Json& participants);

}  // namespace control::courseware
