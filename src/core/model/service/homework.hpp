#pragma once
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "core/model/service/account.hpp"
#include "core/model/study.hpp"
#include "core/model/wire/front_end.hpp"

// One homework of a student's profile, with the student's latest hand-in, the teacher's reviews,
// the teacher's example and the progress of an interactive exercise. Ids are plain text; times
// are milliseconds since the Unix epoch.
namespace model::service {

// Who reviewed; {} and [] are a reviewer without a name.
struct Reviewer : wire::Readable<Reviewer> {
  std::optional<std::string> display_name;

  static const wire::Schema& schema();
  bool operator==(const Reviewer&) const = default;
};

// One character the teacher marked. Its refusals name it "struct Mark", as the service does.
struct ReviewMark : wire::Readable<ReviewMark> {
  std::string hanzi;  // empty when the answer has none
  bool correct = false;

  static const wire::Schema& schema();
  bool operator==(const ReviewMark&) const = default;
};

struct Review : wire::Readable<Review> {
  std::uint8_t stars = 0;
  std::optional<std::string> comment;
  Reviewer reviewer;
  std::int64_t reviewed_at = 0;
  std::size_t notes = 0;  // the teacher's remarks are any JSON values; only their number is kept
  std::vector<ReviewMark> marks;

  static const wire::Schema& schema();
  static std::optional<std::size_t> field_from_str(std::string_view key);
  bool operator==(const Review&) const = default;
};

struct Submission : wire::Readable<Submission> {
  std::string source;  // "cards", "album" or another word (recorded on the spot)
  std::int64_t duration_ms = 0;
  std::optional<std::int64_t> submitted_at;
  std::optional<Review> review;

  static const wire::Schema& schema();
  bool operator==(const Submission&) const = default;
};

struct Example : wire::Readable<Example> {
  std::int64_t duration_ms = 0;

  static const wire::Schema& schema();
  bool operator==(const Example&) const = default;
};

// A review of an interactive exercise: a Review without notes and marks.
struct WorkReview : wire::Readable<WorkReview> {
  std::uint8_t stars = 0;
  std::optional<std::string> comment;
  Reviewer reviewer;
  std::int64_t reviewed_at = 0;

  static const wire::Schema& schema();
  bool operator==(const WorkReview&) const = default;
};

struct Work : wire::Readable<Work> {
  std::optional<std::int64_t> finished_at;
  std::uint32_t answered = 0;  // steps done
  std::optional<WorkReview> review;

  static const wire::Schema& schema();
  bool operator==(const Work&) const = default;
};

struct Homework : wire::Readable<Homework> {
  std::string id;
  std::optional<std::string> course_id;
  std::optional<std::string> lesson_id;
  study::HomeworkKind kind = study::HomeworkKind::read;
  std::string title;
  std::string instructions;
  std::vector<std::string> chars;
  std::optional<std::int64_t> due_at;
  std::int64_t created_at = 0;
  Person created_by;  // both texts empty when the answer has none
  study::HomeworkStatus status = study::HomeworkStatus::open;
  std::optional<Submission> latest;
  std::optional<Example> example;
  std::optional<std::string> package;
  std::optional<Work> work;

  static const wire::Schema& schema();
  static std::optional<std::size_t> field_from_str(std::string_view key);
  bool operator==(const Homework&) const = default;
};

}  // namespace model::service
