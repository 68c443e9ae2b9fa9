// The product check runner's small steps: the menus it opens and closes, and the guest-name
// file the quick class check keeps and gives back on every way out.
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>

#include "desktop/product/check/runner_room_steps.hpp"
#include "desktop/product/quick_check/guest_name_keep.hpp"
#include "product_fixture.hpp"

namespace product::testing {
namespace {

namespace fs = std::filesystem;
using check::menus_closed;

std::optional<std::string> read_bytes(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  return std::string(std::istreambuf_iterator<char>(in), {});
}

class RunnerSteps : public ProductFixture {};

TEST_F(RunnerSteps, AMenuCountsAsClosedOnlyWithTheFilterShutAndNoPickerOpen) {
  open();
  struct Case {
    bool filter;
    FormPicker picker;
    bool closed;
  };
  for (const Case c : {Case{false, FormPicker::None, true}, Case{true, FormPicker::None, false},
                       Case{false, FormPicker::Date, false}, Case{false, FormPicker::Time, false},
                       Case{true, FormPicker::Time, false}}) {
    SCOPED_TRACE(::testing::Message() << c.filter << " " << static_cast<int>(c.picker));
    const ProductRoute page{ProductRoute::Page::Course, "course-1"};
    ASSERT_TRUE(check::show_menu_state(app, window, root, page, c.filter, c.picker));
    EXPECT_EQ(state().route, page);
    EXPECT_EQ(menus_closed(state(), app), c.closed);
    // Closing redraws the window whatever was open, and leaves the page as it is.
    const std::uint64_t drawn = state().render_count;
    ASSERT_TRUE(check::close_menus(app, window, root));
    ASSERT_TRUE(app.run_until_idle());
    driver->draw();
    EXPECT_TRUE(menus_closed(state(), app));
    EXPECT_GT(state().render_count, drawn);
    EXPECT_EQ(state().route, page);
  }
  app.close_window(window);
  ASSERT_TRUE(app.run_until_idle());
  const auto gone = check::close_menus(app, window, root);
  ASSERT_FALSE(gone);
  EXPECT_EQ(gone.error(), "window not found");
}

TEST(GuestNameKeep, TheFileAsFoundComesBackByteForByteOrStaysAbsent) {
  const fs::path folder = fs::path(::testing::TempDir()) / "guest-name-keep";
  fs::remove_all(folder);
  fs::create_directories(folder);
  const fs::path file = folder / "guest-name";
  struct Case {
    const char* name;
    std::optional<std::string> before;
  };
  const std::string odd("\xff\xfe \x00小红\n", 9);  // not UTF-8, a NUL inside, a line feed
  for (const Case& c : {Case{"absent", std::nullopt}, Case{"a name", std::string("小红")},
                        Case{"odd bytes", odd}, Case{"empty", std::string()}}) {
    SCOPED_TRACE(c.name);
    fs::remove(file);
    if (c.before) std::ofstream(file, std::ios::binary) << *c.before;
    const quick_check::GuestNameKeep kept(file);
    // The guest's join saves its own name over it.
    std::ofstream(file, std::ios::binary | std::ios::trunc) << "小明";
    ASSERT_TRUE(kept.restore());
    EXPECT_EQ(read_bytes(file), c.before);
    // Given back twice (once in the check, once on its way out) is the same.
    ASSERT_TRUE(kept.restore());
    EXPECT_EQ(read_bytes(file), c.before);
  }
  // Without a data folder there is no file to keep.
  EXPECT_TRUE(quick_check::GuestNameKeep(std::nullopt).restore());
}

TEST(GuestNameKeep, AFileThatCannotBePutBackSaysSo) {
  const fs::path folder = fs::path(::testing::TempDir()) / "guest-name-blocked";
  fs::remove_all(folder);
  fs::create_directories(folder / "data");
  const fs::path file = folder / "data" / "guest-name";
  std::ofstream(file, std::ios::binary) << "小红";
  const quick_check::GuestNameKeep kept(file);
  // Its folder replaced by a plain file: nothing, not even root, can write the name back.
  fs::remove_all(folder / "data");
  std::ofstream(folder / "data") << "not a folder";
  const auto restored = kept.restore();
  ASSERT_FALSE(restored);
  EXPECT_TRUE(restored.error().starts_with("the guest-name file is not put back: "))
      << restored.error();
}

}  // namespace
}  // namespace product::testing
