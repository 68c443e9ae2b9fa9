// The two shared board views joined through the local classroom service, over the loopback pair
// and over the UDP relay, with drops and rejoins of either side.
#include "shared_class.hpp"

namespace cloud_scene::testing {
namespace {

// Over the loopback pair and over the UDP relay.
class SharedClassLinks : public SharedClass, public ::testing::WithParamInterface<bool> {
 protected:
  SharedClassLinks() : SharedClass(GetParam()) {}
};

TEST_P(SharedClassLinks, TheTeachersMaterialsAndMoveReachBothBoards) {
  const int forwarded = over_relay ? service.relay_stats()["forwarded"].get<int>() : 0;
  ASSERT_NO_FATAL_FAILURE(add_two());
  teach.scene.update(app, [&](CloudScene& s, CloudScene::Cx& cx) {
    s.replica.set_local_placement(first, model::board::Placement{{}, 120, 260, 200, 150, 0});
    s.sync_listed_objects(cx);
  });
  ASSERT_TRUE(until([&] {
    const auto& r = app.read(learn.scene).replica;
    return r.objects.contains(first) && r.objects.at(first).placement.y == 260 && same_boards(2);
  }));
  EXPECT_EQ(shown(learn)[first < second ? 0 : 1].second, scene::make_rect(120, 260, 200, 150));
  EXPECT_FALSE(app.read(teach.scene).replica.failed.has_value());
  if (over_relay) {
    EXPECT_GT(service.relay_stats()["forwarded"].get<int>(), forwarded);
  }
}

INSTANTIATE_TEST_SUITE_P(Paths, SharedClassLinks, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& p) {
                           return p.param ? "Relay" : "Loopback";
                         });

// With the service's lease term kept over a rejoin, and with a new one after the cut.
class SharedClassCuts : public SharedClass, public ::testing::WithParamInterface<bool> {
 protected:
  void SetUp() override {
    SharedClass::SetUp();
    service.set_checks(Json{{"newLeaseAfterDisconnect", GetParam()}});
  }
  std::string expected_term(const std::string& before) const { return GetParam() ? "2" : before; }
  // Back in the class on a new connection, and its scene handed the new handle.
  bool rejoined(const Side& side, const control::room::RoomState& before) {
    const auto now = side.room->state();
    const auto& room = app.read(side.scene).room;
    return now.joined && now.connectionId != before.connectionId && room &&
           room->connectionId == now.connectionId;
  }
};

TEST_P(SharedClassCuts, AStudentDroppedWhileTheTeacherMovesSeesTheNewFrameAfterTheRejoin) {
  ASSERT_NO_FATAL_FAILURE(add_two());
  const auto before = learn.room->state();
  EXPECT_TRUE(cut_while(
      learn, [&] { move_first(300); },
      [&] { return rejoined(learn, before) && student_shows(300); }));
  EXPECT_NE(learn.room->state().connectionId, before.connectionId);
  EXPECT_EQ(app.read(learn.scene).room->leaseTerm, expected_term(before.leaseTerm));
  EXPECT_EQ(failure(), "");
}

TEST_P(SharedClassCuts, ATeacherDroppedMidMoveDeliversItAfterTheRejoinWithoutARetry) {
  ASSERT_NO_FATAL_FAILURE(add_two());
  const auto before = teach.room->state();
  EXPECT_TRUE(cut_while(
      teach, [&] { move_first(320); },
      [&] { return rejoined(teach, before) && student_shows(320); }))
      << failure();
  EXPECT_NE(teach.room->state().connectionId, before.connectionId);
  const CloudScene& s = app.read(teach.scene);
  EXPECT_EQ(s.room->leaseTerm, expected_term(before.leaseTerm));
  EXPECT_EQ(failure(), "");
  EXPECT_TRUE(s.can_edit_materials);
}

INSTANTIATE_TEST_SUITE_P(Leases, SharedClassCuts, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& p) {
                           return p.param ? "NewLease" : "SameLease";
                         });

// The teacher brings a material to the front by a plain press of the select tool and by a drag
// of its title: each time the student's board draws it on top as well.
TEST_F(SharedClass, AMaterialBroughtToTheFrontComesFirstOnBothBoards) {
  ASSERT_NO_FATAL_FAILURE(add_two());
  const auto order = [&](const Side& side) {
    std::vector<Uuid> out;
    for (const scene::SceneObject& o : app.read(side.board).model.doc.objects)
      if (o.id == first || o.id == second) out.push_back(o.id);
    return out;
  };
  ASSERT_EQ(order(teach), (std::vector<Uuid>{first, second}));
  ASSERT_TRUE(until([&] { return order(learn) == std::vector<Uuid>{first, second}; }));
  // The board point in the middle of the material, in the board element's pixels.
  const auto view_middle = [&](const scene::Board& b, const Uuid& id) {
    const scene::Rect f = b.model.doc.get(id)->frame;
    return scene::Vec2{(f.position.x + 0.5f * f.size.x) * b.model.zoom + b.model.pan.x,
                       (f.position.y + 0.5f * f.size.y) * b.model.zoom + b.model.pan.y};
  };
  struct Raise {
    const char* name;
    Uuid target;
    bool by_title;
  };
  for (const Raise& r : {Raise{"press", first, false}, Raise{"title drag", second, true}}) {
    SCOPED_TRACE(r.name);
    teach.board.update(app, [&](scene::Board& b, scene::Board::Cx& cx) {
      const scene::Vec2 at = view_middle(b, r.target);
      if (r.by_title) {
        b.press_handle(r.target, {b.bounds.origin.x + at.x, b.bounds.origin.y + at.y}, {}, cx);
      } else {
        b.model.set_tool(scene::Tool::Select);
        b.pointer_down(at.x, at.y, r.target, cx);
      }
      b.finish_gesture(cx);
    });
    const Uuid other = r.target == first ? second : first;
    EXPECT_EQ(order(teach), (std::vector<Uuid>{other, r.target}));
    EXPECT_TRUE(until([&] {
      return order(learn) == std::vector<Uuid>{other, r.target};
    })) << "the student's board kept the old order";
  }
  EXPECT_FALSE(app.read(teach.scene).replica.failed.has_value()) << failure();
}

}  // namespace
}  // namespace cloud_scene::testing
