#pragma once
// From pen-up on the teacher's board to the durable stroke painted in the student's window, 200
// strokes over the local classroom service and the loopback pair, against the same strokes
// submitted bare until the student's room state holds them.
namespace cloud_bench {

void run_ink_handoff();

}  // namespace cloud_bench
