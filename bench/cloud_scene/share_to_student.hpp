#pragma once
// From the teacher's send of a 2 MB picture to the student's board painting it, over the local
// classroom service and the loopback pair: check, upload, share, publish, add and load.
#include <vector>

namespace cloud_bench {

// One figure per picture sent, in ms; empty when the class could not be set up.
std::vector<double> share_to_student_ms(int pictures);

}  // namespace cloud_bench
