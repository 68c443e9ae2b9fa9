#pragma once
#include <optional>
#include <string>
#include <vector>

#include "core/model/study.hpp"
#include "core/model/wire/front_end.hpp"

// A tenant's courses and the lessons planned in them. Every field is text, kept as sent.
namespace model::service {

struct Course : wire::Readable<Course> {
  std::string id;
  std::string title;
  std::vector<std::string> teacher_ids;  // may be empty, must be sent
  std::string status;                    // "active", "archived" or another word
  std::string version;                   // sent back unchanged as "expectedVersion"

  static const wire::Schema& schema();
  static std::optional<std::size_t> field_from_str(std::string_view key);
  bool operator==(const Course&) const = default;
};

// The lesson record is shared with the study records, which also read it from a kept value.
using Lesson = study::Lesson;

}  // namespace model::service
