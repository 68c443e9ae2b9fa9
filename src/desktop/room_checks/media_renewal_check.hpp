#pragma once
// The media renewal scenario of the two-process media check: the call outlives the grant it
// held at the start (the room renews it and hands the call new map keys without dropping sound
// or pictures or moving rooms), and after a leave a fresh grant brings both back.
#include <chrono>
#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <utility>

#include "desktop/check_support/waits.hpp"
#include "desktop/gui/gui.hpp"
#include "desktop/room/room_view.hpp"

namespace room_checks::media_renewal_check {

using room::MediaCheckSnapshot;
using Room = gui::Entity<room::RoomView>;

// The longest grant the call's credentials accept, and a little beyond: a deadline further
// ahead would hold the scenario in its renewal window for good.
inline constexpr std::chrono::seconds kLongestDeadline{310};

struct InitialGrant {
  std::string epoch;
  gui::TimePoint deadline;
  std::uint64_t phase = 0;
  std::uint64_t frames = 0;
  std::uint64_t audio = 0;
};
// The grant's expiry (the unwrap failure without one), the class's epoch and the snapshot.
std::expected<InitialGrant, std::string> initial_grant(gui::App& app, gui::AnyWindowHandle window,
                                                       const Room& room);
// A deadline past kLongestDeadline from now ends the check with a sentence naming it.
void require_deadline_in_reach(gui::TimePoint deadline, gui::TimePoint now);

struct Continuity {
  std::string original_epoch;
  gui::TimePoint original_deadline;
  std::uint64_t last_frames = 0;
  std::uint64_t last_audio = 0;
};
// What one continuity check reads.
struct RenewalSample {
  MediaCheckSnapshot snapshot;
  std::string epoch;
  std::optional<gui::TimePoint> deadline;
  std::uint64_t map_key_updates = 0;
  gui::TimePoint now;
};
// Frames and audio grew strictly, the epoch held; once past the original deadline, a later
// deadline and at least four map-key updates. Fails the check otherwise; moves the last counts.
void check_continuity(const RenewalSample& sample, Continuity& continuity);
std::expected<RenewalSample, std::string> renewal_sample(gui::App& app, gui::AnyWindowHandle window,
                                                         const Room& room);

std::expected<bool, std::string> call_exited(gui::App& app, gui::AnyWindowHandle window,
                                             const Room& room);
std::expected<void, std::string> leave_call(gui::App& app, gui::AnyWindowHandle window,
                                            const Room& room);
std::expected<void, std::string> request_fresh_grant(gui::App& app, gui::AnyWindowHandle window,
                                                     const Room& room);

// Frames and audio seen at the first poll with the call up and the peer present.
using RenewalBaseline = std::optional<std::pair<std::uint64_t, std::uint64_t>>;
bool restored(const MediaCheckSnapshot& snapshot, RenewalBaseline& baseline);
std::expected<bool, std::string> media_restored(gui::App& app, gui::AnyWindowHandle window,
                                                const Room& room, RenewalBaseline& baseline);

inline constexpr const char* kRenewalLine =
    "CLASSROOM_MEDIA_RENEWAL_OK original_expiry_passed=true sdk_updates=true "
    "continuous_audio_video=true fresh_rejoin=true capture=false";

// The scenario; `role` is the checked role text, which names its barrier files.
gui::Task<void> run(gui::App& app, check_support::Waits& waits, gui::AnyWindowHandle window,
                    Room room, std::string role);

}  // namespace room_checks::media_renewal_check
