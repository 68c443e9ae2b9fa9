#pragma once
// Interleaved rounds: on a shared machine the load changes between stretches of a run, so a
// figure and its peer are timed in turns within each round, and a goal takes the median over
// the rounds; a change in load between rounds then cancels out.
#include <time.h>

#include <algorithm>
#include <chrono>
#include <cstddef>
#include <functional>
#include <vector>

namespace bench {

inline double median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return values.empty() ? 0.0 : values[values.size() / 2];
}

// What a round is timed by: the wall clock, or the calling thread's own processor time, which
// leaves out the turns other programs take on a shared machine (for work done on this thread).
enum class Timing { wall, thread_cpu };

inline double thread_cpu_seconds() {
  timespec ts{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
  return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) / 1e9;
}

// Runs the workloads in turns, `rounds` times, the order rotating each round, after one round to
// warm up; gives each workload's seconds per round ([workload][round]).
inline std::vector<std::vector<double>> interleaved_seconds(
    int rounds, const std::vector<std::function<void()>>& runs, Timing timing = Timing::wall) {
  const auto time_once = [timing](const std::function<void()>& run) {
    if (timing == Timing::thread_cpu) {
      const double start = thread_cpu_seconds();
      run();
      return thread_cpu_seconds() - start;
    }
    const auto start = std::chrono::steady_clock::now();
    run();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  };
  const std::size_t n = runs.size();
  for (const auto& run : runs) time_once(run);
  std::vector<std::vector<double>> times(n);
  for (int round = 0; round < rounds; ++round)
    for (std::size_t k = 0; k < n; ++k) {
      const std::size_t which = (static_cast<std::size_t>(round) + k) % n;
      times[which].push_back(time_once(runs[which]));
    }
  return times;
}

// Gives, per workload but the last (the peer), the median over the rounds of the peer's time
// over that workload's in the same round.
inline std::vector<double> paired_ratios(int rounds,
                                         const std::vector<std::function<void()>>& runs) {
  const auto times = interleaved_seconds(rounds, runs);
  const std::size_t n = runs.size();
  std::vector<double> medians;
  for (std::size_t i = 0; i + 1 < n; ++i) {
    std::vector<double> ratios;
    for (std::size_t r = 0; r < times[i].size(); ++r)
      ratios.push_back(times[n - 1][r] / times[i][r]);
    medians.push_back(median(ratios));
  }
  return medians;
}

}  // namespace bench
