#pragma once
// One board-change pass (capture and projection of the ink) after one new stroke, on a board of
// 4,096 shared strokes and 512 texts, against a pass with nothing changed on the same board.
namespace cloud_bench {

void run_board_change();

}  // namespace cloud_bench
