// The reconciliation of own steps, another controller's live steps and committed States of one
// PDF view, on a manual clock.
#include <gtest/gtest.h>

#include "core/control/pdf_view/sync.hpp"

namespace {

using control::pdf_view::Anchor;
using control::pdf_view::LeaseIdentity;
using control::pdf_view::PdfViewSync;
using control::pdf_view::State;
using control::pdf_view::ViewUpdate;

const base::Uuid kParticipant = *base::Uuid::parse("21a2b3c4-d5e6-4f70-8192-a3b4c5d6e7f8");
const base::Uuid kConnection = *base::Uuid::parse("31a2b3c4-d5e6-4f70-8192-a3b4c5d6e7f8");
constexpr std::int64_t kExpires = 1'800'000'030'000;  // 2027-01-15T08:00:30Z
// Ten seconds before the lease ends, so the lease is valid unless a test passes a later time.
// kExpires and the expiry text in state() name the same moment and must be changed together.
constexpr std::int64_t kNow = kExpires - 10'000;
// Matches the controller in state() in all four fields, so this identity holds the lease.
const LeaseIdentity kMe{kParticipant, kConnection, 4, 2};

// Only x varies, so the x of a shown anchor tells which step it came from: own, remote or
// committed.
Anchor at(double x) {
  Anchor a;
  a.page_id = *base::Uuid::parse("11111111-2222-4333-8444-555555555555");
  a.point = {{}, x, 0.5};
  a.viewport = {{}, 0.5, 0.5};
  a.zoom = 1;
  return a;
}

// The ids are fixed, so two of these States belong to the same view and differ only in their
// counters and x.
State state(std::uint64_t revision, std::uint64_t epoch, std::uint64_t sequence, double x = 0.5) {
  State s;
  s.instance_id = *base::Uuid::parse("0a1b2c3d-4e5f-4a6b-8c7d-9e0f1a2b3c4d");
  s.asset_version_id = *base::Uuid::parse("41a2b3c4-d5e6-4f70-8192-a3b4c5d6e7f8");
  s.class_session_id = *base::Uuid::parse("6d1e2f3a-4b5c-4d6e-8f70-8192a3b4c5d6");
  s.revision = revision;
  s.control_epoch = epoch;
  s.sequence = sequence;
  s.anchor = at(x);
  s.controller =
      model::pdf_view::Controller{{}, kParticipant, 4, kConnection, 2, "2027-01-15T08:00:30Z"};
  return s;
}

class PdfViewSyncTest : public ::testing::Test {
 protected:
  // Starts a record from its first State. The fixture's clock goes in with it, so advancing that
  // clock later changes what the record regards as fresh.
  PdfViewSync make(const State& first) {
    auto sync = control::pdf_view::validate_control(first, clock);
    EXPECT_TRUE(sync) << sync.error();
    return *sync;
  }
  base::ManualClock clock{kNow, 5'000};
};

TEST_F(PdfViewSyncTest, LaterStates) {
  struct Case {
    const char* name;
    State next;
    // A bool tells whether the State was applied, a text is the expected refusal. The texts are
    // wrapped in std::string below so that no pointer can convert to bool.
    std::variant<bool, std::string> outcome;
  };
  // Same revision, epoch and sequence as the starting State; only x is 0.7 instead of 0.5.
  State other_anchor = state(10, 3, 5, 0.7);
  State other_version = state(11, 3, 6);
  other_version.asset_version_id = kConnection;
  State unreadable_expiry = state(11, 3, 6);
  unreadable_expiry.controller->expires_at = "later";
  // The counters rank by revision, then epoch, then sequence. Revision 9 is ignored despite its
  // sequence 9, and epoch 2 is refused although its sequence 9 is above 5.
  const Case cases[] = {
      {"lower revision ignored", state(9, 3, 9, 0.9), false},
      {"equal revision, same content", state(10, 3, 5), false},
      {"equal revision, other content", other_anchor, std::string("同一 PDF 视野版本内容冲突")},
      {"epoch regress", state(11, 2, 9), std::string("PDF 视野版本倒退")},
      {"sequence regress in the epoch", state(11, 3, 4), std::string("PDF 视野版本倒退")},
      {"another asset version", other_version, std::string("PDF 视野属于另一个素材或课堂")},
      {"unreadable expiry", unreadable_expiry, std::string("PDF 控制权到期时间无效")},
      {"newer", state(11, 3, 6, 0.6), true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case needs a fresh record, because an applied State would move the base for the next
    // one.
    PdfViewSync sync = make(state(10, 3, 5));
    ASSERT_TRUE(sync.next_update(at(0.2), kMe, kNow));  // pending at 6
    // Copied after the own step, so the comparison also covers the pending update and the raised
    // sequence.
    const PdfViewSync before = sync;
    auto result = control::pdf_view::validate_state(sync, c.next);
    if (const auto* applied = std::get_if<bool>(&c.outcome)) {
      ASSERT_TRUE(result) << result.error();
      EXPECT_EQ(*result, *applied);
      if (!*applied) {
        EXPECT_TRUE(State::eq(sync.state, before.state));
      }
    } else {
      ASSERT_FALSE(result);
      EXPECT_EQ(result.error(), std::get<std::string>(c.outcome));
      // A refused State leaves the record as it was.
      EXPECT_TRUE(State::eq(sync.state, before.state));
      EXPECT_EQ(sync.pending, before.pending);
      EXPECT_EQ(sync.sequence, before.sequence);
    }
  }
}

TEST_F(PdfViewSyncTest, PendingUntilTheServiceReachesTheLocalStep) {
  PdfViewSync sync = make(state(10, 3, 5));
  // Own steps count on from the State's sequence 5: this is 6, the next 7 and the third 8. Only
  // the latest stays pending.
  ASSERT_TRUE(sync.next_update(at(0.1), kMe, kNow));
  ASSERT_TRUE(sync.next_update(at(0.2), kMe, kNow));
  auto third = sync.next_update(at(0.3), kMe, kNow);
  ASSERT_TRUE(third);
  EXPECT_EQ(third->sequence, 8u);
  EXPECT_EQ(third->control_epoch, 3u);

  // The service has reached 7, but the last own step is 8. The view therefore keeps showing 0.3
  // and does not jump back to the committed 0.2.
  ASSERT_TRUE(control::pdf_view::validate_state(sync, state(11, 3, 7, 0.2)));
  EXPECT_TRUE(sync.pending);
  EXPECT_EQ(sync.shown_anchor(kMe, kNow), at(0.3));
  EXPECT_EQ(control::pdf_view::state_held_by(sync, kMe, kNow), *third);
  // The lease held by someone else: the pending step is not ours to show or send.
  LeaseIdentity other = kMe;
  other.lease_term = 9;
  EXPECT_FALSE(control::pdf_view::state_held_by(sync, other, kNow));

  // Sequence 8 reaches the own step, so nothing is left to send.
  ASSERT_TRUE(control::pdf_view::validate_state(sync, state(12, 3, 8, 0.3)));
  EXPECT_FALSE(sync.pending);
  EXPECT_FALSE(control::pdf_view::state_held_by(sync, kMe, kNow));
}

TEST_F(PdfViewSyncTest, AHigherEpochClearsPendingAndRemote) {
  PdfViewSync sync = make(state(10, 3, 5));
  ASSERT_TRUE(sync.next_update(at(0.1), kMe, kNow));
  ASSERT_TRUE(sync.accept_remote(ViewUpdate{3, 9, at(0.9)}));
  // Sequence 0 after 5 is no regress here, because a higher epoch starts the count anew. Own and
  // remote steps of the old epoch lose their meaning and are dropped.
  ASSERT_TRUE(control::pdf_view::validate_state(sync, state(11, 4, 0)));
  EXPECT_FALSE(sync.pending);
  EXPECT_FALSE(sync.remote);
  EXPECT_EQ(sync.sequence, 0u);
}

TEST_F(PdfViewSyncTest, RemoteStepsShownWhileFresh) {
  PdfViewSync sync = make(state(10, 3, 5));
  EXPECT_FALSE(sync.accept_remote(ViewUpdate{2, 6, at(0.9)}));  // another epoch
  EXPECT_FALSE(sync.accept_remote(ViewUpdate{3, 5, at(0.9)}));  // not beyond the state
  // 2^63 is one above the largest sequence allowed, 2^63 - 1.
  EXPECT_FALSE(sync.accept_remote(ViewUpdate{3, std::uint64_t{1} << 63, at(0.9)}));
  ASSERT_TRUE(sync.accept_remote(ViewUpdate{3, 7, at(0.9)}));
  EXPECT_FALSE(sync.accept_remote(ViewUpdate{3, 7, at(0.8)}));  // same as the held one

  // Participant and connection are swapped, so this identity does not hold the lease and sees the
  // remote steps.
  const LeaseIdentity follower{kConnection, kParticipant, 1, 1};
  clock.advance_ms(2'900);
  EXPECT_EQ(sync.shown_anchor(follower, clock.unix_ms()), at(0.9));
  // 2,900 ms after arrival the step was still shown. These 100 ms make it 3,000, where it is no
  // longer fresh and the committed 0.5 returns.
  clock.advance_ms(100);
  EXPECT_EQ(sync.shown_anchor(follower, clock.unix_ms()), at(0.5));

  ASSERT_TRUE(sync.accept_remote(ViewUpdate{3, 8, at(0.8)}));
  // The time passed in is 6,999 ms after the step arrived, yet the step is shown: freshness is
  // measured on the record's clock, which has not moved. The argument only decides whether the
  // lease still runs.
  EXPECT_EQ(sync.remote_or_local(kExpires - 1), at(0.8));
  EXPECT_EQ(sync.remote_or_local(kExpires), at(0.5));  // the lease is over
  // A committed State that reaches the remote step replaces it.
  ASSERT_TRUE(control::pdf_view::validate_state(sync, state(11, 3, 8, 0.6)));
  EXPECT_FALSE(sync.remote);
}

TEST_F(PdfViewSyncTest, NextUpdateNeedsTheLeaseAndRoom) {
  PdfViewSync sync = make(state(10, 3, 5));
  ASSERT_TRUE(sync.next_update(at(0.1), kMe, kNow));
  // An x of 2 is out of range. The refusal leaves the earlier step pending, unlike the lost lease
  // below, which drops it.
  auto bad = sync.next_update(at(2), kMe, kNow);
  ASSERT_FALSE(bad);
  EXPECT_EQ(bad.error(), "PDF 视野锚点超出范围");
  EXPECT_TRUE(sync.pending);

  ASSERT_TRUE(sync.accept_remote(ViewUpdate{3, 9, at(0.9)}));
  // At kExpires itself the lease is already over.
  auto gone = sync.next_update(at(0.2), kMe, kExpires);
  ASSERT_FALSE(gone);
  EXPECT_EQ(gone.error(), "PDF 阅读控制权已失效");
  EXPECT_FALSE(sync.pending);
  // Asked for a moment when the lease still ran, the holder nevertheless sees 0.9, because the own
  // step was cleared for good.
  EXPECT_EQ(sync.shown_anchor(kMe, kExpires - 1), at(0.9));  // the remote step, not ours

  // Leaves room for exactly one step: from 2^63 - 2 to the limit 2^63 - 1.
  PdfViewSync full = make(state(10, 3, (std::uint64_t{1} << 63) - 2));
  auto last = full.next_update(at(0.1), kMe, kNow);
  ASSERT_TRUE(last);
  EXPECT_EQ(last->sequence, (std::uint64_t{1} << 63) - 1);
  auto beyond = full.next_update(at(0.2), kMe, kNow);
  ASSERT_FALSE(beyond);
  EXPECT_EQ(beyond.error(), "PDF 视野序号已达上限");
  // The refused step must not replace the last accepted one.
  EXPECT_EQ(full.local, *last);
}

}  // namespace
