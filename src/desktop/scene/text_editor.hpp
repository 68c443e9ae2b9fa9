#pragma once
// The one open text editor of a board: a private copy of the text being written, the input the
// user types into, and the state of the press on its bands or toolbar. Edits reach the board
// model only when the editor finishes.
#include <array>
#include <cstdint>
#include <optional>
#include <string_view>

#include "core/scene/object.hpp"
#include "desktop/gui/gui.hpp"
#include "desktop/workspace/input/text_input.hpp"

namespace scene {

namespace text_edit {

inline constexpr float kNewWidth = 360;
inline constexpr float kNewHeight = 70;
inline constexpr float kNewSize = 24;
inline constexpr std::uint32_t kNewColor = 0xD36D61;
inline constexpr float kLineFactor = 1.4f;
inline constexpr float kDragThreshold = 4;
inline constexpr float kMinSize = 12;
inline constexpr float kMaxSize = 96;
inline constexpr float kMinWidth = 120;
inline constexpr float kMaxWidth = 1200;
inline constexpr const char* kPlaceholder = "输入文字…";
inline constexpr const char* kLabel = "文字";

// Toolbar actions.
enum Action : std::uint8_t {
  kSmaller = 0,
  kLarger = 1,
  kBold = 2,
  kNarrower = 3,
  kWider = 4,
  kDone = 5,
  kFontMenu = 6,
  kFirstColor = 16,
  kFirstFont = 32,
};

inline constexpr std::array<std::uint32_t, 6> kPalette = {0xD36D61, 0x78A9CF, 0x9EC694,
                                                          0xE5CB72, 0xE5E7E1, 0x243449};
inline constexpr std::array<TextFont, 4> kFonts = {TextFont::Sans, TextFont::Kai, TextFont::Song,
                                                   TextFont::Round};
inline constexpr std::array<std::string_view, 4> kFontLabels = {"默认", "楷体", "宋体", "圆体"};

// Refusals and the withdrawal notice.
inline constexpr const char* kNotGranted = "现在不能添加文字，需要老师允许";
inline constexpr const char* kWriteBlocked = "现在不能在白板上写字，需要老师允许（或等连接恢复）";
inline constexpr const char* kPlainPageInk = "普通网页的内容和滚动各自独立，暂不能附着共享笔迹";
inline constexpr const char* kLocked = "此文字暂不可编辑";
inline constexpr const char* kPlainPageText = "普通网页的内容和滚动各自独立，暂不能在上面加文字";
inline constexpr const char* kWithdrawn = "文字编辑权限已收回，未提交的修改已取消";

// Applies one toolbar action to a text's content and width; the font menu and the board's last
// typeface are the caller's. False for codes that change nothing here.
bool apply_to_text(std::uint8_t action, TextContent& text, float& width);

}  // namespace text_edit

struct TextEditor {
  SceneObject object;
  std::optional<SceneObject> committed;
  gui::Entity<workspace::input::TextInput> input;
  gui::FocusSubscription focus_subscription;
  Vec2 press_offset;
  Vec2 start_position;
  Vec2 local_scale{1, 1};
  bool clickable = false;
  std::uint8_t action = 0;
  std::uint8_t drag = 2;  // 0 pressed, 1 dragging, 2 no press
  bool font_menu = false;
};

}  // namespace scene
