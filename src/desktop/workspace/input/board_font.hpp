#pragma once
// The font a board text is shaped and drawn with. "Microsoft YaHei" does not exist here: Sans
// uses Noto Sans CJK SC; the other three are the board fonts the app registers at start.
#include "core/scene/text_font.hpp"
#include "desktop/gui/text/text_system.hpp"

namespace workspace::input {

inline gui::FontSpec board_font(scene::TextFont font, bool bold, float size) {
  switch (font.value) {
    case scene::TextFont::Kai:
      return {"LXGW WenKai GB Lite", size, 400, false};
    case scene::TextFont::Song:
      return {"Noto Serif SC", size, 400, false};
    case scene::TextFont::Round:
      return {"ZCOOL KuaiLe", size, 400, false};
    case scene::TextFont::Sans:
      break;
  }
  return {"Noto Sans CJK SC", size, bold ? 700 : 400, false};
}

}  // namespace workspace::input
