// The quick-class scenario's ten phases in one product window against the local service, run
// through the check's probes, waits, actions and assertions alone; then the same phases with the
// service refusing guests, and a wait while a task runs over an old failure.
#include <thread>

#include "core/control/quick/quick_class.hpp"
#include "core/control/site/site.hpp"
#include "desktop/product/quick/guest_name.hpp"
#include "desktop/product/quick_check/probes.hpp"
#include "product_fixture.hpp"

namespace product::testing {
namespace {

namespace q = quick_check;
using namespace std::chrono_literals;

class QuickCheck : public ProductFixture {
 protected:
  // Repeats the wait on the manual clock, with real time for the service between turns.
  q::Result<bool> until(q::Result<bool> (*wait)(gui::App&, gui::AnyWindowHandle,
                                                const q::Handle&)) {
    for (int i = 0; i < 800; ++i) {
      app.advance_clock(100ms);
      if (!app.run_until_idle()) return std::unexpected(std::string("the app did not settle"));
      auto answer = wait(app, window, root);
      if (!answer || *answer) return answer;
      std::this_thread::sleep_for(5ms);
    }
    return false;
  }
  void wait_for(q::Result<bool> (*wait)(gui::App&, gui::AnyWindowHandle, const q::Handle&),
                const char* phase) {
    const auto answer = until(wait);
    ASSERT_TRUE(answer) << phase << ": " << answer.error();
    ASSERT_TRUE(*answer) << "quick class: " << phase << " timeout";
  }
  q::Presence presence() {
    auto p = q::room_presence(app, window, root);
    EXPECT_TRUE(p && *p) << (p ? "no class" : p.error());
    return p && *p ? **p : q::Presence{};
  }
  void leave() {
    ASSERT_TRUE(q::act_on_room(
        app, window, root, [](room::RoomView& v, room::RoomView::Cx& cx) { v.leave_room(cx); }));
    wait_for(&q::room_closed, "leaving");
  }
  void capture(const char* name) {
    const auto saved = q::capture_window(app, window, root, home.folder, name);
    ASSERT_TRUE(saved) << saved.error();
    EXPECT_TRUE(*saved) << name;
  }
  // Phases 1 to 4: the teacher's class with its link, stepping out, reading the link, a name.
  std::string open_class_and_read_its_link() {
    sign_in("teacher");
    with_root([](ProductRoot& r, ProductRoot::Cx& cx) { r.start_quick_class(cx); });
    wait_for(&q::room_settled, "opening");
    const q::Presence teacher = presence();
    EXPECT_TRUE(teacher.class_link) << "the teacher has the link to send";
    const std::string link = teacher.class_link.value_or("");
    EXPECT_EQ(q::clipboard_text(app, window, root).value_or(std::nullopt), link)
        << "the link is copied";
    const auto code = control::site::parse_join_code(link);
    EXPECT_TRUE(code) << "the link names its class: " << link;
    EXPECT_EQ(teacher.present, 1u) << "only the teacher is in";
    EXPECT_EQ(teacher.role, "teacher");
    capture("quick-class-teacher");
    leave();
    EXPECT_TRUE(q::open_link(app, window, root, code.value_or("")));
    wait_for(&q::link_read, "reading the link");
    const auto open = q::expect_open_link(app, window, root);
    EXPECT_TRUE(open) << open.error();
    capture("quick-join-account");
    EXPECT_TRUE(q::type_guest_name(app, window, root));
    capture("quick-join-name");
    return code.value_or("");
  }
};

TEST_F(QuickCheck, TheTenPhasesThroughTheProbes) {
  open({"peluclass"});
  const std::string code = open_class_and_read_its_link();
  if (HasFatalFailure()) return;
  const std::string link = *q::clipboard_text(app, window, root).value();

  // 5-6: in as the guest, the form closed; out again with the name kept.
  ASSERT_TRUE(q::submit_form(app, window, root));
  wait_for(&q::room_settled, "the student coming in");
  const q::Presence guest = presence();
  EXPECT_EQ(guest.role, "student") << "in as its student";
  EXPECT_FALSE(q::join_form_open(app, window, root).value()) << "加入课堂 closes once in";
  leave();
  EXPECT_EQ(quick::saved_guest_name(), q::kSampleGuestName) << "the name is kept for the next link";

  // 7: the teacher's quick class comes back with the same link; the service has the seat taken.
  with_root([](ProductRoot& r, ProductRoot::Cx& cx) { r.start_quick_class(cx); });
  wait_for(&q::room_settled, "going back");
  EXPECT_EQ(presence().class_link, link) << "the same class and link";
  const auto service_client = q::service_client(app, window, root);
  ASSERT_TRUE(service_client) << service_client.error();
  const auto about = control::quick::get_quick_class(service_client->first, code);
  ASSERT_TRUE(about) << about.error();
  EXPECT_TRUE(about->taken) << "the student took the seat";

  // 8-9: ended, left, and the link then reads as ended with its notice.
  ASSERT_TRUE(q::act_on_room(app, window, root,
                             [](room::RoomView& v, room::RoomView::Cx& cx) { v.end_class(cx); }));
  wait_for(&q::room_ended, "ending");
  EXPECT_TRUE(presence().ended);
  leave();
  ASSERT_TRUE(q::open_link(app, window, root, code));
  wait_for(&q::link_read, "reading the ended link");
  const auto ended = q::expect_ended_link(app, window, root);
  EXPECT_TRUE(ended) << ended.error();
  capture("quick-join-ended");
  EXPECT_TRUE(q::close_form(app, window, root));
  EXPECT_FALSE(q::join_form_open(app, window, root).value());
  for (const char* shot :
       {"quick-class-teacher", "quick-join-account", "quick-join-name", "quick-join-ended"})
    EXPECT_GT(std::filesystem::file_size(home.folder / (std::string(shot) + ".png")), 0u) << shot;
}

TEST_F(QuickCheck, BrokenOnPurposeThePhasesFailWithTheirTexts) {
  open({"peluclass"});
  service.set_quick({{"refuseGuests", true}});
  const std::string code = open_class_and_read_its_link();
  if (HasFatalFailure()) return;
  ASSERT_TRUE(q::submit_form(app, window, root));
  // The refusal lands in the form, so the phase runs out of time with the form still open.
  const auto in = until(&q::room_settled);
  ASSERT_TRUE(in) << in.error();
  EXPECT_FALSE(*in) << "a refused guest is no class";
  EXPECT_TRUE(q::join_form_open(app, window, root).value());
  EXPECT_EQ(state().join_form->notice, "老师暂时不让新同学进入");
  // The open link's assertion over a class already taken, and the ended one over an open class.
  EXPECT_EQ(q::expect_ended_link(app, window, root).error(), "an ended class's link");
  with_root([](ProductRoot& r, ProductRoot::Cx&) { r.join_form.reset(); });
  EXPECT_EQ(q::expect_open_link(app, window, root).error(), "the join form is missing");
  EXPECT_EQ(q::act_on_room(app, window, root, [](room::RoomView&, room::RoomView::Cx&) {}).error(),
            "the open class is missing");
}

TEST_F(QuickCheck, AWaitKeepsWaitingWhileATaskRunsOverAnOldFailure) {
  open({"peluclass"});
  with_root([](ProductRoot& r, ProductRoot::Cx&) {
    r.status = "旧的失败";
    r.status_is_error = true;
    r.busy = true;
  });
  EXPECT_EQ(q::room_closed(app, window, root), false);
  with_root([](ProductRoot& r, ProductRoot::Cx&) { r.busy = false; });
  EXPECT_EQ(q::room_closed(app, window, root).error(), "quick class: 旧的失败");
  with_root([](ProductRoot& r, ProductRoot::Cx&) { r.status_is_error = false; });
  EXPECT_EQ(q::room_closed(app, window, root), true);
}

}  // namespace
}  // namespace product::testing
