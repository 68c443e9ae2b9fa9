#pragma once
#include <cstdint>

#include "core/base/clock.hpp"
#include "core/model/service/class_entry.hpp"

namespace control {

// The lesson stage's start on the local monotonic clock (steady milliseconds): now less the
// running time the service reports (serverNow - startedAt), so that a difference between the
// local and the service's wall clocks does not count. Unreadable or reversed times give now.
std::int64_t local_start_instant(const model::service::ClassStage& stage,
                                 const base::Clock& clock = base::system_clock());

}  // namespace control
