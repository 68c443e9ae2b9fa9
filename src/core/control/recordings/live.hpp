#pragma once
// The live upload: while a class is recorded, sends the settled middle of the growing MP4 one
// 8 MiB part at a time, paced and only while the call's network is good, so that the pass after
// the class finds most parts in place.
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <vector>

#include "core/base/clock.hpp"
#include "core/control/control_client.hpp"
#include "core/control/recordings/plan.hpp"

namespace control::recordings {

inline constexpr std::uint64_t kLivePartBytes = 8'388'608;
inline constexpr std::uint64_t kUnsettledTail = 2'097'152;
inline constexpr std::uint64_t kLeastSettled = 16'777'216;
inline constexpr std::int64_t kCyclePauseMs = 2'000;
inline constexpr std::int64_t kFailurePauseMs = 30'000;
inline constexpr double kPaceBytesPerSecond = 163'840.0;
inline constexpr std::int64_t kNetworkWaitMs = 500;
inline constexpr std::size_t kPieceBytes = 16'384;
inline constexpr std::int64_t kNoteLifetimeMs = 10'000;

// Time for the live upload: the clock it reads and how it waits (a test's manual clock moves
// itself forward in `sleep_ms`).
struct LiveTiming {
  const base::Clock* clock = nullptr;          // the system clock when none
  std::function<void(std::int64_t)> sleep_ms;  // a real sleep when empty

  const base::Clock& now() const { return clock ? *clock : base::system_clock(); }
  void sleep(std::int64_t ms) const;
};

// The latest call statistics: round-trip time (ms) and upstream loss (%).
void note_network_quality(std::uint64_t rtt, std::uint64_t up_loss,
                          const base::Clock& clock = base::system_clock());
// True without a note, with a note older than 10 s, or with rtt < 300 and loss < 3.
bool network_allows_upload(const base::Clock& clock = base::system_clock());

// The body of a live part: hands out at most 16 KiB per read, at 163,840 bytes a second from
// the start while the recording runs, waiting (and moving the start) while the network is bad.
// Once the recording stops, the rest goes at full speed.
class ThrottledReader {
 public:
  ThrottledReader(std::shared_ptr<const std::vector<std::uint8_t>> bytes,
                  std::function<bool()> still_recording, LiveTiming timing);
  std::size_t read(char* into, std::size_t wanted);
  std::uint64_t position() const { return position_; }

 private:
  std::shared_ptr<const std::vector<std::uint8_t>> bytes_;
  std::size_t position_ = 0;
  std::int64_t start_ms_;
  std::function<bool()> still_recording_;
  LiveTiming timing_;
};

// Runs until `still_recording` answers false at the start of a cycle; failures go to `report`
// and pause the loop for 30 seconds.
void upload_live(const ControlClient& client, const std::filesystem::path& mp4,
                 const std::function<bool()>& still_recording, const Reporter& report,
                 const LiveTiming& timing = {});

}  // namespace control::recordings
