#pragma once
// The studio's lessons as the staff's schedule page lists them.
#include <span>
#include <vector>

#include "core/control/account_data.hpp"

namespace product::schedule {

// Every lesson by start instant; those whose start does not read first, in list order.
std::vector<const control::Lesson*> lessons_by_start(std::span<const control::Lesson> lessons);

}  // namespace product::schedule
