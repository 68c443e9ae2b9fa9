// The product check's room step on a product window over two live room views of one class of
// the local service: which class the window shows, the smoke menu, and on which classes the
// numbered action runs (an empty class makes the board script's steps fail where they run), and
// the media check's joined room shown in place of the class.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <algorithm>

#include "desktop/check_support/failure.hpp"
#include "desktop/classroom/classroom_view.hpp"
#include "desktop/cloud_scene/cloud_scene.hpp"
#include "desktop/product/check/elsewhere_steps.hpp"
#include "desktop/product/check/window_room_step.hpp"
#include "product/product_fixture.hpp"
#include "room/room_class.hpp"

namespace product::testing {
namespace {

using check::RoomStepRequest;

class WindowRoomStep : public room::testing::RoomClass {
 protected:
  void SetUp() override {
    room::testing::RoomClass::SetUp();
    if (HasFatalFailure()) return;
    gui::WindowOptions options;
    options.size = {1280, 800};
    product = app.open_window<ProductRoot>(options, [&](gui::Window&, gui::App& a) {
      root = a.new_entity<ProductRoot>([](ProductRoot::Cx& cx) {
        return ProductRoot::make({"peluclass", "--product-ui-smoke"}, cx);
      });
      return root;
    });
    app.run_until_idle();
  }
  void TearDown() override {
    for (gui::AnyWindowHandle w : app.windows())
      if (w == product) app.close_window(w);
    root = {};
    room::testing::RoomClass::TearDown();
  }
  // The step's own stop, or empty when it ran through.
  std::string step(RoomStepRequest request) {
    request.teacher = teacher.view;
    request.second = student.view;
    try {
      const auto done = check::step_room(app, product, root, request);
      if (!done) return done.error();
    } catch (const check_support::CheckFailure& failure) {
      return failure.sentence;
    }
    app.run_until_idle();
    return "";
  }

  OwnHome home;
  gui::AnyWindowHandle product;
  gui::Entity<ProductRoot> root;
};

TEST_F(WindowRoomStep, TheWindowShowsTheTeachersClassAndTheActionRunsWhereTheScenarioSays) {
  const std::string none(check_support::kNoneUnwrapped);
  // 101 opens the members panel, on the teacher's class only; the smoke menu opens first.
  EXPECT_EQ(step({.open_menu = true, .action = 101}), "");
  ASSERT_TRUE(app.read(root).classroom.has_value());
  EXPECT_TRUE(*app.read(root).classroom == teacher.view);
  EXPECT_TRUE(v(teacher).smoke_menu_open(app));
  EXPECT_EQ(v(teacher).panel, room::SidePanel::Members);
  EXPECT_EQ(v(student).panel, room::SidePanel::None);

  ::unsetenv("WEXA_PDF_SCENE_TEST");
  const struct {
    const char* name;
    std::uint64_t action;
    bool pdf_scene;
    std::string failure;
  } cases[] = {
      // A student's own reading of the first material: the board has none.
      {"19 runs on the second class first", 19, false, none},
      {"24 too", 24, false, none},
      // The teacher's side of 19 does nothing, and 26 nothing on either side.
      {"26 runs through", 26, false, ""},
      // 3 scales a selection (there is none); 7 turns the first material's page.
      {"3 alone", 3, false, ""},
      {"3 and then 7 in the PDF scene", 3, true, none},
  };
  for (const auto& c : cases) {
    if (c.pdf_scene) ::setenv("WEXA_PDF_SCENE_TEST", "", 1);
    EXPECT_EQ(step({.action = c.action}), c.failure) << c.name;
    ::unsetenv("WEXA_PDF_SCENE_TEST");
  }

  // 50: the second board's distinct objects are counted before the teacher sends two pictures.
  std::size_t count = 99;
  EXPECT_EQ(step({.action = 50, .count = &count}), "");
  EXPECT_EQ(count, 0u);
  ASSERT_TRUE(until([&] { return app.read(v(teacher).live_document).pending_inserts.empty(); }));
  count = 99;
  EXPECT_EQ(step({.action = 26, .count = &count}), "");
  EXPECT_EQ(count, 99u);  // only 50 counts

  app.close_window(product);
  EXPECT_EQ(step({.action = 26}), "window not found");
}

// The numbered board script is the checks' alone: every character typed into the teacher's live
// room, with and without Ctrl or Alt, reaches no numbered action (no pin, insert, menu or panel).
TEST_F(WindowRoomStep, NoKeyTypedIntoALiveRoomRunsANumberedAction) {
  EXPECT_EQ(step({.action = 26}), "");  // the teacher's class shown, nothing done
  const auto pinned = app.read(v(teacher).live_document).lesson.pinned_items;
  for (int code = 1; code < 128; ++code) {
    const std::string key(1, static_cast<char>(code));
    for (const bool control : {false, true}) {
      gui::Modifiers modifiers;
      modifiers.control = control;
      modifiers.alt = control;
      ASSERT_TRUE(app.update_window(product, [&](gui::Window& w, gui::App& a) {
        w.dispatch_input(gui::KeyDownEvent{{key, modifiers}, false, control ? "" : key}, a);
        w.dispatch_input(gui::KeyUpEvent{{key, modifiers}}, a);
        w.draw(a);
      }));
      app.run_until_idle();
    }
  }
  const cloud_scene::CloudScene& scene = app.read(v(teacher).live_document);
  EXPECT_TRUE(
      scene.replica.listed_objects().empty() ||
      std::ranges::all_of(scene.replica.listed_objects(), [](const auto& o) { return o.live; }));
  EXPECT_TRUE(scene.pending_inserts.empty());
  EXPECT_EQ(scene.lesson.pinned_items, pinned);
  EXPECT_FALSE(v(teacher).smoke_menu_open(app));
  EXPECT_EQ(v(teacher).panel, room::SidePanel::None);
}

// The media check's joined room becomes the window's class, over a media session of its own and
// in place of the class shown before; without the course variable it stops and changes nothing.
TEST_F(WindowRoomStep, TheMediaCheckRoomReplacesTheClassTheWindowShows) {
  EXPECT_EQ(step({.action = 26}), "");
  ASSERT_TRUE(app.read(root).classroom && *app.read(root).classroom == teacher.view);
  const auto join = [&] {
    auto joined = control::room::RoomClient::join(
        live.open, *student.client,
        {lesson.tenant, lesson.lesson_id, false, base::Uuid::new_v4().to_string(), false, false});
    EXPECT_TRUE(joined) << joined.error();
    return std::move(*joined);
  };
  const std::pair<std::optional<std::string>, std::string> refused[] = {
      {std::nullopt, "called `Result::unwrap()` on an `Err` value: NotPresent"},
      {std::string("\xff\xfe"), "called `Result::unwrap()` on an `Err` value: NotUnicode"},
  };
  for (const auto& [course, failure] : refused) {
    if (course)
      ::setenv("WEXA_MEDIA_COURSE", course->c_str(), 1);
    else
      ::unsetenv("WEXA_MEDIA_COURSE");
    EXPECT_EQ(check::open_media_check_room(app, product, join(), root), std::unexpected(failure));
    EXPECT_TRUE(*app.read(root).classroom == teacher.view);
  }
  ::setenv("WEXA_MEDIA_COURSE", lesson.course_id.c_str(), 1);
  const auto opened = check::open_media_check_room(app, product, join(), root);
  ::unsetenv("WEXA_MEDIA_COURSE");
  ASSERT_TRUE(opened) << opened.error();
  EXPECT_TRUE(*app.read(root).classroom == *opened);
  EXPECT_NE(*opened, teacher.view);
  EXPECT_NE(*opened, student.view);
  const room::RoomView& shown = app.read(*opened);
  EXPECT_EQ(app.read(shown.classroom).title, check::kMediaCheckRoomTitle);
  EXPECT_EQ(app.read(shown.live_document).course_id, lesson.course_id);
  EXPECT_NE(shown.media, v(student).media);
  EXPECT_NE(shown.media, v(teacher).media);
  // It joins the class by itself, as the other student's room did.
  EXPECT_TRUE(until([&] { return app.read(*opened).state.joined; }));
  opened->update(app, [](room::RoomView& v, room::RoomView::Cx& cx) { v.leave_room(cx); });
  app.run_until_idle();

  app.close_window(product);
  ::setenv("WEXA_MEDIA_COURSE", lesson.course_id.c_str(), 1);
  EXPECT_EQ(check::open_media_check_room(app, product, join(), root),
            std::unexpected(std::string("window not found")));
  ::unsetenv("WEXA_MEDIA_COURSE");
}

}  // namespace
}  // namespace product::testing
