#pragma once
#include <cstddef>
#include <span>
#include <string>
#include <vector>

#include "core/base/json.hpp"

// Picking participant entries out of the shared document's values. The results are positions
// and copied texts, never references into the document, so they stay valid when it changes.
namespace literacy {

using base::json::Json;

// The positions, in order, of the entries whose "role" is exactly the string "student".
std::vector<std::size_t> roster_entry_role(std::span<const Json> entries);
// Of those positions, in order, the ones whose entry's "status" is exactly the string "present".
std::vector<std::size_t> roster_entry_status(std::span<const Json> entries,
                                             std::span<const std::size_t> positions);
// The "participantId" texts of an object's entries, in entry order; entries without a string
// there are passed over. Nothing for a value that is not an object.
std::vector<std::string> roster_entry_participant(const Json& object);

}  // namespace literacy
