// The phase comparison over two live room views of one class of the local classroom service:
// after each change the teacher makes, the student's side is read as agreeing only once it shows
// the same board, and a side that is not yet there reads as not converged.
#include "desktop/product/check/phase_step.hpp"
#include "room/room_class.hpp"

namespace room::testing {
namespace {

using product::check::phase::Phase;
using product::check::phase::Side;

class PhaseLive : public RoomClass {
 protected:
  Side read(const ::room::testing::Side& s) {
    return app.update(s.view, [](RoomView& v, RoomView::Cx& cx) { return product::check::record_side(v, cx); });
  }
  bool converged(std::uint64_t code) {
    return product::check::phase::phase_converged(read(teacher), read(student), Phase{code, false, 0, {}});
  }
  // A pen stroke of the teacher's, drawn and lifted at once.
  void stroke(float x, float y) {
    app.update(v(teacher).classroom, [&](classroom::ClassroomView& c, classroom::ClassroomView::Cx& cx) {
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

}  // namespace
}  // namespace room::testing
