#pragma once
// The self-checks' live parts: rooms open real realtime clients and are linked by a loopback
// pair.
#include "core/control/checks/live_parts.hpp"

namespace transport::loopback {

control::checks::LiveParts live_parts();

}  // namespace transport::loopback
