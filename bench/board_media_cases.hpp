#pragma once
// The embedded-media cases of board_bench.
namespace board_media_bench {
// Before the application object exists.
void prepare();
// Prints the media goal lines.
void run_goals();
}  // namespace board_media_bench
