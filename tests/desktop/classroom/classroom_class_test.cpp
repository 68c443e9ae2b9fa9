// Two classroom windows in one class, teacher and student, each over its board and shared board
// view joined to the local classroom service through the live room's board slots: the class's
// materials in both windows, the teacher's presses on a material's window move and minimise it,
// the student's same presses change nothing; a screenshot the teacher pastes and an item of the
// preparation tray reach the student's board.
#include <gtest/gtest.h>

#include "classroom_class.hpp"
#include "core/control/materials/reads.hpp"
#include "core/control/temp_folder.hpp"
#include "desktop/workspace/paste/paste_input.hpp"

namespace classroom::testing {
namespace {

TEST_F(ClassroomClass, TheTeachersPressesMoveAndMinimiseAWindowAndTheStudentsChangeNothing) {
  ASSERT_NO_FATAL_FAILURE(add_two());
  ASSERT_TRUE(both_show_materials());
  const scene::Id top = app.read(teach.board).model.doc.objects.back().id;
  ASSERT_EQ(app.read(learn.board).model.doc.objects.back().id, top);

  // The student may not edit the class's materials: no handles, no buttons, and presses on the
  // title, a corner and where minimise would be move nothing.
  gui::TestDriver& sd = *student_window.driver;
  EXPECT_FALSE(sd.bounds(gui::ElementId("material-handle", 1 * 8 + 4)));
  EXPECT_FALSE(sd.bounds(gui::ElementId("material-minimize", 1)));
  EXPECT_FALSE(sd.bounds(gui::ElementId("add-material")));
  const scene::Rect student_start = frame_of(learn, top);
  ASSERT_NO_FATAL_FAILURE(press_window(student_window, 1));
  EXPECT_EQ(frame_of(learn, top), student_start);
  EXPECT_TRUE(app.read(learn.scene).replica.minimize_requests.empty());
  EXPECT_TRUE(sd.bounds(gui::ElementId("material-frame", 1)));

  // The teacher's same presses: the window follows the title and the corner on screen, and
  // minimising goes to the class as a request.
  const scene::Rect teacher_start = frame_of(teach, top);
  gui::TestDriver& td = *teacher_window.driver;
  const auto before = td.bounds(gui::ElementId("material-frame", 1));
  ASSERT_TRUE(before);
  td.drag({before->origin.x + 40, before->origin.y + 10},
          {before->origin.x + 90, before->origin.y + 40});
  td.draw();
  const auto after = td.bounds(gui::ElementId("material-frame", 1));
  ASSERT_TRUE(after);
  EXPECT_EQ(after->origin, (gui::Point{before->origin.x + 50, before->origin.y + 30}));
  const float z = app.read(teach.board).model.zoom;
  EXPECT_NEAR(frame_of(teach, top).position.x, teacher_start.position.x + 50 / z, 0.01);
  EXPECT_NEAR(frame_of(teach, top).position.y, teacher_start.position.y + 30 / z, 0.01);
  const gui::Point corner{after->right() + 1, after->bottom() + 1};
  td.drag(corner, {corner.x + 40, corner.y + 30});
  td.draw();
  EXPECT_GT(frame_of(teach, top).size.x, teacher_start.size.x);
  ASSERT_TRUE(td.click(gui::ElementId("material-minimize", 1)));
  ASSERT_FALSE(app.read(teach.scene).replica.minimize_requests.empty());
  EXPECT_EQ(app.read(teach.scene).replica.minimize_requests.back(), (std::pair{top, true}));
}

TEST_F(ClassroomClass, AScreenshotPastedByTheTeacherShowsOnTheStudentsBoardWhereTheTeacherPutIt) {
  ASSERT_TRUE(until(
      [&] { return app.read(teach.scene).can_edit_materials && app.read(learn.scene).room; }));
  QImage shot(640, 360, QImage::Format_RGB32);
  shot.fill(QColor(40, 120, 200));
  const QByteArray png = png_of(shot);
  const gui::Point expected = paste_on_teacher(png);

  // The same place on both boards once the teacher's fit to the picture's aspect has landed:
  // the drop box's left edge at the pasted point, 16:9 inside it.
  const auto frame = pasted_on_both(16.0f / 9.0f);
  ASSERT_TRUE(frame)
      << (app.read(teach.scene).pending_inserts.empty()
              ? app.read(teach.board).notice
              : app.read(teach.scene).pending_inserts[0].failure.value_or("still sending"));
  EXPECT_TRUE(student_listed("粘贴图片")->title.ends_with(".png"))
      << student_listed("粘贴图片")->title;
  EXPECT_NEAR(frame->position.x, expected.x, 0.01);
  EXPECT_GE(frame->position.y, expected.y);

  // The student's picture is the pasted one: the service holds the pasted PNG byte for byte.
  const auto& seen = app.read(learn.scene).images.at(student_listed("粘贴图片")->source_id).preview;
  ASSERT_TRUE(seen);
  EXPECT_EQ(seen->image().pixelColor(seen->width() / 2, seen->height() / 2), QColor(40, 120, 200));
  auto library =
      cloud_scene::fetch_course_library(*teacher, tenant, app.read(teach.scene).course_id);
  ASSERT_TRUE(library) << library.error();
  const auto asset = std::ranges::find_if(
      library->assets, [](const auto& a) { return a.name.starts_with("粘贴图片"); });
  ASSERT_NE(asset, library->assets.end());
  auto stored = control::materials::read_image_asset(*teacher, tenant,
                                                     app.read(teach.scene).course_id, *asset);
  ASSERT_TRUE(stored) << stored.error();
  EXPECT_EQ(QByteArray(reinterpret_cast<const char*>(stored->data()),
                       static_cast<qsizetype>(stored->size())),
            png);
}

TEST_F(ClassroomClass, AnItemOfThePreparationTrayClickedByTheTeacherReachesTheStudent) {
  ASSERT_TRUE(until(
      [&] { return app.read(teach.scene).can_edit_materials && app.read(learn.scene).room; }));
  gui::TestDriver& td = *teacher_window.driver;
  teacher_window.view.update(app, [](ClassroomView& v, ClassroomView::Cx& cx) {
    v.toggle_popover(ClassroomPopover::PrepTray, cx);
  });
  // "刷新" lists the course's preparations as version rows; pinning one lists its items.
  td.draw();
  ASSERT_TRUE(td.click(gui::ElementId("refresh-prep")));
  ASSERT_TRUE(until([&] {
    td.draw();
    return td.bounds(gui::ElementId("cloud-prep0")).has_value();
  })) << app.read(teach.scene).status_text
      << app.read(teach.scene).lesson.preparation_error;
  EXPECT_NE(td.dump().find("本课备课"), std::string::npos);
  EXPECT_NE(td.dump().find("课堂导入 · 2 项"), std::string::npos);
  const auto& listed = app.read(teach.scene).lesson.preparations;
  const auto import =
      std::ranges::find(listed, std::string("课堂导入"), &control::materials::Summary::title);
  ASSERT_NE(import, listed.end());
  const auto row = [](std::size_t i) { return gui::ElementId("cloud-prep" + std::to_string(i)); };

  // A version the service cannot publish (one it has lost since it listed it): its error in the
  // panel, no pinning text left behind.
  ASSERT_NE(import, listed.begin());
  teach.scene.update(app, [](cloud_scene::CloudScene& s, cloud_scene::CloudScene::Cx&) {
    s.lesson.preparations[0].id = "3c2b1a09-8f7e-4d6c-9b5a-4f3e2d1c0b9a";
  });
  td.draw();
  ASSERT_TRUE(td.click(row(0)));
  ASSERT_TRUE(until([&] { return !app.read(teach.scene).lesson.preparation_busy; }));
  td.draw();
  EXPECT_NE(td.dump().find("备课不存在"), std::string::npos);
  EXPECT_EQ(td.dump().find("正在固定本次使用的备课版本"), std::string::npos);

  // The class's own version scrolls out of the tray's row (the labels carry the ids): its row's
  // handler directly.
  teacher_window.view.update(app, [&](ClassroomView& v, ClassroomView::Cx& cx) {
    v.pin_preparation_version(import->id, cx);
  });
  ASSERT_TRUE(until([&] {
    td.draw();
    return td.bounds(gui::ElementId("cloud-item1")).has_value();
  })) << app.read(teach.scene).status_text
      << app.read(teach.scene).lesson.preparation_error;
  EXPECT_NE(td.dump().find(app.read(teach.scene).lesson.pinned_items[1].label), std::string::npos);
  EXPECT_EQ(file_materials(learn), 0u);

  ASSERT_TRUE(td.click(gui::ElementId("cloud-item1")));
  const std::string label = app.read(teach.scene).lesson.pinned_items[1].label;
  ASSERT_TRUE(until([&] {
    student_window.driver->draw();
    return file_materials(learn) == 1 && student_listed(label);
  })) << failure();
  EXPECT_EQ(file_materials(teach), 1u);
}

TEST_F(ClassroomClass, AFileOnItsWayShowsInTheTransferListAndAFailedOneStaysUntilDismissed) {
  ASSERT_TRUE(until(
      [&] { return app.read(teach.scene).can_edit_materials && app.read(learn.scene).room; }));
  TempFolder files;
  const auto path = files.path() / "卡片.png";
  QImage image(64, 48, QImage::Format_RGB32);
  image.fill(QColor(200, 60, 40));
  image.save(QString::fromStdString(path.string()), "PNG");
  const std::uint64_t size = std::filesystem::file_size(path);
  const std::string uploads = "/asset-api/v1/tenants/" + tenant + "/uploads";
  gui::TestDriver& td = *teacher_window.driver;
  const auto send = [&] {
    teacher_window.view.update(
        app, [&](ClassroomView& v, ClassroomView::Cx& cx) { v.send_picked_material(path, cx); });
  };
  const auto shows = [&](const std::string& text) {
    td.draw();
    return td.dump().find(text) != std::string::npos;
  };

  // The list holds the file from the send on, until the class has it.
  send();
  {
    const auto on_its_way = app.read(teacher_window.view).cloud->sends(app);
    ASSERT_EQ(on_its_way.size(), 1u);
    EXPECT_EQ(on_its_way[0].name, "卡片.png");
    EXPECT_FALSE(on_its_way[0].failure);
  }
  ASSERT_TRUE(until([&] { return file_materials(learn) == 1; })) << failure();
  EXPECT_TRUE(until([&] { return !shows("正在发送"); }));

  // A refused upload stays with its error and the file's size until its close button.
  service.set_fault({{"path", uploads},
                     {"status", 503},
                     {"body", R"({"message":"上传服务暂停"})"},
                     {"times", 1}});
  send();
  ASSERT_TRUE(until([&] { return shows("发送失败 卡片.png"); }));
  EXPECT_TRUE(shows("上传服务暂停"));
  const auto sends = app.read(teacher_window.view).cloud->sends(app);
  ASSERT_EQ(sends.size(), 1u);
  EXPECT_EQ(sends[0].total, size);
  EXPECT_EQ(sends[0].sent, 0u);
  ASSERT_TRUE(td.click(gui::ElementId("dismiss-send-" + sends[0].id)));
  EXPECT_FALSE(shows("发送失败"));
  EXPECT_TRUE(app.read(teach.scene).pending_inserts.empty());
  EXPECT_EQ(file_materials(learn), 1u);
}

TEST_F(ClassroomClass, TheTraysPanelShowsTheSharedBoardsProblemsAndItsButtonsAnswerThem) {
  ASSERT_TRUE(until(
      [&] { return app.read(teach.scene).can_edit_materials && app.read(learn.scene).room; }));
  // The start's loads end first: one ending later syncs the board, which drops the failure set
  // below for a picture the board does not hold.
  ASSERT_TRUE(app.run_until_idle());
  const auto open_tray = [&](Window& w) {
    w.view.update(app, [](ClassroomView& v, ClassroomView::Cx& cx) {
      v.toggle_popover(ClassroomPopover::PrepTray, cx);
    });
  };
  open_tray(teacher_window);
  teach.scene.update(app, [](cloud_scene::CloudScene& s, cloud_scene::CloudScene::Cx& cx) {
    s.ink.failure = "网络中断";
    s.ink.load_failure = "读不到笔迹";
    s.texts.failure = "文字没有保存";
    s.load_failures[base::Uuid::new_v4()] = "坏图";
    s.replica.failed = std::pair{control::scene_replica::Job{}, std::string("版本冲突")};
    cx.notify();
  });
  gui::TestDriver& td = *teacher_window.driver;
  td.draw();
  const std::string shown = td.dump();
  for (const char* text : {"本课备课", "笔迹尚未保存：网络中断", "文字没有保存",
                           "改动仍在本机：版本冲突", "1 份课件未能加载"})
    EXPECT_NE(shown.find(text), std::string::npos) << text;
  EXPECT_EQ(shown.find("笔迹加载失败"), std::string::npos);  // the save error comes first

  // Each button runs the shared board's operation: the refusal and the failed pictures go.
  // The panel scrolls: its last buttons are below the tray's 380 px.
  const gui::Bounds tray = *td.bounds(gui::ElementId("prep-tray"));
  td.scroll(tray.center(), {0, -300});
  td.draw();
  ASSERT_TRUE(td.click(gui::ElementId("retry-images")));
  EXPECT_TRUE(app.read(teach.scene).load_failures.empty());
  td.draw();
  ASSERT_TRUE(td.click(gui::ElementId("retry-scene")));
  EXPECT_FALSE(app.read(teach.scene).replica.failed);
  td.draw();
  EXPECT_EQ(td.dump().find("改动仍在本机"), std::string::npos);
  EXPECT_EQ(td.dump().find("份课件未能加载"), std::string::npos);

  // A student's tray opens only on a failure, as its sync problem panel without the preparation.
  learn.scene.update(app, [](cloud_scene::CloudScene& s, cloud_scene::CloudScene::Cx& cx) {
    s.ink.load_failure = "读不到笔迹";
    cx.notify();
  });
  open_tray(student_window);
  gui::TestDriver& sd = *student_window.driver;
  sd.draw();
  EXPECT_NE(sd.dump().find("同步问题"), std::string::npos);
  EXPECT_NE(sd.dump().find("笔迹加载失败：读不到笔迹"), std::string::npos);
  EXPECT_FALSE(sd.bounds(gui::ElementId("refresh-prep")));
  EXPECT_EQ(sd.dump().find("本课备课"), std::string::npos);
}

}  // namespace
}  // namespace classroom::testing
