#pragma once
#include <cstddef>
#include <optional>
#include <string_view>

#include "core/model/wire/schema.hpp"

namespace model::service {

// The field a decoded key names, by its place in the record's declaration order; nothing for a
// key the record does not have (its value is then skipped). Exact, case-sensitive.
std::optional<std::size_t> field_from_str(const wire::Schema& schema, std::string_view key);

}  // namespace model::service
