// The board fonts the build makes, registered and probed in the offscreen text system: each
// board family shapes Chinese with its own file, and the probe's answer with every font present,
// with a program font missing and with one that lacks Chinese glyphs.
#include <gtest/gtest.h>

#include <fstream>

#include "core/control/temp_folder.hpp"
#include "desktop/app/board_fonts.hpp"
#include "desktop/gui/app/app.hpp"

namespace app {
namespace {

using base::json::Json;

struct Events {
  std::vector<std::pair<std::string, Json>> seen;
  RecordEvent record() {
    return [this](std::string_view event, Json data) { seen.emplace_back(event, std::move(data)); };
  }
};

struct BoardFonts : ::testing::Test {
  gui::App app{{.manual_clock = true}};
  gui::TextSystem& ts = app.text_system();
  void SetUp() override { ASSERT_TRUE(register_board_fonts(ts, board_font_folder())); }
  // Later tests find the three fonts registered again.
  void TearDown() override { ASSERT_TRUE(register_board_fonts(ts, board_font_folder())); }
};

TEST_F(BoardFonts, EachBoardFamilyShapesChineseWithItsOwnFile) {
  struct Case {
    scene::TextFont font;
    const char* family;
  };
  for (const Case& c : {Case{scene::TextFont::Kai, "LXGW WenKai GB Lite"},
                        Case{scene::TextFont::Song, "Noto Serif SC"},
                        Case{scene::TextFont::Round, "ZCOOL KuaiLe"}}) {
    EXPECT_EQ(fonts_used_for_text(c.font, ts, "永中文课 板书"), std::set<std::string>{c.family})
        << c.family;
  }
  // Registering again keeps the fonts already there.
  const auto before = ts.families().size();
  ASSERT_TRUE(register_board_fonts(ts, board_font_folder()));
  EXPECT_EQ(ts.families().size(), before);
}

TEST_F(BoardFonts, ProbeWithEveryFontInPlace) {
  Events events;
  const auto line = probe_board_fonts(ts, events.record());
  ASSERT_TRUE(line) << line.error();
  // This system has no "Microsoft YaHei"; ZCOOL KuaiLe has no tone marks.
  EXPECT_EQ(*line,
            "TEXT_SHAPE_OK: native Latin and Chinese glyphs available, board fonts "
            "sans/kai/song/round (pinyin kai=own song=own round=system)\n");
  ASSERT_EQ(events.seen.size(), 2u);
  EXPECT_EQ(events.seen[0].first, "board-font-fallback");
  // The board's sans font here is Noto Sans CJK SC, standing in for it.
  EXPECT_EQ(events.seen[0].second.dump(),
            R"({"family":"Microsoft YaHei","resolved":"Noto Sans CJK SC"})");
  EXPECT_EQ(events.seen[1].second.dump(), R"({"family":"ZCOOL KuaiLe","glyphs":"nǐ hǎo"})");
}

TEST_F(BoardFonts, ProbeStopsWhenAProgramFontIsMissing) {
  ASSERT_TRUE(ts.unregister_font("ZCOOL KuaiLe"));
  EXPECT_FALSE(ts.unregister_font("ZCOOL KuaiLe"));
  Events events;
  const auto line = probe_board_fonts(ts, events.record());
  ASSERT_FALSE(line);
  EXPECT_EQ(line.error(), "bundled ZCOOL KuaiLe fell back to " +
                              ts.resolve_family({"ZCOOL KuaiLe", 18, 400, false}));
  EXPECT_NE(line.error(), "bundled ZCOOL KuaiLe fell back to ZCOOL KuaiLe");
}

TEST_F(BoardFonts, ProbeStopsWhenAProgramFontLacksChineseGlyphs) {
  // A "ZCOOL KuaiLe" with Latin letters only: the name resolves, the Chinese falls back.
  ASSERT_TRUE(ts.unregister_font("ZCOOL KuaiLe"));
  const auto pieces = std::filesystem::path(PELU_SOURCE_DIR) /
                      "build/node-cache/board-fonts/node_modules/@fontsource/zcool-kuaile/files";
  std::ifstream in(pieces / "zcool-kuaile-latin-400-normal.woff", std::ios::binary);
  ASSERT_TRUE(in);
  const std::string latin((std::istreambuf_iterator<char>(in)), {});
  ASSERT_TRUE(ts.register_font(latin));
  const auto line = probe_board_fonts(ts, Events().record());
  ts.unregister_font("ZCOOL KuaiLe");
  ASSERT_FALSE(line);
  const std::string prefix = "bundled ZCOOL KuaiLe lacks Chinese glyphs: ";
  ASSERT_TRUE(line.error().starts_with(prefix)) << line.error();
  // The fonts named are the fallbacks that drew the Chinese, not the Latin-only file.
  EXPECT_NE(line.error().size(), prefix.size());
  EXPECT_EQ(line.error().find("ZCOOL KuaiLe", prefix.size()), std::string::npos) << line.error();
}

TEST(BoardFontFiles, AMissingOrForeignFileIsRefused) {
  gui::App app{{.manual_clock = true}};
  TempFolder folder;
  EXPECT_EQ(register_board_fonts(app.text_system(), folder.path()).error(), "bundled board fonts");
  // Files under the right names that carry another family.
  for (const BoardFontFile& font : kBoardFontFiles)
    std::filesystem::copy_file("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf",
                               folder.path() / font.file);
  EXPECT_EQ(register_board_fonts(app.text_system(), folder.path()).error(), "bundled board fonts");
}

}  // namespace
}  // namespace app
