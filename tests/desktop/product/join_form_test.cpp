// Joining a class by its link: the form's steps, the guest name and its file, the lookup of what
// a link leads to, the guest and account entries against the local service, the refusals while
// a class window is open, and class links handed to the window.
#include <fstream>

#include "core/control/quick/quick_class.hpp"
#include "core/realtime/room_link/room_link.hpp"
#include "desktop/gui/platform/clipboard.hpp"
#include "desktop/product/quick/guest_name.hpp"
#include "product_fixture.hpp"

namespace product::testing {
namespace {

using Cx = ProductRoot::Cx;
using quick::JoinStep;

quick::About about(std::string teacher, bool open, bool taken) {
  quick::About a;
  a.teacher_name = std::move(teacher);
  a.open = open;
  a.taken = taken;
  return a;
}

TEST(JoinSteps, FollowFromTheCodeTheClassAndTheUser) {
  const quick::About open = about("王老师", true, false);
  const quick::About ended = about("王老师", false, true);
  struct Case {
    std::optional<std::string> code;
    std::optional<quick::About> about;
    bool signed_in, use_name;
    JoinStep step;
  };
  const Case cases[] = {
      {std::nullopt, std::nullopt, false, false, JoinStep::Link},
      {std::nullopt, open, true, true, JoinStep::Link},   // no code: the link step whatever else
      {"C", std::nullopt, false, false, JoinStep::Name},  // still being read
      {"C", open, false, false, JoinStep::Name},
      {"C", open, true, false, JoinStep::Account},
      {"C", std::nullopt, true, false, JoinStep::Account},
      {"C", open, true, true, JoinStep::Name},
      {"C", ended, false, false, JoinStep::Closed},
      {"C", ended, true, false, JoinStep::Closed},
  };
  for (const Case& c : cases) {
    const quick::JoinForm form{.code = c.code, .about = c.about, .use_name = c.use_name};
    EXPECT_EQ(quick::join_step(form, c.signed_in), c.step)
        << c.code.value_or("-") << " " << c.signed_in << c.use_name;
  }
}

TEST(GuestNames, AreTrimmedAndAtMostTwentyCharacters) {
  const std::string twenty = [] {
    std::string s;
    for (int i = 0; i < 20; ++i) s += "字";
    return s;
  }();
  struct Case {
    std::string typed;
    std::optional<std::string> problem;
  };
  const Case cases[] = {
      {"  小明 ", std::nullopt},
      {twenty, std::nullopt},
      {twenty + "字", "名字最多 20 个字"},
      {std::string(20, 'a'), std::nullopt},
      {std::string(21, 'a'), "名字最多 20 个字"},
      {"   ", "请填写名字"},
      {"\u3000\t\n", "请填写名字"},  // the ideographic space is white space too
      {"", "请填写名字"},
  };
  for (const Case& c : cases) {
    const auto problem = quick::guest_name_problem(quick::trim_space(c.typed));
    EXPECT_EQ(problem ? std::optional<std::string>(*problem) : std::nullopt, c.problem) << c.typed;
  }
  EXPECT_EQ(quick::trim_space("\u3000 小 明\u3000"), "小 明");
}

// The guest name file in the data folder: written whole, read back trimmed and cut to 20.
TEST(GuestNames, TheSavedNameIsWrittenWholeAndReadBackCut) {
  OwnHome home;
  EXPECT_EQ(quick::saved_guest_name(), "");  // no file yet
  const auto path = quick::guest_name_path();
  ASSERT_TRUE(path);
  EXPECT_EQ(path->filename(), "guest-name");
  EXPECT_EQ(path->parent_path().filename(), "Wexa Classroom");
  std::string long_name;
  for (int i = 0; i < 25; ++i) long_name += "名";
  quick::save_guest_name(long_name);
  std::ifstream in(*path, std::ios::binary);
  const std::string stored((std::istreambuf_iterator<char>(in)), {});
  EXPECT_EQ(stored, long_name);
  EXPECT_EQ(quick::saved_guest_name(), long_name.substr(0, 20 * 3));
  quick::save_guest_name(" 小明 ");
  EXPECT_EQ(quick::saved_guest_name(), "小明");
  {
    std::ofstream bad(*path, std::ios::binary | std::ios::trunc);
    bad << "\xff\xfe";
  }
  EXPECT_EQ(quick::saved_guest_name(), "");  // not UTF-8
}

class JoinFormTest : public ProductFixture {
 protected:
  // A quick class the development teacher opened and is in (held until the case ends); its link.
  std::string teacher_quick_class() {
    auto teacher = control::ControlClient::create(service.address());
    EXPECT_TRUE(teacher);
    EXPECT_TRUE(control::dev_login(*teacher, "teacher"));
    auto joined = quick_class_start_work(realtime::room_link::opener(), *teacher, service.tenant(),
                                         "teacher-device");
    EXPECT_TRUE(joined) << (joined ? "" : joined.error());
    if (!joined) return "";
    teacher_in_class.emplace(std::move(std::get<RoomJoined>(*joined)));
    return teacher_in_class->class_link.value_or("");
  }
  std::optional<RoomJoined> teacher_in_class;
  void connect_signed_out() {
    with_root([](ProductRoot& r, Cx& cx) { r.connect(cx); });
    settle();
    ASSERT_TRUE(state().client);
    ASSERT_FALSE(state().signed_in());
  }
  void type(const gui::Entity<TextInput>& input, const std::string& text) {
    with_root([&](ProductRoot&, Cx& cx) {
      cx.update(input, [&](TextInput& t, TextInput::Cx& c) { t.set_text(text, c); });
    });
  }
  const quick::JoinForm& form() { return *state().join_form; }
  std::string dump() {
    driver->draw();
    return driver->dump();
  }
};

TEST_F(JoinFormTest, AGuestPastesTheLinkTypesANameAndIsInTheClass) {
  const std::string link = teacher_quick_class();
  const std::string code = *control::site::parse_join_code(link);
  open();
  connect_signed_out();
  ASSERT_TRUE(driver->click("auth-join"));
  settle();
  ASSERT_TRUE(state().join_form);
  EXPECT_NE(dump().find("把老师发来的课堂链接粘贴到这里。"), std::string::npos);

  // An unrecognised link: the link step with its notice, the pasted text kept.
  type(state().join_link_input, "https://example.com/nothing");
  ASSERT_TRUE(driver->click("join-next"));
  settle();
  EXPECT_FALSE(form().code);
  EXPECT_EQ(form().notice, quick::kUnrecognisedLinkText);
  EXPECT_EQ(app.read(state().join_link_input).text(), "https://example.com/nothing");

  // The teacher's link: the name step at once, the class line until the service answers.
  type(state().join_link_input, "  " + link + " ");
  service.set_fault({{"path", "/v1/quick-classes/" + code}, {"delayMs", 1500}, {"times", 1}});
  with_root([](ProductRoot& r, Cx& cx) { r.submit_join_link(cx); });
  EXPECT_EQ(form().code, code);
  EXPECT_EQ(form().notice, "");
  EXPECT_FALSE(form().about);
  driver->draw();
  EXPECT_NE(driver->dump().find("正在读取课堂链接…"), std::string::npos) << driver->dump();
  EXPECT_TRUE(driver->bounds("join-guest"));
  EXPECT_TRUE(driver->bounds("join-login"));  // signed out, with sign-in available
  settle();
  ASSERT_TRUE(form().about);
  EXPECT_TRUE(form().about->open);
  EXPECT_FALSE(form().about->taken);
  EXPECT_NE(dump().find("快速上课 · " + form().about->teacher_name), std::string::npos);

  // Names refused before anything is sent.
  for (const auto& [typed, notice] : {std::pair<std::string, const char*>{"   ", "请填写名字"},
                                      {std::string(21, 'x'), "名字最多 20 个字"}}) {
    type(state().guest_name_input, typed);
    ASSERT_TRUE(driver->click("join-guest"));
    EXPECT_EQ(form().notice, notice);
    EXPECT_FALSE(state().busy);
  }
  EXPECT_TRUE(events.empty());

  // A good name, by Enter: saved at once, the task runs, the class opens, the form closes.
  type(state().guest_name_input, "  小明 ");
  ASSERT_TRUE(driver->focus("join-form-focus"));
  driver->press("enter");
  EXPECT_EQ(quick::saved_guest_name(), "小明");
  EXPECT_EQ(events,
            (std::vector<std::string>{R"(class-entering {"quickClass":true,"guest":true})"}));
  settle();
  ASSERT_TRUE(state().classroom) << (state().join_form ? form().notice : state().status);
  EXPECT_FALSE(state().join_form);
  EXPECT_EQ(app.read(*state().classroom).state.role(), "student");

  // The seat is taken now: a second reader of the link is told, and may still enter.
  with_root([&](ProductRoot& r, Cx& cx) { r.refuse_if_in_class(code, cx); });
  settle();
  ASSERT_TRUE(state().join_form);
  ASSERT_TRUE(form().about);
  EXPECT_TRUE(form().about->taken);
  EXPECT_EQ(form().notice, quick::kTakenClassText);
  EXPECT_EQ(quick::join_step(form(), false), JoinStep::Name);
}

TEST_F(JoinFormTest, LookupsForAnotherCodeAndFailuresAndAnEndedClass) {
  const std::string code = *control::site::parse_join_code(teacher_quick_class());
  open();
  connect_signed_out();
  // A code the service does not know: its failure text, the step kept.
  with_root([](ProductRoot& r, Cx& cx) { r.refuse_if_in_class("ZZZZZZZZZZ", cx); });
  settle();
  EXPECT_EQ(form().notice, "课堂不存在");
  EXPECT_FALSE(form().about);
  // An answer for an older code changes nothing.
  with_root([&](ProductRoot& r, Cx& cx) {
    r.refuse_if_in_class(code, cx);
    r.apply_quick_class_lookup(std::pair{std::string("ZZZZZZZZZZ"), about("x", false, true)}, cx);
  });
  EXPECT_FALSE(form().about);
  EXPECT_EQ(form().notice, "");
  settle();
  ASSERT_TRUE(form().about);
  EXPECT_TRUE(form().about->open);
  // An ended class: its notice, and only the way out.
  with_root([&](ProductRoot& r, Cx& cx) {
    r.apply_quick_class_lookup(std::pair{code, about("王老师", false, false)}, cx);
  });
  EXPECT_EQ(form().notice, quick::kEndedClassText);
  driver->draw();
  EXPECT_FALSE(driver->bounds("join-guest"));
  EXPECT_FALSE(driver->bounds("join-account"));
  EXPECT_TRUE(driver->bounds("join-cancel"));
  // Escape closes; the inputs keep their text.
  type(state().guest_name_input, "小红");
  ASSERT_TRUE(driver->focus("join-form-focus"));
  driver->press("escape");
  EXPECT_FALSE(state().join_form);
  EXPECT_EQ(app.read(state().guest_name_input).text(), "小红");
}

// Once the teacher ended the class its link reads as ended; Enter there still tries, and the
// service's refusal is the notice.
TEST_F(JoinFormTest, AnEndedClassReadsAsEndedAndRefusesTheGuest) {
  const std::string code = *control::site::parse_join_code(teacher_quick_class());
  service.store_checkpoint(teacher_in_class->room.handle()->session_id,
                           {{"session", {{"status", "ended"}}}});
  open();
  connect_signed_out();
  with_root([&](ProductRoot& r, Cx& cx) { r.refuse_if_in_class(code, cx); });
  settle();
  ASSERT_TRUE(form().about) << form().notice;
  EXPECT_FALSE(form().about->open);
  EXPECT_EQ(form().notice, quick::kEndedClassText);
  EXPECT_NE(form().notice.find("结束"), std::string::npos);
  EXPECT_EQ(quick::join_step(form(), false), JoinStep::Closed);
  type(state().guest_name_input, "小明");
  ASSERT_TRUE(driver->focus("join-form-focus"));
  driver->press("enter");
  settle();
  EXPECT_FALSE(state().classroom);
  EXPECT_EQ(form().notice, "这节课已经结束");
}

// The service refusing the guest: the refusal in the form, the name saved all the same.
TEST_F(JoinFormTest, ARefusedGuestSeesWhyAndKeepsTheName) {
  const std::string code = *control::site::parse_join_code(teacher_quick_class());
  service.set_quick({{"refuseGuests", true}});
  open();
  connect_signed_out();
  with_root([&](ProductRoot& r, Cx& cx) { r.refuse_if_in_class(code, cx); });
  type(state().guest_name_input, "小红");
  settle();
  ASSERT_TRUE(driver->click("join-guest"));
  settle();
  EXPECT_FALSE(state().classroom);
  ASSERT_TRUE(state().join_form);
  EXPECT_EQ(form().notice, "老师暂时不让新同学进入");
  EXPECT_FALSE(state().status_is_error);
  EXPECT_EQ(quick::saved_guest_name(), "小红");
  service.set_quick({{"refuseGuests", false}});
}

// A lookup reads the class on the service the window is connected to, not the address typed
// since: the class read is the class joined.
TEST_F(JoinFormTest, TheLookupUsesTheConnectedService) {
  const std::string code = *control::site::parse_join_code(teacher_quick_class());
  open();
  connect_signed_out();
  type(state().service_address_input, "https://unreachable.invalid/");
  with_root([&](ProductRoot& r, Cx& cx) { r.refuse_if_in_class(code, cx); });
  settle();
  ASSERT_TRUE(form().about) << form().notice;
  EXPECT_TRUE(form().about->open);
}

TEST_F(JoinFormTest, ASignedInStudentEntersWithTheAccountOrByName) {
  const std::string code = *control::site::parse_join_code(teacher_quick_class());
  open();
  sign_in("student");
  with_root([&](ProductRoot& r, Cx& cx) { r.refuse_if_in_class(code, cx); });
  settle();
  const std::string name = state().user()->display_name;
  EXPECT_NE(dump().find("以「" + name + "」进入"), std::string::npos);
  EXPECT_FALSE(driver->bounds("join-login"));
  ASSERT_TRUE(driver->click("join-by-name"));
  EXPECT_TRUE(form().use_name);
  EXPECT_NE(dump().find("用账号「" + name + "」进入"), std::string::npos);
  ASSERT_TRUE(driver->click("join-as-account"));
  EXPECT_FALSE(form().use_name);
  // While a task runs the entry reads "正在进入…", and the buttons and the keys do nothing.
  with_root([](ProductRoot& r, Cx&) { r.busy = true; });
  EXPECT_NE(dump().find("正在进入…"), std::string::npos);
  ASSERT_TRUE(driver->click("join-cancel"));
  ASSERT_TRUE(driver->click("join-by-name"));
  ASSERT_TRUE(driver->focus("join-form-focus"));
  driver->press("escape");
  driver->press("enter");
  EXPECT_TRUE(state().join_form);
  EXPECT_FALSE(form().use_name);
  EXPECT_TRUE(events.empty());
  with_root([](ProductRoot& r, Cx&) { r.busy = false; });
  driver->draw();
  ASSERT_TRUE(driver->click("join-account"));
  EXPECT_EQ(events,
            (std::vector<std::string>{R"(class-entering {"quickClass":true,"guest":false})"}));
  settle();
  ASSERT_TRUE(state().classroom) << (state().join_form ? form().notice : state().status);
  EXPECT_FALSE(state().join_form);
}

// "join-login" keeps the code for after the sign-in, which opens the form again with it and
// enters with the account.
TEST_F(JoinFormTest, SigningInFirstGoesStraightIn) {
  const std::string code = *control::site::parse_join_code(teacher_quick_class());
  open();
  connect_signed_out();
  with_root([&](ProductRoot& r, Cx& cx) { r.refuse_if_in_class(code, cx); });
  settle();
  ASSERT_TRUE(driver->click("join-login"));
  EXPECT_FALSE(state().join_form);
  EXPECT_EQ(state().pending_quick_class, code);
  // The development sign-in on the connection the form was read on.
  dev_sign_in("student");
  ASSERT_TRUE(state().signed_in()) << state().status;
  EXPECT_FALSE(state().pending_quick_class);
  ASSERT_TRUE(state().classroom) << (state().join_form ? form().notice : state().status);
  EXPECT_EQ(events,
            (std::vector<std::string>{R"(class-entering {"quickClass":true,"guest":false})"}));
}

// With a class in its own window every way in only brings that window forward.
TEST_F(JoinFormTest, WhileAClassWindowIsOpenEveryEntryOnlyRaisesIt) {
  const std::string code = *control::site::parse_join_code(teacher_quick_class());
  open({"peluclass"});
  sign_in("teacher");
  with_root([](ProductRoot& r, Cx& cx) { r.start_quick_class(cx); });
  EXPECT_EQ(state().status, "正在打开快速上课…");
  settle();
  ASSERT_TRUE(state().class_window) << state().status;
  EXPECT_EQ(events, (std::vector<std::string>{R"(class-entering {"quickClass":true})"}));
  // The teacher's link is on the clipboard.
  const auto copied = gui::read_from_clipboard();
  ASSERT_TRUE(copied && copied->text);
  EXPECT_TRUE(control::site::parse_join_code(*copied->text)) << *copied->text;
  events.clear();
  const std::uint64_t tasks = state().task_generation;

  ASSERT_TRUE(driver->click("join-class"));
  EXPECT_FALSE(state().join_form);
  EXPECT_TRUE(state().status_is_error);
  EXPECT_EQ(state().status, quick::kInClassText);
  type(state().guest_name_input, "小明");
  with_root([&](ProductRoot& r, Cx& cx) {
    r.join_form = quick::JoinForm{.code = code};
    r.status.clear();
    r.join_by_name(cx);
    r.enter_quick_class(cx);
    r.start_quick_class(cx);
    r.accept_join_links({"peluclass://join/" + code}, cx);
  });
  EXPECT_TRUE(events.empty());
  EXPECT_EQ(state().task_generation, tasks);
  EXPECT_EQ(form().code, code);  // the open form stays as it was
  EXPECT_EQ(form().notice, "");
  EXPECT_EQ(state().status, quick::kInClassText);  // from the handed-over link alone
}

// Links handed to the window are opened in order; one that is not a class link opens the link
// step with its notice.
TEST_F(JoinFormTest, HandedOverLinksOpenTheForm) {
  const std::string code = *control::site::parse_join_code(teacher_quick_class());
  open();
  connect_signed_out();
  with_root([&](ProductRoot& r, Cx& cx) {
    r.accept_join_links({"peluclass://join/" + code, "peluclass://nothing"}, cx);
  });
  EXPECT_FALSE(form().code);
  EXPECT_EQ(form().notice, quick::kUnrecognisedLinkText);
  with_root([&](ProductRoot& r, Cx& cx) {
    r.accept_join_links({"peluclass://nothing", "peluclass://join/" + code}, cx);
  });
  EXPECT_EQ(form().code, code);
  EXPECT_EQ(form().notice, "");
  settle();
  EXPECT_TRUE(form().about);
  // A poll with nothing pending leaves the form as it is.
  driver->advance(std::chrono::milliseconds(300));
  settle();
  EXPECT_EQ(form().code, code);
}

}  // namespace
}  // namespace product::testing
