// An ended class's board looked at again from its lesson: the student's course page opens the
// board the class left (its stroke, text and picture) read-only, with no tools and nothing sent;
// a class whose document never reached the service says so in the view.
#include <algorithm>
#include <fstream>

#include "core/control/held_board.hpp"
#include "course_pages.hpp"
#include "desktop/cloud_scene/cloud_scene.hpp"
#include "desktop/held_board/held_board_view.hpp"
#include "live_board.hpp"

namespace room::testing {
namespace {

using held_board::HeldBoardView;

class HeldBoard : public CoursePages {
 protected:
  std::vector<std::string> picture_names() const override { return {"一.png"}; }
  // A picture the boards decode: the repository's small blue square.
  std::string picture_hex() const override {
    std::ifstream file(PELU_SOURCE_DIR "/tests/fixtures/pictures/blue-4x4.png", std::ios::binary);
    std::string hex;
    static constexpr char kDigits[] = "0123456789abcdef";
    for (char c; file.get(c);) {
      const auto byte = static_cast<unsigned char>(c);
      hex += kDigits[byte >> 4];
      hex += kDigits[byte & 15];
    }
    return hex;
  }
  void TearDown() override {
    board_driver.reset();
    for (ProductSide* side : {&teacher_pages, &student_pages})
      if (side->root && r(*side).held_board_window) app.close_window(*r(*side).held_board_window);
    CoursePages::TearDown();
  }

  // The teacher's picture, stroke and text on the class's board, seen committed by the student.
  struct Placed {
    base::Uuid picture;
    scene::Id stroke;
    scene::Id text;
  };
  std::optional<Placed> place_three() {
    Placed placed;
    v(teacher).live_document.update(
        app, [&](cloud_scene::CloudScene& s, cloud_scene::CloudScene::Cx& cx) {
          s.insert_object(cloud_scene::ClassMaterial{"一", lesson.pictures[0]},
                          scene::Vec2{120, 100}, cx);
        });
    std::optional<base::Uuid> picture;
    EXPECT_TRUE(until([&] {
      for (const auto& [key, material] : app.read(v(student).live_document).replica.objects)
        if (material.source == lesson.pictures[0]) picture = key;
      return picture.has_value();
    })) << app.read(v(teacher).live_document).status_text;
    if (!picture) return std::nullopt;
    placed.picture = *picture;

    const auto board = app.read(v(teacher).classroom).board;
    placed.stroke = pen_down(app, board, {700, 500}, {760, 560});
    board.update(app, [&](scene::Board& b, scene::Board::Cx& bcx) { b.finish_gesture(bcx); });

    (void)app.update_window(teacher.window, [&](gui::Window& w, gui::App& a) {
      board.update(a, [&](scene::Board& b, scene::Board::Cx& cx) {
        b.model.set_tool(scene::Tool::Text);
        b.texts().tool_press(b, 600, 300, std::nullopt, w, cx);
      });
    });
    app.run_until_idle();
    if (!app.read(board).texts().editor()) return std::nullopt;
    placed.text = app.read(board).texts().editor()->object.id;
    board.update(app, [&](scene::Board& b, scene::Board::Cx& cx) {
      cx.update(b.texts().editor()->input,
                [](workspace::input::TextInput& t, workspace::input::TextInput::Cx& c) {
                  t.set_text("下课前的板书", c);
                });
    });
    board.update(app, [](scene::Board& b, scene::Board::Cx& cx) { b.texts().finish(b, cx); });
    EXPECT_TRUE(until([&] {
      return committed(app, student, placed.stroke) && committed(app, student, placed.text);
    })) << "the student never held the teacher's stroke and text";
    return placed;
  }

  // The board the side's course page opened from the lesson, once it read its answer.
  const HeldBoardView* opened(const ProductSide& side) {
    const auto& held = r(side).held_board;
    return held ? &app.read(*held) : nullptr;
  }
  bool held_shown(const ProductSide& side) {
    const HeldBoardView* view = opened(side);
    return view && (view->held || view->failure);
  }
  const scene::Board& held_board(const ProductSide& side) { return app.read(opened(side)->board); }
  const cloud_scene::CloudScene& held_scene(const ProductSide& side) {
    return app.read(opened(side)->document);
  }
  void drive_board(const ProductSide& side) {
    board_driver.reset();
    board_driver.emplace(app, *r(side).held_board_window);
  }

  std::optional<gui::TestDriver> board_driver;
};

TEST_F(HeldBoard, TheEndedClassesBoardOpensFromItsLessonReadOnlyAndUnsavedOnesSaySo) {
  ASSERT_NO_FATAL_FAILURE(student_in_step());
  const auto placed = place_three();
  ASSERT_TRUE(placed);
  teacher.view.update(app, [](RoomView& r, RoomView::Cx& cx) { r.end_class(cx); });
  ASSERT_TRUE(until([&] { return v(teacher).state.is_ended() && v(student).state.is_ended(); }));
  const std::string session = v(teacher).state.session()["id"].get<std::string>();
  // Both rooms left: whatever reaches the service from here on comes from the pages and the board.
  for (Side* side : {&teacher, &student})
    side->view.update(app, [](RoomView& r, RoomView::Cx& cx) { r.leave_room(cx); });
  ASSERT_TRUE(until([&] { return v(teacher).left && v(student).left; }));
  const Json stored = service.realtime_service(session);

  ASSERT_NO_FATAL_FAILURE(open_course_page(student_pages, "student"));
  const std::string entry = "family-held-board-" + lesson.lesson_id;
  ASSERT_TRUE(until([&] { return window_has(student_pages, entry); }))
      << window_dump(student_pages);
  const std::size_t earlier = service.requests().size();
  ASSERT_TRUE(student_pages.driver->click(gui::ElementId(entry)));
  ASSERT_TRUE(until([&] { return held_shown(student_pages); }));
  ASSERT_FALSE(opened(student_pages)->failure) << *opened(student_pages)->failure;
  drive_board(student_pages);

  // All three as the class left them: the stroke with its points, the text, the picture loaded
  // through the class's material route.
  const auto shows_all = [&] {
    board_driver->draw();
    const scene::Board& b = held_board(student_pages);
    const cloud_scene::CloudScene& s = held_scene(student_pages);
    const scene::SceneObject* text = b.model.doc.get(placed->text);
    const scene::SceneObject* stroke = b.model.doc.get(placed->stroke);
    const auto* ink = stroke ? stroke->as<scene::InkContent>() : nullptr;
    return ink && ink->points && !ink->points->empty() && text && text->as<scene::TextContent>() &&
           text->as<scene::TextContent>()->text == "下课前的板书" &&
           b.model.doc.get(placed->picture) && !s.images.empty();
  };
  const auto what_shows = [&] {
    const scene::Board& b = held_board(student_pages);
    std::string out = std::string("stroke ") + (b.model.doc.get(placed->stroke) ? "yes" : "no") +
                      ", text " + (b.model.doc.get(placed->text) ? "yes" : "no") + ", picture " +
                      (b.model.doc.get(placed->picture) ? "yes" : "no") + ", loaded " +
                      std::to_string(held_scene(student_pages).images.size());
    for (const auto& [id, failure] : held_scene(student_pages).load_failures)
      out += "; failed: " + failure;
    return out;
  };
  ASSERT_TRUE(until(shows_all)) << what_shows();
  EXPECT_TRUE(held_scene(student_pages).load_failures.empty());
  EXPECT_FALSE(held_board(student_pages).editable());
  const std::string dump = board_driver->dump();
  EXPECT_NE(dump.find(held_board::kReadOnlyBadge), std::string::npos) << dump;
  if (const char* dir = std::getenv("PELU_SHOTS"))
    board_driver->save_png(std::string(dir) + "/held-board.png");

  // Edits are refused: a drag over the picture and across the board, a delete, change nothing
  // on the board and send nothing, to the document or to the service.
  const scene::Rect frame = held_board(student_pages).model.doc.get(placed->picture)->frame;
  const std::size_t objects = held_board(student_pages).model.doc.objects.size();
  board_driver->drag({300, 300}, {520, 420});
  board_driver->drag({800, 600}, {900, 650});
  board_driver->press("delete");
  for (int i = 0; i < 10; ++i) ASSERT_TRUE(until([] { return true; }));
  EXPECT_EQ(held_board(student_pages).model.doc.get(placed->picture)->frame, frame);
  EXPECT_EQ(held_board(student_pages).model.doc.objects.size(), objects);
  EXPECT_EQ(opened(student_pages)->held->refused(), 0u);
  EXPECT_TRUE(held_scene(student_pages).replica.pending_materials.empty());
  const Json after = service.realtime_service(session);
  EXPECT_EQ(after["puts"], stored["puts"]);
  EXPECT_EQ(after["checkpoint"], stored["checkpoint"]);
  // Reads alone: the held board, the picture's manifest and its bytes.
  const std::vector<Json> requests = service.requests();
  for (std::size_t i = earlier; i < requests.size(); ++i) {
    const Json& request = requests[i];
    const std::string path = request.value("path", "");
    const bool read = request.value("method", "") == "GET" || path.ends_with("/realtime/material");
    EXPECT_TRUE(read) << request.dump();
  }

  // A class whose document never reached the service: the teacher's row opens a view that says
  // so, with no board.
  service.store_checkpoint(session, Json());
  ASSERT_NO_FATAL_FAILURE(open_course_page(teacher_pages, "teacher"));
  const std::string teachers_entry = "board-" + lesson.lesson_id;
  ASSERT_TRUE(until([&] { return window_has(teacher_pages, teachers_entry); }))
      << window_dump(teacher_pages);
  ASSERT_TRUE(teacher_pages.driver->click(gui::ElementId(teachers_entry)));
  ASSERT_TRUE(until([&] { return held_shown(teacher_pages); }));
  EXPECT_EQ(opened(teacher_pages)->failure, std::optional<std::string>("这节课的板书没有保存"));
  drive_board(teacher_pages);
  board_driver->draw();
  EXPECT_NE(board_driver->dump().find("这节课的板书没有保存"), std::string::npos)
      << board_driver->dump();
  EXPECT_EQ(board_driver->dump().find("#object-board "), std::string::npos);
  if (const char* dir = std::getenv("PELU_SHOTS"))
    board_driver->save_png(std::string(dir) + "/held-board-unsaved.png");
}

}  // namespace
}  // namespace room::testing
