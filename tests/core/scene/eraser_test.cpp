/*
 * Checks how an eraser pass decides which parts of a stroke stay, and how those parts become
 * strokes of their own. Pointer positions go into EraserPass::add_point, which collects kept
 * intervals per stroke in hits and leaves the document alone; the helpers in eraser:: then cut
 * points and build pieces from such intervals. An interval is measured in segments along the
 * stroke: 1.12 means 12 percent into the second segment.
 */
#include "core/scene/eraser.hpp"

#include <gtest/gtest.h>

#include "core/scene/document.hpp"
#include "fixtures.hpp"

namespace scene {
namespace {

using testing::attached;
using testing::id_of;

// The straight stroke (0, 0), (100, 0), (200, 0) of width 4 at scale 1. Its box is padded by
// 4 on every side, so points are stored relative to (-4, -4).
SceneObject straight_stroke() {
  return testing::ink(1, make_rect(-4, -4, 208, 8), {{4, 4}, {104, 4}, {204, 4}}, 4);
}

const Erasable kAll = [](const Id&) { return true; };

// Meant for a stroke the pass has already hit; one it never touched has no entry in hits.
std::vector<Interval> kept(const EraserPass& pass, const Id& id) {
  return pass.hits.at(id);
}

// A fatal ASSERT here leaves only this helper, not the calling test; callers set SCOPED_TRACE so
// that a failure still names its case.
void expect_intervals(const std::vector<Interval>& got, const std::vector<Interval>& want) {
  ASSERT_EQ(got.size(), want.size());
  for (std::size_t i = 0; i < got.size(); ++i) {
    EXPECT_NEAR(got[i].from, want[i].from, 1e-6) << i;
    EXPECT_NEAR(got[i].to, want[i].to, 1e-6) << i;
  }
}

TEST(EraserPass, KeptIntervalsGoldens) {
  struct Case {
    const char* name;
    std::vector<Vec2> pass;
    std::optional<std::vector<Interval>> kept;
  };
  // The reach is the eraser's 10 plus half the stroke's width, 12 in all, or 0.12 of a 100 unit
  // segment. At x 100 this removes 0.88..1.12. In the sweep both positions lie 50 away from the
  // line, so only the path between them cuts. At -11.996 the reach passes the stroke's start by
  // just 0.004, under the 0.01 limit.
  const std::vector<Case> cases = {
      {"cut in the middle", {{100, 0}}, std::vector<Interval>{{0, 0.88}, {1.12, 2}}},
      {"shortened at the start", {{0, 0}}, std::vector<Interval>{{0.12, 2}}},
      {"out of reach", {{300, 0}}, std::nullopt},
      {"fast sweep across the line",
       {{50, -50}, {50, 50}},
       std::vector<Interval>{{0, 0.38}, {0.62, 2}}},
      {"touch shorter than 0.01 ignored", {{-11.996f, 0}}, std::nullopt},
  };
  for (const Case& c : cases) {
    SceneDocument doc;
    testing::put(doc, {straight_stroke()});
    EraserPass pass(10);
    bool changed = false;
    // add_point stands before the || so that it runs for each position; the other way round, the
    // first change would skip the rest of the sweep.
    for (Vec2 p : c.pass) changed = pass.add_point(doc, p, kAll) || changed;
    EXPECT_EQ(changed, c.kept.has_value()) << c.name;
    if (c.kept) {
      SCOPED_TRACE(c.name);
      expect_intervals(kept(pass, id_of(1)), *c.kept);
    }
  }
}

TEST(EraserPass, SecondIdenticalPointChangesNothing) {
  SceneDocument doc;
  testing::put(doc, {straight_stroke()});
  EraserPass pass(10);
  EXPECT_TRUE(pass.add_point(doc, {100, 0}, kAll));
  EXPECT_FALSE(pass.add_point(doc, {100, 0}, kAll));
  // The pass only gathers what to erase, so the document's revision stays at 0.
  EXPECT_EQ(doc.revision, 0u);
}

TEST(EraserPass, RefusedOccludedAndClipped) {
  // Refused by the predicate.
  {
    SceneDocument doc;
    testing::put(doc, {straight_stroke()});
    EraserPass pass(10);
    EXPECT_FALSE(pass.add_point(doc, {100, 0}, [](const Id&) { return false; }));
  }
  // Under a picture while the pointer is over the picture.
  {
    SceneDocument doc;
    // Covers x 50..150 and lies above the stroke. At x 100 the pointer is over the picture and the
    // stroke is shielded; at 180 it is past the picture and still on the stroke, which runs to
    // 200.
    testing::put(doc, {straight_stroke(), testing::picture(2, make_rect(50, -50, 100, 100))});
    EraserPass pass(10);
    EXPECT_FALSE(pass.add_point(doc, {100, 0}, kAll));
    EXPECT_TRUE(pass.add_point(doc, {180, 0}, kAll));  // out from under it
  }
  // Attached to a picture that shows only x 0..150 of it: erased only inside the parent.
  {
    SceneDocument doc;
    auto stroke = attached(straight_stroke(), id_of(2), {150, 1000});
    stroke.frame.position.y = 496;  // the line at y 500
    testing::put(doc, {testing::picture(2, make_rect(0, 0, 150, 1000)), stroke});
    EraserPass outside(10);
    EXPECT_FALSE(outside.add_point(doc, {180, 500}, kAll));
    EraserPass sweep(10);
    // Starts 60 above the line, out of reach, so the cut comes from the movement to y 560. The
    // reach of 12 around x 140 would erase 128..152, but the parent ends at 150: the stroke keeps
    // 0..1.28 and 1.5..2.
    sweep.add_point(doc, {140, 440}, kAll);
    EXPECT_TRUE(sweep.add_point(doc, {140, 560}, kAll));
    SCOPED_TRACE("clipped sweep");
    expect_intervals(kept(sweep, id_of(1)), {{0, 1.28}, {1.5, 2}});
  }
}

TEST(EraserPass, SinglePointStrokeDisappears) {
  SceneDocument doc;
  testing::put(doc, {testing::ink(1, make_rect(0, 0, 8, 8), {{4, 4}}, 4)});
  EraserPass pass(10);
  EXPECT_TRUE(pass.add_point(doc, {10, 4}, kAll));
  // An empty list means that nothing of the stroke is left. A stroke the pass never touched has no
  // entry at all, and visible_pieces keeps the two apart: no pieces here, nullopt for id 9.
  EXPECT_TRUE(kept(pass, id_of(1)).empty());
  EXPECT_FALSE(pass.add_point(doc, {10, 4}, kAll));
  auto pieces = pass.visible_pieces(id_of(1), *doc.objects[0].as<InkContent>()->points);
  ASSERT_TRUE(pieces);
  EXPECT_TRUE(pieces->empty());
  EXPECT_FALSE(pass.visible_pieces(id_of(9), {}));
}

TEST(EraserHelpers, SubPolylineAndPieces) {
  const std::vector<eraser::Point64> p = {{0, 0}, {10, 0}, {20, 10}};
  // Position 0.5 is halfway along the first segment, (5, 0), and 1.5 halfway along the second,
  // (15, 5); the corner between them is kept as it is.
  EXPECT_EQ(eraser::sub_polyline(p, 0.5, 1.5),
            (std::vector<eraser::Point64>{{5, 0}, {10, 0}, {15, 5}}));
  EXPECT_EQ(eraser::sub_polyline(p, 0, 2), p);
  EXPECT_TRUE(eraser::sub_polyline({}, 0, 1).empty());
  EXPECT_EQ(eraser::sub_polyline(std::vector<eraser::Point64>{{3, 4}}, 0, 1).size(), 1u);

  const SceneObject stroke =
      testing::ink(1, make_rect(0, 0, 28, 18), {{4, 4}, {14, 4}, {24, 14}}, 4);
  auto piece = eraser::make_piece(stroke, 0.5, 1.5);
  ASSERT_TRUE(piece);
  const auto& ink = *piece->object.as<InkContent>();
  ASSERT_EQ(ink.points->size(), 3u);
  EXPECT_EQ(piece->source, id_of(1));
  EXPECT_NE(piece->object.id, stroke.id);
  EXPECT_EQ(piece->offset, (Vec2{9 - 4, 4 - 4}));
  // The piece's points lie at (9, 4), (14, 4) and (19, 9) on the board. Padded by 4 on each side,
  // as the source stroke is, they span x 5..23 and y 0..13.
  EXPECT_EQ(piece->object.frame, make_rect(5, 0, 18, 13));
  EXPECT_EQ(ink.extent, (Vec2{18, 13}));
  EXPECT_EQ(piece->object.title, stroke.title);

  EXPECT_FALSE(eraser::make_piece(testing::text(2, make_rect(0, 0, 5, 5)), 0, 1));
  EXPECT_FALSE(eraser::make_piece(testing::ink(3, make_rect(0, 0, 5, 5), {}), 0, 1));
  auto dot = eraser::make_piece(testing::ink(4, make_rect(0, 0, 8, 8), {{4, 4}}, 4), 0, 0);
  ASSERT_TRUE(dot);
  EXPECT_EQ(dot->object.frame, make_rect(0, 0, 8, 8));
}

TEST(EraserHelpers, RebaseRoundsAfterSubtracting) {
  // Near 1e8 neighbouring floats are 8 apart, so rounding before the subtraction would lose the
  // 1.5 altogether.
  const std::vector<eraser::Point64> p = {{1e8 + 1.5, 2.25}};
  EXPECT_EQ(eraser::rebase_points(p, {1e8f, 0.25f}), (std::vector<Vec2>{{1.5f, 2.0f}}));
}

}  // namespace
}  // namespace scene
