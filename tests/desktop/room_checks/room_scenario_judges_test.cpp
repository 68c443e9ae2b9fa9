// The judges of the minimise and material permission scenarios: whether two rooms list the same
// windows, whether the class's record shows the minimised video paused, whether a window came
// back, and what the granted and the revoked student's boards must show.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "desktop/room_checks/material_permission_check.hpp"
#include "desktop/room_checks/minimize_steps.hpp"

namespace {

using base::Uuid;
using base::json::Json;
using control::scene_replica::ListedObject;
namespace mc = room_checks::minimize_check;
namespace pc = room_checks::material_permission_check;

// Only the first byte is set, so tests can name an id by a small number and build an equal one
// again later.
Uuid uuid_of(std::uint8_t first) {
  Uuid id;
  id.bytes[0] = first;
  return id;
}

// Builds one listing entry. Only the id, x, stacking order and title vary, so a test that changes
// another field does so on the returned copy.
ListedObject entry(std::uint8_t id, float x, std::int32_t z, std::string title = "一") {
  ListedObject o;
  o.id = uuid_of(id);
  o.placement.x = x;
  o.placement.y = 40;
  o.placement.width = 200;
  o.placement.height = 150;
  o.placement.z_index = z;
  // The second id is derived from the first, so entry 1 gets 101 and entry 2 gets 102. The sum is
  // an int and is cut back to a byte: an id of 156 or more would wrap round, 156 giving 0.
  o.source_id = uuid_of(static_cast<std::uint8_t>(id + 100));
  o.title = std::move(title);
  return o;
}

// Each case departs from the base list in one respect, so a false answer can be traced to the one
// field or ordering that was changed.
TEST(MinimizeJudges, TwoListingsAgreeOnlyEntryByEntryInOrder) {
  const std::vector<ListedObject> base = {entry(1, 40, 0), entry(2, 300, 1, "二")};
  // Works on a copy and hands it back, which keeps the base list intact for the cases that follow.
  auto with = [&](auto change) {
    std::vector<ListedObject> l = base;
    change(l);
    return l;
  };
  const float nan = std::numeric_limits<float>::quiet_NaN();
  struct Case {
    const char* name;
    std::vector<ListedObject> other;
    bool agree;
  };
  // The shorter list guards against comparing only the shared entries. The hair's move is a real
  // difference: floats near 40 lie about 0.000004 apart, so 40.0001f does not round back to 40 and
  // a comparison with a tolerance would fail here.
  const std::vector<Case> cases = {
      {"the same", base, true},
      {"the same entries in another order", {base[1], base[0]}, false},
      {"one entry fewer", {base[0]}, false},
      {"a title changed", with([](auto& l) { l[1].title = "三"; }), false},
      {"a zIndex changed", with([](auto& l) { l[0].placement.z_index = 5; }), false},
      {"moved by a hair", with([](auto& l) { l[0].placement.x = 40.0001f; }), false},
      {"a call picture mark", with([](auto& l) { l[0].live = true; }), false},
      {"another second id", with([](auto& l) { l[0].source_id = uuid_of(9); }), false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(mc::listings_agree(base, c.other), c.agree);
  }
  // A NaN frame never agrees, not even with itself.
  const auto broken = with([&](auto& l) { l[0].placement.width = nan; });
  // The same list stands on both sides, so the NaN width alone can make them differ. A shortcut
  // that accepts identical objects or identical bytes would break this.
  EXPECT_FALSE(mc::listings_agree(broken, broken));
}

TEST(MinimizeJudges, TheClassRecordShowsTheVideoPausedWhenAnyOfItsEntriesDoes) {
  const Uuid id = uuid_of(1);
  const std::string mine = id.to_string(), other = uuid_of(2).to_string();
  // A null playback leaves the key out altogether, so the "no playback" case tests an absent key
  // and not a key holding null.
  auto material = [](const std::string& of, Json playback) {
    Json m{{"id", of}};
    if (!playback.is_null()) m["playback"] = std::move(playback);
    return m;
  };
  struct Case {
    const char* name;
    Json materials;
    bool paused;
  };
  // Only a boolean false on an entry with the wanted id counts as paused. The text "false", an
  // absent playback and an object in place of the list must all give a plain false, without
  // throwing.
  const std::vector<Case> cases = {
      {"paused", Json::array({material(mine, {{"playing", false}})}), true},
      {"a playing entry first does not end the search",
       Json::array({material(mine, {{"playing", true}}), material(mine, {{"playing", false}})}),
       true},
      {"only playing", Json::array({material(mine, {{"playing", true}})}), false},
      {"another material paused", Json::array({material(other, {{"playing", false}})}), false},
      {"no playback", Json::array({material(mine, nullptr)}), false},
      {"playing as text", Json::array({material(mine, {{"playing", "false"}})}), false},
      {"no list", Json::object(), false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(mc::paused_in_materials(c.materials, id), c.paused);
  }
}

TEST(MinimizeJudges, RestoredMeansNothingHiddenAndAToldPageShownAgain) {
  const scene::Id window = uuid_of(1);
  struct Case {
    const char* name;
    std::vector<scene::Id> hidden;
    bool courseware;
    // No value means there is no page window; a record holds whether the page was told it is
    // hidden, then whether it is shown.
    std::optional<mc::PageRecord> page;
    bool restored;
  };
  // The hidden list must be empty in every case. The page matters only for courseware, and only
  // once it was told to hide: {true, false} blocks the restore, while {false, false} passes
  // because there is nothing to undo.
  const std::vector<Case> cases = {
      {"nothing hidden", {}, false, std::nullopt, true},
      {"still hidden", {window}, false, std::nullopt, false},
      {"courseware without a page window", {}, true, std::nullopt, true},
      {"page told hidden, not shown", {}, true, mc::PageRecord{true, false}, false},
      {"page told hidden, shown again", {}, true, mc::PageRecord{true, true}, true},
      {"page never told", {}, true, mc::PageRecord{false, false}, true},
      {"not courseware: its page is not asked", {}, false, mc::PageRecord{true, false}, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(mc::is_restored(c.hidden, c.courseware, c.page), c.restored);
  }
}

// The frame leaves the stacking order out, so a window raised from 0 to 7 still counts as back in
// place, while a shift of y from 40 to 40.5 does not.
TEST(MinimizeJudges, AWindowComesBackInPlaceWhateverItsZIndex) {
  const ListedObject before = entry(1, 40, 0);
  ListedObject raised = before;
  raised.placement.z_index = 7;
  EXPECT_EQ(mc::frame_of(raised), mc::frame_of(before));
  ListedObject moved = before;
  moved.placement.y += 0.5f;
  EXPECT_NE(mc::frame_of(moved), mc::frame_of(before));
  // The line is compared whole, so renaming, reordering or respacing a field breaks this
  // expectation.
  EXPECT_EQ(mc::result_line(true, false),
            "MINIMIZE_UI_OK teacher=true student_sees=true hidden=true ink_hidden=true "
            "video_paused=true courseware_silent=false student_restore=false "
            "restored_in_place=true");
}

TEST(MaterialPermissionJudges, BothOwnFlagsMustEqualTheExpectedGrant) {
  struct Case {
    const char* name;
    Json participant;
    bool expected;
    bool matches;
  };
  // An absent flag is not read as false: with canWriteBoard false and canEditMaterials missing, a
  // revoke is still not confirmed. A half-applied change matches neither answer.
  const std::vector<Case> cases = {
      {"granted", {{"canWriteBoard", true}, {"canEditMaterials", true}}, true, true},
      {"board writing before materials",
       {{"canWriteBoard", true}, {"canEditMaterials", false}},
       true,
       false},
      {"revoked", {{"canWriteBoard", false}, {"canEditMaterials", false}}, false, true},
      {"materials still granted",
       {{"canWriteBoard", false}, {"canEditMaterials", true}},
       false,
       false},
      {"missing flags never revoke", {{"canWriteBoard", false}}, false, false},
      {"missing flags never grant", Json::object(), true, false},
      {"flags as text", {{"canWriteBoard", "true"}, {"canEditMaterials", "true"}}, true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(pc::own_grant_is(c.participant, c.expected), c.matches);
  }
}

TEST(MaterialPermissionJudges, TheStudentsBoardAfterTheGrantAndAfterTheRevoke) {
  const scene::Id selected = uuid_of(3);
  // The values are, in order: tools available, the current tool, the selected object, whether that
  // selection is locked, and the notices shown.
  const pc::StudentBoard granted{true, scene::Tool::Pen, std::nullopt, false, {"pen"}};
  const pc::StudentBoard revoked{false, scene::Tool::Select, selected, true, {"lock"}};
  auto with = [](pc::StudentBoard b, auto change) {
    change(b);
    return b;
  };
  // Both unchanged boards must pass first; otherwise a failure below could not be put down to the
  // single change made in its case.
  EXPECT_EQ(pc::granted_failure(granted), std::nullopt);
  EXPECT_EQ(pc::revoked_failure(revoked), std::nullopt);
  struct Case {
    const char* name;
    std::optional<std::string> failure;
    std::string begins;
  };
  // The failures are computed while the table is built. Keeping the tools and keeping the pen in
  // hand share one sentence, so a revoke has to take away both.
  const std::vector<Case> cases = {
      {"granted without tools",
       pc::granted_failure(with(granted, [](auto& b) { b.tools = false; })),
       std::string(pc::kGrantedTools)},
      {"granted without a notice",
       pc::granted_failure(with(granted, [](auto& b) { b.notices.clear(); })),
       std::string(pc::kGrantedNotice)},
      {"revoked keeps the tools",
       pc::revoked_failure(with(revoked, [](auto& b) { b.tools = true; })),
       std::string(pc::kRevokedTools)},
      {"revoked keeps the pen",
       pc::revoked_failure(with(revoked, [](auto& b) { b.tool = scene::Tool::Pen; })),
       std::string(pc::kRevokedTools)},
      {"revoked with nothing selected",
       pc::revoked_failure(with(revoked, [](auto& b) { b.selected.reset(); })),
       std::string(pc::kRevokedSelection)},
      {"revoked with an editable selection",
       pc::revoked_failure(with(revoked, [](auto& b) { b.selected_locked = false; })),
       std::string(pc::kRevokedSelection)},
      {"the lock notice twice",
       pc::revoked_failure(with(revoked,
                                [](auto& b) {
                                  // Finding the lock notice somewhere in the list is not enough:
                                  // it must appear exactly once.
                                  b.notices = {"lock", "lock"};
                                })),
       std::string(pc::kRevokedNotice)},
      {"the lock notice and another",
       pc::revoked_failure(with(revoked,
                                [](auto& b) {
                                  // Here the notice left from the grant stands before the lock, so
                                  // looking only at the last notice would miss it.
                                  b.notices = {"pen", "lock"};
                                })),
       std::string(pc::kRevokedNotice)},
      {"no notice", pc::revoked_failure(with(revoked, [](auto& b) { b.notices.clear(); })),
       std::string(pc::kRevokedNotice)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Stops the test before the empty optional is dereferenced below; the remaining cases are then
    // not run.
    ASSERT_TRUE(c.failure);
    // Searching backwards from position 0 can match only at the very start, so this is a prefix
    // test and the sentence may go on with details.
    EXPECT_EQ(c.failure->rfind(c.begins, 0), 0u) << *c.failure;
  }
}

}  // namespace
