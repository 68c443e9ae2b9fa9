// The two shared boards as top-level windows on a private X server with real page windows: the
// teacher's courseware counts on and the student's page follows, in the counter's colour inside
// the native page view of both windows, read back from the server's screen.
#include <QApplication>
#include <QCoreApplication>
#include <QImage>
#include <fstream>

#include "core/control/temp_folder.hpp"  // tests/core/control
#include "desktop/cloud_scene/content_loader.hpp"
#include "desktop/cloud_scene/material_files.hpp"
#include "desktop/native/web/engine.hpp"
#include "shared_class.hpp"
// Last: Xlib's macros would reach the headers above.
#include "support/call/engine_on_x.hpp"

namespace cloud_scene::testing {
namespace {

[[maybe_unused]] auto* const environment =
    ::testing::AddGlobalTestEnvironment(new testing_support::EngineOnX);

// The page paints the count's colour; as controller it counts from 0 to 3, 150 ms apart.
constexpr const char* kCounterPage = R"HTML(<!doctype html><html><head><meta charset="utf-8">
<style>html, body { margin: 0; height: 100%; }</style></head>
<body style="background:#808080"><script>
  window.state = {n: 0};
  const paint = () => { document.body.style.background = ['#808080', '#c00000', '#00a000', '#0000c0'][window.state.n % 4]; };
  let leading = false;
  pelu.onrole = r => {
    if (r !== 'controller' || leading) return;
    leading = true;
    const t = setInterval(() => {
      if (window.state.n >= 3) { clearInterval(t); return; }
      window.state = {n: window.state.n + 1};
      paint();
      pelu.commit(window.state);
    }, 150);
  };
  pelu.connect({state: () => window.state, restore: d => { window.state = d; paint(); }});
</script></body></html>)HTML";

class CoursewareOnX : public SharedClass {
 protected:
  QImage screen() {
    draw_windows(true);
    for (int i = 0; i < 20; ++i) {
      app.run_until_idle();
      QCoreApplication::processEvents();
    }
    return testing_support::x_screen(testing_support::EngineOnX::display(), 1840, 720);
  }
  // The screen pixel at the middle of an object on one side's board.
  QPoint middle(const Side& side, const Uuid& id, int window_x) {
    const scene::Board& b = app.read(side.board);
    const auto* o = b.model.doc.get(id);
    if (!o) return {};
    const scene::Vec2 p{o->frame.position.x + o->frame.size.x * 0.5f,
                        o->frame.position.y + o->frame.size.y * 0.5f};
    return {static_cast<int>(window_x + p.x * b.model.zoom + b.model.pan.x + b.bounds.origin.x),
            static_cast<int>(p.y * b.model.zoom + b.model.pan.y + b.bounds.origin.y)};
  }
};

bool near(QRgb pixel, QColor colour) {
  const QColor c(pixel);
  return std::abs(c.red() - colour.red()) < 24 && std::abs(c.green() - colour.green()) < 24 &&
         std::abs(c.blue() - colour.blue()) < 24;
}

TEST_F(CoursewareOnX, TheStudentsPageFollowsTheTeachersCounterInItsColour) {
  ASSERT_TRUE(testing_support::EngineOnX::display());
  ASSERT_TRUE(until(
      [&] { return app.read(teach.scene).can_edit_materials && app.read(learn.scene).room; }));
  TempFolder folder, teacher_cache, student_cache;
  for (auto [side, cache] :
       {std::pair{&teach, &teacher_cache}, std::pair{&learn, &student_cache}}) {
    side->scene.update(app, [&](CloudScene& s, CloudScene::Cx& cx) {
      s.courseware_cache = cache->path();
      s.load_board_material = content_loader(
          ContentSources{std::make_shared<CachedMaterialFiles>(cache->path()), cache->path(),
                         cx.read(s.board).embedded().courseware_hosts});
    });
  }
  std::ofstream(folder.path() / "index.html") << kCounterPage;
  teach.scene.update(app, [&](CloudScene& s, CloudScene::Cx& cx) {
    s.send_local_file(folder.path(), scene::Vec2{60, 60}, cx);
  });
  std::optional<Uuid> object;
  const std::string last = courseware::page_state_hash("index.html", Json{{"n", 3}});
  const auto shows = [&](const Side& side) {
    const auto& all = app.read(side.scene).courseware.controls;
    const auto found = object ? all.find(*object) : all.end();
    return found != all.end() && found->second.applied_hash == last;
  };
  ASSERT_TRUE(drawn_until([&] {
    for (const auto& o : app.read(learn.scene).listed_objects)
      if (!o.live && app.read(teach.scene).web_pages.contains(o.source_id)) object = o.id;
    return shows(teach) && shows(learn);
  }));
  const QColor blue(0, 0, 0xc0);
  QImage shot;
  // The page windows paint on their own: a few screens until both show the last count.
  for (int i = 0; i < 50; ++i) {
    shot = screen();
    if (near(shot.pixel(middle(teach, *object, 0)), blue) &&
        near(shot.pixel(middle(learn, *object, 920)), blue))
      break;
    turn();
  }
  shot.save(QString::fromStdString(std::string(PELU_BINARY_DIR) + "/shared-courseware.png"));
  EXPECT_TRUE(near(shot.pixel(middle(teach, *object, 0)), blue))
      << std::hex << shot.pixel(middle(teach, *object, 0));
  EXPECT_TRUE(near(shot.pixel(middle(learn, *object, 920)), blue))
      << std::hex << shot.pixel(middle(learn, *object, 920));
}

}  // namespace
}  // namespace cloud_scene::testing
