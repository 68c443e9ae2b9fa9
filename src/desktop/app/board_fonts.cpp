/*
 * Loads the bundled font files into the text system, then proves by shaping real text that they
 * are the ones in use. Registration has to come first, because the probe asks the text system what
 * each board font resolves to. A bundled family that resolves elsewhere or borrows Chinese glyphs
 * is an error; trouble with the system family, or pinyin drawn by another font, is only recorded.
 * The set of families registered here is shared by every call in the process.
 */
#include "desktop/app/board_fonts.hpp"

#include <algorithm>
#include <fstream>
#include <map>
#include <mutex>
#include <optional>
#include <vector>

#include "desktop/gui/text/shaped_line.hpp"
#include "desktop/workspace/input/board_font.hpp"

namespace app {
namespace {

constexpr char kRegisterFailed[] = "bundled board fonts";
constexpr float kProbeSize = 18;

struct ProbeKey {
  const char* key;
  scene::TextFont font;
  const char* family;
  // True makes a fallback of this family an error; false has it recorded and the probe go on.
  bool program_font;
};

constexpr std::array<ProbeKey, 4> kProbeKeys{{
    {"sans", scene::TextFont::Sans, "Microsoft YaHei", false},
    {"kai", scene::TextFont::Kai, "LXGW WenKai GB Lite", true},
    {"song", scene::TextFont::Song, "Noto Serif SC", true},
    {"round", scene::TextFont::Round, "ZCOOL KuaiLe", true},
}};

// In one read of its size: the fonts are megabytes, read at every start.
std::optional<std::string> read_file(const std::filesystem::path& path) {
  // Opened at its end so that tellg gives the size; seekg then goes back to the start.
  std::ifstream in(path, std::ios::binary | std::ios::ate);
  if (!in) return std::nullopt;
  const std::streamoff size = in.tellg();
  if (size < 0) return std::nullopt;
  std::string bytes(static_cast<std::size_t>(size), '\0');
  in.seekg(0);
  // A short read fails too, so a file that shrank meanwhile is refused instead of ending in zero
  // bytes.
  if (!in.read(bytes.data(), size)) return std::nullopt;
  return bytes;
}

bool listed(const gui::TextSystem& text_system, const std::string& family) {
  const auto families = text_system.families();
  return std::find(families.begin(), families.end(), family) != families.end();
}

// {"a", "b"} gives "a, b", in the set's sorted order; an empty set gives an empty text.
std::string joined(const std::set<std::string>& names) {
  std::string out;
  for (const auto& name : names) out += (out.empty() ? "" : ", ") + name;
  return out;
}

std::filesystem::path executable_folder() {
  std::error_code ec;
  const auto exe = std::filesystem::read_symlink("/proc/self/exe", ec);
  return ec ? std::filesystem::path() : exe.parent_path();
}

}  // namespace

std::filesystem::path board_font_folder() {
  const auto beside = executable_folder() / "assets" / "fonts";
  // With an error code, a folder that is absent or unreadable counts as false instead of throwing.
  std::error_code ec;
  if (std::filesystem::is_directory(beside, ec)) return beside;
  return PELU_BOARD_FONT_BUILD_DIR;
}

std::expected<void, std::string> register_board_fonts(gui::TextSystem& text_system,
                                                      const std::filesystem::path& folder) {
  static std::mutex mutex;
  static std::set<std::string> ours;  // families this process registered; guarded by mutex
  // Held over the whole loop, so two callers cannot both find a family absent and register it
  // twice.
  std::lock_guard lock(mutex);
  for (const BoardFontFile& font : kBoardFontFiles) {
    const std::string family = font.family;
    // Both tests are needed: `ours` tells our registration from an installed font of the same
    // name, and `listed` notices one that has gone since.
    if (ours.contains(family) && listed(text_system, family)) continue;
    text_system.unregister_font(family);  // a registration no longer listed is replaced
    const auto bytes = read_file(folder / font.file);
    if (!bytes) return std::unexpected(kRegisterFailed);
    const auto added = text_system.register_font(*bytes);
    if (!added || std::find(added->begin(), added->end(), family) == added->end()) {
      // Whatever this file added is taken out again. Families from earlier files stay in `ours`,
      // so a later call skips them while they are still listed.
      if (added)
        for (const auto& name : *added) text_system.unregister_font(name);
      return std::unexpected(kRegisterFailed);
    }
    ours.insert(family);
  }
  return {};
}

std::set<std::string> fonts_used_for_text(scene::TextFont font, gui::TextSystem&,
                                          std::string_view text) {
  // Shaped afresh, not from the cache: the probe asks what the fonts registered now give.
  const gui::ShapedLine line(text, workspace::input::board_font(font, false, kProbeSize), {});
  std::set<std::string> used;
  // One character the font lacks brings in a second family, so a set of exactly one name means
  // that the font drew the whole text.
  for (const auto& run : line.runs())
    if (!run.glyphs.empty()) used.insert(run.family);
  return used;
}

std::expected<std::string, std::string> probe_board_fonts(gui::TextSystem& text_system,
                                                          const RecordEvent& record) {
  if (text_system.families().size() < 11) return std::unexpected("native font backend missing");
  const gui::ShapedLine hello("Hello 中文", {"Segoe UI", kProbeSize, 400, false}, {});
  // Distinct ids are counted because a font that draws one box for every missing character would
  // give a single id; the text has 7 different characters, the space included.
  std::set<std::uint32_t> glyphs;
  for (const auto& run : hello.runs())
    for (const auto& glyph : run.glyphs) glyphs.insert(glyph.id);
  if (glyphs.size() < 4) return std::unexpected("no real glyphs shaped");

  std::string pinyin;
  for (const ProbeKey& key : kProbeKeys) {
    const std::string expected = key.family;
    const std::string resolved =
        text_system.resolve_family(workspace::input::board_font(key.font, false, kProbeSize));
    if (resolved != expected) {
      if (key.program_font)
        return std::unexpected("bundled " + expected + " fell back to " + resolved);
      auto data = base::json::Json::object();
      data["family"] = expected;
      data["resolved"] = resolved.empty() ? base::json::Json(nullptr) : base::json::Json(resolved);
      record("board-font-fallback", std::move(data));
      // The pinyin test is skipped, so this key is absent from the pinyin part of the result line,
      // although `keys` still names it.
      continue;
    }
    const std::set<std::string> only{resolved};
    if (key.program_font) {
      const auto used = fonts_used_for_text(key.font, text_system, "永中文课");
      if (used != only)
        return std::unexpected("bundled " + expected + " lacks Chinese glyphs: " + joined(used));
    }
    // Tone marks such as "ǐ" may come from another font without stopping start-up; the key is then
    // reported as "system".
    const bool own = fonts_used_for_text(key.font, text_system, "nǐ hǎo") == only;
    if (!own) {
      auto data = base::json::Json::object();
      data["family"] = expected;
      data["glyphs"] = "nǐ hǎo";
      record("board-font-fallback", std::move(data));
    }
    // Builds text such as "sans=own kai=system".
    pinyin += (pinyin.empty() ? "" : " ") + std::string(key.key) + "=" + (own ? "own" : "system");
  }
  std::string keys;
  for (const ProbeKey& key : kProbeKeys) keys += (keys.empty() ? "" : "/") + std::string(key.key);
  return "TEXT_SHAPE_OK: native Latin and Chinese glyphs available, board fonts " + keys +
         " (pinyin " + pinyin + ")\n";
}

}  // namespace app
