#pragma once
// A class with 4,096 shared strokes of 200 points: one committed batch of 16 new strokes from
// the room state to the board, against the same state built into a fresh scene and board, and
// the board's first frame after it.
namespace cloud_bench {

void run_ink_commit();

}  // namespace cloud_bench
