#pragma once
// A class follows its leader, over the local classroom service and the loopback pair with real
// page windows: a controller's courseware commit until the follower's page reports the restored
// state, and a teacher's PDF page turn until the student's board shows that page through the
// committed view. Prints both GOAL lines.
namespace cloud_bench {

void run_follow();

}  // namespace cloud_bench
