/*
 * Formats a refusal for display, adding the byte position when one is known.
 */
#include "core/model/wire/read_error.hpp"

#include <fmt/format.h>

namespace model::wire {

std::string ReadError::text() const {
  if (offset == npos) return message;
  return fmt::format("{} at byte {}", message, offset);
}

}  // namespace model::wire
