// The product check's courseware-deck steps on a private X server, with real page windows and
// real pointer input: the teacher's class and a student's of one class of the local service,
// shown in turn by one product window. The deck's points follow the board's zoom and pass over
// an ordinary page placed first; a pen drag across the deck draws one stroke above it while the
// page sees no pointer; pulling the deck window's right edge narrows it for both.
#include <QApplication>
#include <QCoreApplication>

#include <chrono>
#include <cmath>
#include <fstream>
#include <thread>

#include "core/control/temp_folder.hpp"
#include "desktop/check_support/failure.hpp"
#include "desktop/cloud_scene/cloud_scene.hpp"
#include "desktop/cloud_scene/content_loader.hpp"
#include "desktop/cloud_scene/material_files.hpp"
#include "desktop/native/web/engine.hpp"
#include "desktop/native/window_steps.hpp"
#include "desktop/product/check/deck_steps.hpp"
#include "desktop/product/check/live_probes.hpp"
#include "desktop/scene/board.hpp"
#include "product/product_fixture.hpp"
#include "room/room_class.hpp"
// Last: Xlib's macros would reach the headers above.
#include "support/call/engine_on_x.hpp"
#include "x_product.hpp"

namespace product::testing {
namespace {

[[maybe_unused]] auto* const environment =
    ::testing::AddGlobalTestEnvironment(new testing_support::EngineOnX("1600x1000x24"));

constexpr const char* kDeckPage = R"HTML(<!doctype html><html><head><meta charset="utf-8">
<style>html, body { margin: 0; height: 100%; }</style></head>
<body style="background:#f4e8c8"><h1>第一页</h1><script>
  window.state = {page: 1};
  pelu.connect({state: () => window.state, restore: d => { window.state = d; }});
</script></body></html>)HTML";

using Room = gui::Entity<ClassView>;

class DeckOnX : public room::testing::RoomClass {
 protected:
  void SetUp() override {
    ASSERT_TRUE(testing_support::EngineOnX::ready());
    room::testing::RoomClass::SetUp();
    if (HasFatalFailure()) return;
    // Only the product window shows the rooms, as in the product check.
    for (room::testing::Side* side : {&teacher, &student}) {
      side->driver.reset();
      app.close_window(side->window);
    }
    for (auto [side, cache] :
         {std::pair{&teacher, &teacher_cache}, std::pair{&student, &student_cache}}) {
      v(*side).live_document.update(
          app, [&](cloud_scene::CloudScene& s, cloud_scene::CloudScene::Cx& cx) {
            s.courseware_cache = cache->path();
            s.load_board_material = cloud_scene::content_loader(cloud_scene::ContentSources{
                std::make_shared<cloud_scene::CachedMaterialFiles>(cache->path()), cache->path(),
                cx.read(s.board).embedded().courseware_hosts});
          });
    }
    gui::WindowOptions options;
    options.size = {1300, 900};
    product = app.open_window<ProductRoot>(options, [&](gui::Window&, gui::App& a) {
      root = a.new_entity<ProductRoot>([](ProductRoot::Cx& cx) {
        return ProductRoot::make({"peluclass", "--product-ui-smoke"}, cx);
      });
      return root;
    });
    app.update(root, [&](ProductRoot& r, ProductRoot::Cx& cx) {
      r.classroom = teacher.view;
      cx.notify();
    });
    drawn.emplace(app, product);
  }
  void TearDown() override {
    drawn.reset();
    for (gui::AnyWindowHandle w : app.windows())
      if (w == product) app.close_window(w);
    root = {};
    room::testing::RoomClass::TearDown();
  }
  // One turn as the driver waits: the room clocks, the loop, the X events, the product window.
  template <class Done>
  bool shown_until(Done done, int turns = 600) {
    for (int i = 0; i < turns; ++i) {
      app.advance_clock(room::kRoomPollPeriod);
      app.run_until_idle();
      QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
      drawn->draw();
      if (done()) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return false;
  }
  const scene::Board& board(const Room& room) {
    return app.read(app.read(app.read(room).classroom).board);
  }
  gui::Entity<scene::Board> board_entity(const Room& room) {
    return app.read(app.read(room).classroom).board;
  }
  std::size_t ink_count(const Room& room) {
    return static_cast<std::size_t>(std::ranges::count_if(
        board(room).model.doc.objects,
        [](const scene::SceneObject& o) { return o.as<scene::InkContent>() != nullptr; }));
  }
  // The deck's object on a board: the shared courseware page.
  std::optional<scene::Id> deck(const Room& room) {
    const auto& pages = board(room).embedded().page_hosts;
    for (const scene::SceneObject& o : board(room).model.doc.objects)
      if (const auto it = pages.find(o.id); it != pages.end() && it->second.courseware())
        return o.id;
    return std::nullopt;
  }
  void shoot(const char* name) {
    if (const char* dir = std::getenv("PELU_SHOTS")) {
      // The frame and the page windows reach the server first.
      (void)shown_until([] { return false; }, 20);
      (void)check::screencapture_window_file(app, product, std::string(dir) + "/" + name + ".png");
    }
  }

  OwnHome home;
  TempFolder folder, teacher_cache, student_cache;
  gui::AnyWindowHandle product;
  gui::Entity<ProductRoot> root;
  std::optional<gui::TestDriver> drawn;
};

TEST_F(DeckOnX, TheDeckTakesPenInkAboveItsPageAndNarrowsForBoth) {
  const std::string none(check_support::kNoneUnwrapped);
  ASSERT_TRUE(shown_until([&] {
    return app.read(v(teacher).live_document).can_edit_materials &&
           app.read(v(student).live_document).room;
  }));
  // No deck yet: no step has a point to give.
  EXPECT_EQ(check::deck_edge_point(app, product, teacher.view), std::unexpected(none));
  EXPECT_EQ(check::deck_edge_and_width(app, product, teacher.view), std::unexpected(none));
  EXPECT_EQ(check::prepare_deck_pen_drag(app, product, root, teacher.view), std::unexpected(none));

  // An ordinary page first on the teacher's board, then the shared deck beside it.
  const std::string address = service.address();
  scene::Id ordinary;
  app.update(board_entity(teacher.view), [&](scene::Board& b, scene::Board::Cx& cx) {
    ordinary =
        b.insert_object(scene::WebContent{address, scene::PlainAddress{}, base::Uuid::new_v4()},
                        "网页", 120, 90, scene::Vec2{10, 10}, cx);
  });
  std::ofstream(folder.path() / "index.html") << kDeckPage;
  v(teacher).live_document.update(app,
                                  [&](cloud_scene::CloudScene& s, cloud_scene::CloudScene::Cx& cx) {
                                    s.send_local_file(folder.path(), scene::Vec2{150, 40}, cx);
                                  });
  ASSERT_TRUE(shown_until([&] {
    const auto on_teacher = deck(teacher.view);
    const auto& hosts = board(teacher.view).embedded().page_hosts;
    return on_teacher && hosts.at(*on_teacher).status.ready &&
           !app.read(v(student).live_document).listed_objects.empty();
  })) << "the deck never showed on the teacher's board";
  const scene::Id deck_id = *deck(teacher.view);
  {
    const auto& objects = board(teacher.view).model.doc.objects;
    ASSERT_TRUE(objects[0].as<scene::WebContent>());
    EXPECT_NE(objects[0].id, deck_id) << "the ordinary page is no longer first";
  }
  // At zoom 2.0 the fractions are taken of the frame before the zoom doubles them.
  app.update(board_entity(teacher.view), [](scene::Board& b, scene::Board::Cx& cx) {
    b.model.zoom = 2.0f;
    b.model.pan = {0, 0};
    cx.notify();
  });
  ASSERT_TRUE(shown_until([] { return true; }));
  const auto edge = check::deck_edge_and_width(app, product, teacher.view);
  ASSERT_TRUE(edge) << edge.error();
  const scene::Board& shown = board(teacher.view);
  const scene::Rect frame = shown.model.doc.get(deck_id)->frame;
  EXPECT_FLOAT_EQ(shown.model.zoom, 2.0f);
  EXPECT_FLOAT_EQ(edge->width, 2.0f * frame.size.x);
  EXPECT_FLOAT_EQ(edge->edge.x, shown.bounds.origin.x + shown.model.pan.x + 2.0f * frame.right());
  EXPECT_FLOAT_EQ(edge->edge.y, shown.bounds.origin.y + shown.model.pan.y +
                                    2.0f * (frame.position.y + 0.5f * frame.size.y));
  EXPECT_EQ(check::deck_edge_point(app, product, teacher.view), edge->edge);
  // Back to the board's own view, so that the deck lies whole in the window for the drags; the
  // ordinary page, which only this board shows, has done its part.
  app.update(board_entity(teacher.view), [&](scene::Board& b, scene::Board::Cx& cx) {
    b.model.zoom = 1.0f;
    b.delete_object(ordinary, cx);
    cx.notify();
  });
  ASSERT_TRUE(shown_until([] { return true; }));

  // The pen drag across the deck: one stroke, in the pen's colour, and no pointer for the page.
  const auto pen = check::prepare_deck_pen_drag(app, product, root, teacher.view);
  ASSERT_TRUE(pen) << pen.error();
  EXPECT_TRUE(*app.read(root).classroom == teacher.view);
  EXPECT_EQ(board(teacher.view).model.tool, scene::Tool::Pen);
  EXPECT_EQ(pen->ink_count, ink_count(teacher.view));
  EXPECT_LT(pen->start.x, pen->end.x);
  EXPECT_FLOAT_EQ(pen->start.y, pen->end.y);
  ASSERT_TRUE(native::step_drag(app, product, pen->start, pen->end));
  const gui::Point middle{(pen->start.x + pen->end.x) / 2, pen->start.y};
  ASSERT_TRUE(shown_until(
      [&] {
        return ink_count(teacher.view) == pen->ink_count + 1 &&
               near(drawn->pixel(middle), pen->pen_colour, 47);
      },
      200))
      << "a pen drag over the deck draws one stroke: " << ink_count(teacher.view) << " strokes";
  EXPECT_EQ(board(teacher.view).embedded().courseware_pointer_reports, pen->pointer_reports);
  shoot("deck-teacher-ink");
  // Running it again keeps the pen and the teacher's room, and counts the stroke.
  const auto again = check::prepare_deck_pen_drag(app, product, root, teacher.view);
  ASSERT_TRUE(again);
  EXPECT_EQ(again->ink_count, pen->ink_count + 1);
  EXPECT_EQ(again->pen_colour, pen->pen_colour);

  // The deck window's right edge pulled 200 pixels to the left, with the deck in hand.
  app.update(board_entity(teacher.view), [&](scene::Board& b, scene::Board::Cx& cx) {
    b.model.set_tool(scene::Tool::Select);
    b.model.picked = deck_id;
    cx.notify();
  });
  ASSERT_TRUE(shown_until([] { return true; }));
  const auto before = check::deck_edge_and_width(app, product, teacher.view);
  ASSERT_TRUE(before) << before.error();
  ASSERT_TRUE(native::step_edge_drag_left(app, product, before->edge));
  std::expected<check::NarrowedDeck, std::string> after =
      std::unexpected(std::string("never polled"));
  EXPECT_TRUE(shown_until(
      [&] {
        after = check::narrowed_deck_state(app, product, root, student.view, teacher.view);
        return after && std::abs(after->width - (before->width - 200)) < 1 && after->same;
      },
      300))
      << (after ? std::to_string(before->width) + " -> " + std::to_string(after->width) +
                      (after->same ? "" : ", not reached")
                : after.error());
  EXPECT_TRUE(*app.read(root).classroom == teacher.view);
  shoot("deck-narrowed");
  // The student's own board shows the deck as narrow as the teacher's.
  const scene::SceneObject* on_student = board(student.view).model.doc.get(deck_id);
  ASSERT_NE(on_student, nullptr);
  EXPECT_EQ(on_student->frame, board(teacher.view).model.doc.get(deck_id)->frame);
  EXPECT_FLOAT_EQ(on_student->frame.size.x, frame.size.x - 200);

  app.close_window(product);
  EXPECT_EQ(check::deck_edge_point(app, product, teacher.view),
            std::unexpected(std::string("window not found")));
  EXPECT_EQ(check::narrowed_deck_state(app, product, root, student.view, teacher.view),
            std::unexpected(std::string("window not found")));
}

}  // namespace
}  // namespace product::testing
