#pragma once
#include <cstdint>
#include <string>

#include "core/model/wire/front_end.hpp"

// The entries of the literacy marks file: a character's result from a class's literacy test,
// kept until its upload is settled. Only the client writes them; the service never sends them.
namespace model::service {

struct Mark : wire::Readable<Mark> {
  std::uint32_t seq = 0;  // the result's number within its test
  std::string hanzi;
  bool correct = false;
  std::uint32_t ms = 0;  // time taken
  std::uint32_t attempt = 0;
  bool flipped = false;
  std::int64_t at = 0;  // milliseconds, on the clock of "startedAt"

  static const wire::Schema& schema();
  bool operator==(const Mark&) const = default;
};

// A test is "tenant", "student" and "startedAt"; an entry that and the mark's "seq".
struct Pending : wire::Readable<Pending> {
  std::string tenant;
  std::string student;
  std::int64_t started_at = 0;
  bool shuffled = false;
  Mark mark;

  static const wire::Schema& schema();
  bool operator==(const Pending&) const = default;
};

}  // namespace model::service
