#pragma once
// One courseware instance's sync record as a line of text, for the self-checks' board summary.
#include <string>

#include "desktop/cloud_scene/courseware/control.hpp"

namespace cloud_scene::courseware {

// "connected=… role=… path=… shown=… restore=… local=… inflight=… busy=… mismatches=… error=…
// record(rev=… hash=… state=…)": optional values as None or Some(…), texts inside them quoted,
// hashes cut to their first 8 characters.
std::string instance_debug_line(const CoursewareControl& c);

}  // namespace cloud_scene::courseware
