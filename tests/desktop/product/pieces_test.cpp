// The device id file, the shared small widgets and the code answer check.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "core/base/uuid.hpp"
#include "desktop/gui/testing/test_driver.hpp"
#include "desktop/product/device_id.hpp"
#include "desktop/product/widgets.hpp"
#include "desktop/product/works.hpp"
#include "product_fixture.hpp"

namespace product {
namespace {

// Binary mode keeps line ends as they are, which the byte-for-byte comparisons below rely on. A
// file that cannot be opened reads as an empty string.
std::string read(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// Replaces the file's content. The temporary stream closes at the end of the statement, so the
// text is written out before the code under test opens the file. The parent folder must already
// exist.
void write(const std::filesystem::path& path, const std::string& text) {
  std::ofstream(path, std::ios::binary) << text;
}

TEST(DeviceId, KeepsAnyUuidFormAndReplacesEverythingElse) {
  testing::OwnHome home;
  const auto folder = home.folder / "Wexa Classroom";
  const auto file = folder / "device-id";
  std::filesystem::create_directories(folder);
  const std::string canonical = "3f2a9c1e-7b4d-4e8f-9a6b-1c2d3e4f5a6b";
  struct Case {
    const char* name;
    std::string content;
    bool kept;
  };
  const Case cases[] = {
      {"upper case, spaces, line end", "  3F2A9C1E-7B4D-4E8F-9A6B-1C2D3E4F5A6B \n", true},
      {"braces", "{3f2a9c1e-7b4d-4e8f-9a6b-1c2d3e4f5a6b}", true},
      {"bare digits", "3f2a9c1e7b4d4e8f9a6b1c2d3e4f5a6b", true},
      {"not a uuid", "device-of-mine", false},
      {"hyphen out of place", "3f2a9c1e7-b4d-4e8f-9a6b-1c2d3e4f5a6b", false},
      {"empty", "", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Each row overwrites what the previous one left, including an id the function wrote itself.
    write(file, c.content);
    const std::string id = read_or_create_device_id(folder);
    if (c.kept) {
      // The returned id is normalised to lower case with hyphens, while the file keeps the form it
      // had.
      EXPECT_EQ(id, canonical);
      EXPECT_EQ(read(file), c.content);  // not rewritten
    } else {
      EXPECT_TRUE(base::Uuid::parse_canonical(id));
      // Matters for the misplaced hyphen row, which holds the same digits as the canonical id:
      // they must not be repaired into it.
      EXPECT_NE(id, canonical);
      EXPECT_EQ(read(file), id);  // 36 characters, no line end
    }
  }
  // No file, and a folder not made yet: made with its parents.
  const auto fresh = home.folder / "a" / "b";
  const std::string made = read_or_create_device_id(fresh);
  EXPECT_EQ(read(fresh / "device-id"), made);
  // The second call has to find the file the first one wrote; otherwise it would return another
  // new id.
  EXPECT_EQ(read_or_create_device_id(fresh), made);
  // No data folder, or one that cannot be written: a new id every run, no failure.
  EXPECT_NE(read_or_create_device_id(std::nullopt), read_or_create_device_id(std::nullopt));
  // A regular file stands where the folder should be, so nothing can be created beneath it, and no
  // permissions need changing.
  write(home.folder / "plain-file", "x");
  EXPECT_TRUE(base::Uuid::parse_canonical(read_or_create_device_id(home.folder / "plain-file")));
  // The data folder rule follows the local application-data folder.
  EXPECT_EQ(data_folder(), home.folder / ".local/share" / "Wexa Classroom");
  ::setenv("LOCALAPPDATA", (home.folder / "win").c_str(), 1);
  // LOCALAPPDATA takes precedence over the .local/share folder while it is set. It is removed
  // afterwards because the environment is shared by the whole test process.
  EXPECT_EQ(data_folder(), home.folder / "win" / "Wexa Classroom");
  ::unsetenv("LOCALAPPDATA");
}

TEST(ChallengeCheck, AcceptsOnlyA43ByteChallengeWithAnExpiryAndAnHourAtMost) {
  struct Case {
    std::size_t bytes;
    std::uint64_t expires_in, retry_after;
    bool usable;
  };
  // Rows move away from the usable 43, 600, 60. Lengths 42 and 44 fail on either side of 43; an
  // expiry of 0 fails while 1 passes; a retry wait of 3600 s passes and 3601 fails, and 0 is
  // allowed.
  const Case cases[] = {{43, 600, 60, true}, {42, 600, 60, false},  {44, 600, 60, false},
                        {43, 0, 60, false},  {43, 600, 3600, true}, {43, 600, 3601, false},
                        {43, 1, 0, true}};
  for (const Case& c : cases) {
    control::auth::email_auth::Challenge challenge;
    challenge.challenge = std::string(c.bytes, 'a');
    challenge.expires_in = c.expires_in;
    challenge.retry_after = c.retry_after;
    EXPECT_EQ(challenge_usable(challenge), c.usable)
        << c.bytes << " " << c.expires_in << " " << c.retry_after;
  }
}

// A small root view that holds what the test observes: the click count, and the busy flag that
// disables the button.
struct Panel {
  bool busy = false;
  int clicks = 0;
  gui::Entity<workspace::input::TextInput> input;
  gui::AnyElement render(gui::Window&, gui::Context<Panel>& cx) {
    return gui::into_element(
        workspace::ui::column()
            .w(gui::px(600))
            .child(labeled_field("课程名称", input).id("field"))
            .child(home::action_button(
                       busy, cx, "最近添加的素材", "打开素材库",
                       [](Panel& p, gui::Window&, gui::Context<Panel>&) { ++p.clicks; })
                       .id("header")));
  }
};

TEST(Widgets, LabelledFieldAndHomeActionButton) {
  gui::App app({.manual_clock = true});
  gui::Entity<Panel> panel;
  // The entity is also kept outside the window, so the test can read the clicks and set the busy
  // flag later.
  auto window = app.open_window<Panel>({}, [&](gui::Window&, gui::App& a) {
    panel = a.new_entity<Panel>([](gui::Context<Panel>& cx) {
      Panel p;
      p.input = cx.new_entity<workspace::input::TextInput>([](workspace::input::TextInput::Cx& c) {
        return workspace::input::TextInput::make(c, "", "课程名称");
      });
      return p;
    });
    return panel;
  });
  gui::TestDriver driver(app, window);
  driver.draw();
  const std::string dump = driver.dump();
  EXPECT_NE(dump.find("课程名称"), std::string::npos);
  const auto field = driver.bounds("field");
  ASSERT_TRUE(field);
  // The caption is 12 px text, the input 0.5 rem below it.
  EXPECT_GT(field->size.height, 12 + 8);
  ASSERT_TRUE(driver.bounds("home-打开素材库"));
  EXPECT_TRUE(driver.click("home-打开素材库"));
  EXPECT_EQ(app.read(panel).clicks, 1);
  // Dimmed while disabled: the label's darkest pixel is lighter.
  auto darkest = [&] {
    const gui::Bounds b = *driver.bounds("home-打开素材库");
    // Starts at the sum for pure white, 765, so any darker pixel replaces it.
    int least = 3 * 255;
    for (float y = b.top(); y < b.top() + b.size.height; y += 1)
      for (float x = b.left(); x < b.left() + b.size.width; x += 1) {
        const gui::Color c = driver.pixel({x, y});
        least = std::min(least, c.r + c.g + c.b);
      }
    return least;
  };
  // Has to be measured before busy is set, since it is the reference for the dimmed button.
  const int enabled = darkest();
  app.update(panel, [](Panel& p, gui::Context<Panel>& cx) {
    p.busy = true;
    // Tells the framework that the panel changed, so that the next draw shows the disabled state.
    cx.notify();
  });
  driver.draw();
  // The margin of 60 is over the sum of three channels, about 20 for each, so a slight rendering
  // difference does not pass as dimming.
  EXPECT_GT(darkest(), enabled + 60);
}

TEST(Widgets, PermissionToggleHintSaysWhatTheClickWillDo) {
  struct Case {
    bool allowed;
    const char* label;
    const char* hint;
  };
  // A label that already starts with 允许 does not get it twice: 允许发言 gives 禁止发言 when allowed and
  // stays 允许发言 when not. A bare label such as 画笔 gets the prefix added.
  const Case cases[] = {{true, "允许发言", "禁止发言"},
                        {false, "允许发言", "允许发言"},
                        {true, "画笔", "禁止画笔"},
                        {false, "画笔", "允许画笔"}};
  for (const Case& c : cases)
    EXPECT_EQ(workspace::ui::permission_toggle_hint(c.allowed, c.label).text().view(), c.hint);
}

}  // namespace
}  // namespace product
