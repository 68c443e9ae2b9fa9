// The live-class checks over two room views of one class of the local classroom service: after
// each change the teacher makes, the student's side is read as agreeing only once it shows the
// same board; a student who leaves and joins again finds the first object where it was.
#include "desktop/check_support/failure.hpp"
#include "desktop/product/check/phase_step.hpp"
#include "desktop/product/check/room_steps.hpp"
#include "room/room_class.hpp"

namespace room::testing {
namespace {

using product::check::phase::Phase;
using product::check::phase::Side;

class PhaseLive : public RoomClass {
 protected:
  Side read(const ::room::testing::Side& s) {
    return app.update(
        s.view, [](RoomView& v, RoomView::Cx& cx) { return product::check::record_side(v, cx); });
  }
  // A room that shows a failure ends the wait with it.
  bool converged(std::uint64_t code) {
    try {
      return product::check::phase::phase_converged(read(teacher), read(student),
                                                    Phase{code, false, 0, {}});
    } catch (const check_support::CheckFailure& failure) {
      ADD_FAILURE() << failure.sentence;
      return true;
    }
  }
  // A pen stroke of the teacher's, drawn and lifted at once.
  void stroke(float x, float y) {
    app.update(v(teacher).classroom,
               [&](classroom::ClassroomView& c, classroom::ClassroomView::Cx& cx) {
                 cx.update(c.board, [&](scene::Board& b, scene::Board::Cx& bcx) {
                   b.model.set_tool(scene::Tool::Pen);
                   b.model.pointer_down(x, y);
                   for (int i = 1; i <= 10; ++i) b.model.pointer_move(x + 6 * i, y + 3 * i);
                   b.finish_gesture(bcx);
                 });
               });
  }
};

TEST_F(PhaseLive, TheStudentsSideConvergesAfterEachOfTheTeachersChanges) {
  ASSERT_TRUE(until([&] { return converged(1); })) << "the two fresh boards never agreed";
  for (int n = 0; n < 2; ++n) {
    SCOPED_TRACE(n);
    stroke(300.0f + 120 * n, 260.0f);
    // Right after the pen lifts the teacher's board holds a stroke the student's does not.
    EXPECT_FALSE(converged(1));
    ASSERT_TRUE(until([&] { return converged(1); })) << "the stroke never reached the student";
    EXPECT_EQ(read(student).ink.size(), static_cast<std::size_t>(n + 1));
  }
  // A PDF phase needs a PDF on the teacher's board: these boards have none.
  EXPECT_FALSE(converged(19));
}

// The product window stands in as a window of its own: the steps read both rooms beside it.
struct Beside {
  gui::AnyElement render(gui::Window&, gui::Context<Beside>&) {
    return gui::into_element(gui::div().size_full());
  }
};

class RejoinLive : public PhaseLive {
 protected:
  gui::AnyWindowHandle beside() {
    if (!beside_) {
      gui::WindowOptions o;
      o.size = {200, 100};
      beside_ = app.open_window<Beside>(o, [](gui::Window&, gui::App& a) {
        return a.new_entity<Beside>([](gui::Context<Beside>&) { return Beside{}; });
      });
    }
    return *beside_;
  }
  std::optional<gui::AnyWindowHandle> beside_;
  std::vector<std::string> picture_names() const override { return {"一.png"}; }
  // The student joined again, in a new room view of its own window.
  gui::Entity<RoomView> rejoin() {
    student.view.update(app, [](RoomView& v, RoomView::Cx& cx) { v.leave_room(cx); });
    app.run_until_idle();
    auto joined = control::room::RoomClient::join(
        live.open, *student.client,
        {lesson.tenant, lesson.lesson_id, false, student.device, false, false});
    EXPECT_TRUE(joined) << joined.error();
    auto media =
        app.new_entity<call_session::MediaSession>([this](call_session::MediaSession::Cx& cx) {
          return call_session::MediaSession(cx, media_services(again));
        });
    RoomServices services;
    services.keep_awake = [](bool) {};
    services.record = [](std::string_view, Json) {};
    services.arguments = room_arguments();
    services.device_check_env = std::optional<std::string>("0");
    gui::WindowOptions o;
    o.size = {1300, 900};
    gui::Entity<RoomView> view;
    again.window = app.open_window<RoomView>(o, [&](gui::Window&, gui::App& a) {
      view = a.new_entity<RoomView>([&](RoomView::Cx& cx) {
        return RoomView::make(std::move(*joined), "学生", lesson.course_id, media, cx,
                              std::move(services));
      });
      return view;
    });
    again.view = view;
    RoomView::link_loopback_peer(teacher.view, view, app);
    again.driver.emplace(app, again.window);
    return view;
  }
  void TearDown() override {
    again.driver.reset();
    if (again.view) again.view.update(app, [](RoomView& v, RoomView::Cx& cx) { v.leave_room(cx); });
    PhaseLive::TearDown();
  }
  ::room::testing::Side again;
};

TEST_F(RejoinLive, TheRejoinedBoardKeepsTheFirstObjectWhereItWas) {
  ASSERT_EQ(lesson.pictures.size(), 1u);
  ASSERT_TRUE(until([&] {
    return app.read(v(teacher).live_document).can_edit_materials &&
           app.read(v(student).live_document).room && !v(student).state.pending;
  }));
  // Both boards empty: there is no first object to compare.
  EXPECT_EQ(product::check::assert_rejoined_placement(app, beside(), teacher.view, student.view),
            std::unexpected(std::string("index out of bounds: the len is 0 but the index is 0")));
  v(teacher).live_document.update(
      app, [&](cloud_scene::CloudScene& s, cloud_scene::CloudScene::Cx& cx) {
        s.insert_object(cloud_scene::ClassMaterial{"一", lesson.pictures[0]}, scene::Vec2{120, 100},
                        cx);
      });
  const auto listed = [&](const gui::Entity<RoomView>& room) {
    return app.read(app.read(room).live_document).replica.listed_objects();
  };
  // The picture itself need not load here: the placements are what the rejoin keeps.
  ASSERT_TRUE(until([&] {
    return !listed(teacher.view).empty() && listed(teacher.view) == listed(student.view);
  }));
  const auto rejoined = rejoin();
  ASSERT_TRUE(until([&] {
    again.driver->draw();
    return !listed(rejoined).empty();
  }));
  EXPECT_NE(rejoined, student.view);
  EXPECT_TRUE(product::check::assert_rejoined_placement(app, beside(), teacher.view, rejoined));
  // The teacher's object moved by half a unit: the rejoined board no longer matches it.
  v(teacher).live_document.update(app,
                                  [&](cloud_scene::CloudScene& s, cloud_scene::CloudScene::Cx&) {
                                    auto first = s.replica.listed_objects().front();
                                    first.placement.x += 0.5f;
                                    s.replica.local_placements[first.id] = first.placement;
                                    s.replica.objects.at(first.id).placement = first.placement;
                                  });
  ASSERT_NE(listed(teacher.view).front().placement, listed(rejoined).front().placement);
  const auto moved =
      product::check::assert_rejoined_placement(app, beside(), teacher.view, rejoined);
  ASSERT_FALSE(moved);
  EXPECT_NE(moved.error().find("rejoined board did not restore saved placement"), std::string::npos)
      << moved.error();
}

}  // namespace
}  // namespace room::testing
