/*
 * Turns chains such as flex_col().gap(px(8)).bg(c) into plain assignments on a Style. A builder
 * call goes through s(), which asks the derived class for its Style by style_mut(), writes one or
 * more fields, and hands back the derived object so that its own methods stay available in the
 * chain. Styled itself stores nothing, so a type joins by deriving from Styled of itself and
 * providing style_mut(). StyleBuilder does this for a Style that lives elsewhere, which gives
 * state-style closures the same vocabulary as elements.
 */
#pragma once
// Chained style builders shared by every element type (CRTP). A later call wins. Each method
// exists for lvalues (returns Self&) and temporaries (returns Self&&).
#include <utility>

#include "desktop/gui/layout/style.hpp"

// Params comes with its own parentheses, so commas between parameters don't split the macro's
// arguments, and the variadic part lets a body contain commas too. Statements in a body are
// separated by semicolons, the last one being added here. A parameter must not be called s or
// self, or it would hide the function the body or the return relies on. The second overload needs
// std::move because self() yields an lvalue. It returns a reference to the temporary, which dies
// at the end of the full expression, so keep the result of such a chain by value.
#define GUI_BUILDER(name, params, ...) \
  Self& name params& {                 \
    __VA_ARGS__;                       \
    return self();                     \
  }                                    \
  Self&& name params&& {               \
    __VA_ARGS__;                       \
    return std::move(self());          \
  }

namespace gui::inline layout {

// Shorthands overwrite each side they cover: p(px(8)).pt(px(2)) leaves 2 on top and 8 elsewhere,
// while the reverse order leaves 8 all round. Fields a builder doesn't name keep their value, so
// flex() after flex_col() is still a column, and gap or items_center leaves display alone. The
// zero basis of flex_1 is a fraction, which Dim resolves only against a known reference size. The
// count given to grid_cols is narrowed to 16 bits and must fit 0 to 65535. A builder named px
// would hide the function rounded_full calls.
template <class Self>
class Styled {
 public:
  // display and flex
  GUI_BUILDER(flex, (), s().display = Display::Flex)
  GUI_BUILDER(flex_row, (), s().display = Display::Flex; s().direction = FlexDirection::Row)
  GUI_BUILDER(flex_col, (), s().display = Display::Flex; s().direction = FlexDirection::Column)
  GUI_BUILDER(flex_wrap, (), s().wrap = true)
  GUI_BUILDER(block, (), s().display = Display::Block)
  GUI_BUILDER(display_none, (), s().display = Display::None)
  // A simple grid of n equal columns.
  GUI_BUILDER(grid_cols, (int n), s().display = Display::Grid;
              s().grid_columns = static_cast<std::uint16_t>(n))
  GUI_BUILDER(flex_grow, (float f = 1), s().grow = f)
  GUI_BUILDER(flex_shrink, (float f = 1), s().shrink = f)
  GUI_BUILDER(flex_shrink_0, (), s().shrink = 0)
  GUI_BUILDER(flex_basis, (Length l), s().basis = l)
  // grow 1, shrink 1, basis 0
  GUI_BUILDER(flex_1, (), s().grow = 1; s().shrink = 1; s().basis = gui::relative(0))
  GUI_BUILDER(flex_none, (), s().grow = 0; s().shrink = 0)
  GUI_BUILDER(items_start, (), s().align_items = AlignItems::Start)
  GUI_BUILDER(items_center, (), s().align_items = AlignItems::Center)
  GUI_BUILDER(items_end, (), s().align_items = AlignItems::End)
  GUI_BUILDER(items_stretch, (), s().align_items = AlignItems::Stretch)
  GUI_BUILDER(items_baseline, (), s().align_items = AlignItems::Baseline)
  GUI_BUILDER(self_start, (), s().align_self = AlignItems::Start)
  GUI_BUILDER(self_center, (), s().align_self = AlignItems::Center)
  GUI_BUILDER(self_end, (), s().align_self = AlignItems::End)
  GUI_BUILDER(self_stretch, (), s().align_self = AlignItems::Stretch)
  GUI_BUILDER(self_baseline, (), s().align_self = AlignItems::Baseline)
  GUI_BUILDER(self_auto, (), s().align_self.reset())
  GUI_BUILDER(justify_start, (), s().justify = JustifyContent::Start)
  GUI_BUILDER(justify_center, (), s().justify = JustifyContent::Center)
  GUI_BUILDER(justify_end, (), s().justify = JustifyContent::End)
  GUI_BUILDER(justify_between, (), s().justify = JustifyContent::SpaceBetween)
  GUI_BUILDER(content_stretch, (), s().align_content = AlignContent::Stretch)
  GUI_BUILDER(content_start, (), s().align_content = AlignContent::Start)
  GUI_BUILDER(content_center, (), s().align_content = AlignContent::Center)
  GUI_BUILDER(content_end, (), s().align_content = AlignContent::End)
  GUI_BUILDER(content_between, (), s().align_content = AlignContent::SpaceBetween)
  GUI_BUILDER(gap, (Length l), s().gap_x = l; s().gap_y = l)
  GUI_BUILDER(gap_x, (Length l), s().gap_x = l)
  GUI_BUILDER(gap_y, (Length l), s().gap_y = l)

  // sizes
  GUI_BUILDER(w, (Length l), s().width = l)
  GUI_BUILDER(h, (Length l), s().height = l)
  GUI_BUILDER(size, (Length l), s().width = l; s().height = l)
  GUI_BUILDER(size_full, (), s().width = gui::relative(1); s().height = gui::relative(1))
  GUI_BUILDER(w_full, (), s().width = gui::relative(1))
  GUI_BUILDER(h_full, (), s().height = gui::relative(1))
  GUI_BUILDER(min_w, (Length l), s().min_width = l)
  GUI_BUILDER(min_h, (Length l), s().min_height = l)
  GUI_BUILDER(max_w, (Length l), s().max_width = l)
  GUI_BUILDER(max_h, (Length l), s().max_height = l)

  // spacing
  GUI_BUILDER(p, (Length l), s().padding = Edges<Length>::all(l))
  GUI_BUILDER(padding_x, (Length l), s().padding.left = l; s().padding.right = l)
  GUI_BUILDER(padding_y, (Length l), s().padding.top = l; s().padding.bottom = l)
  GUI_BUILDER(pt, (Length l), s().padding.top = l)
  GUI_BUILDER(pr, (Length l), s().padding.right = l)
  GUI_BUILDER(pb, (Length l), s().padding.bottom = l)
  GUI_BUILDER(pl, (Length l), s().padding.left = l)
  GUI_BUILDER(m, (Length l), s().margin = Edges<Length>::all(l))
  GUI_BUILDER(mx, (Length l), s().margin.left = l; s().margin.right = l)
  GUI_BUILDER(my, (Length l), s().margin.top = l; s().margin.bottom = l)
  GUI_BUILDER(mt, (Length l), s().margin.top = l)
  GUI_BUILDER(mr, (Length l), s().margin.right = l)
  GUI_BUILDER(mb, (Length l), s().margin.bottom = l)
  GUI_BUILDER(ml, (Length l), s().margin.left = l)

  // positioning: absolute children are placed in the parent's padding box
  GUI_BUILDER(absolute, (), s().position = Position::Absolute)
  GUI_BUILDER(position_relative, (), s().position = Position::Relative)
  GUI_BUILDER(top, (Length l), s().inset.top = l)
  GUI_BUILDER(right, (Length l), s().inset.right = l)
  GUI_BUILDER(bottom, (Length l), s().inset.bottom = l)
  GUI_BUILDER(left, (Length l), s().inset.left = l)
  GUI_BUILDER(inset, (Length l), s().inset = Edges<Length>::all(l))

  // overflow
  GUI_BUILDER(overflow_hidden, (), s().overflow_x = Overflow::Hidden;
              s().overflow_y = Overflow::Hidden)
  GUI_BUILDER(overflow_x_hidden, (), s().overflow_x = Overflow::Hidden)
  GUI_BUILDER(overflow_y_hidden, (), s().overflow_y = Overflow::Hidden)
  GUI_BUILDER(overflow_scroll, (), s().overflow_x = Overflow::Scroll;
              s().overflow_y = Overflow::Scroll)
  GUI_BUILDER(overflow_x_scroll, (), s().overflow_x = Overflow::Scroll)
  GUI_BUILDER(overflow_y_scroll, (), s().overflow_y = Overflow::Scroll)

  // paint
  GUI_BUILDER(bg, (Fill f), s().background = f)
  GUI_BUILDER(border, (float w), s().border_widths = Edges<float>::all(w))
  GUI_BUILDER(border_t, (float w), s().border_widths.top = w)
  GUI_BUILDER(border_r, (float w), s().border_widths.right = w)
  GUI_BUILDER(border_b, (float w), s().border_widths.bottom = w)
  GUI_BUILDER(border_l, (float w), s().border_widths.left = w)
  GUI_BUILDER(border_color, (Color c), s().border_color = c)
  GUI_BUILDER(border_dashed, (), s().border_style = BorderStyle::Dashed)
  GUI_BUILDER(rounded, (Length l), s().radii = Corners<Length>::all(l))
  GUI_BUILDER(rounded_full, (), s().radii = Corners<Length>::all(px(9999)))
  GUI_BUILDER(rounded_tl, (Length l), s().radii.top_left = l)
  GUI_BUILDER(rounded_tr, (Length l), s().radii.top_right = l)
  GUI_BUILDER(rounded_br, (Length l), s().radii.bottom_right = l)
  GUI_BUILDER(rounded_bl, (Length l), s().radii.bottom_left = l)
  GUI_BUILDER(shadow, (std::vector<BoxShadow> layers), s().shadows = std::move(layers))
  GUI_BUILDER(opacity, (float o), s().opacity = o)
  GUI_BUILDER(cursor, (Cursor c), s().cursor = c)
  GUI_BUILDER(cursor_pointer, (), s().cursor = Cursor::PointingHand)
  GUI_BUILDER(invisible, (), s().visible = false)

  // text, inherited by descendants
  GUI_BUILDER(text_size, (float size_px), s().text.size = size_px)
  GUI_BUILDER(text_color, (Color c), s().text.color = c)
  GUI_BUILDER(font_weight, (int weight), s().text.weight = weight)
  GUI_BUILDER(font_family, (std::string family), s().text.family = std::move(family))
  GUI_BUILDER(line_height, (Length l), s().text.line_height = l)
  GUI_BUILDER(text_left, (), s().text.align = TextAlign::Left)
  GUI_BUILDER(text_center, (), s().text.align = TextAlign::Center)
  GUI_BUILDER(text_right, (), s().text.align = TextAlign::Right)
  GUI_BUILDER(whitespace_nowrap, (), s().text.no_wrap = true)
  GUI_BUILDER(text_ellipsis, (), s().text.ellipsis = true)
  // One line cut with "…".
  GUI_BUILDER(truncate, (), s().text.no_wrap = true; s().text.ellipsis = true;
              s().overflow_x = Overflow::Hidden; s().overflow_y = Overflow::Hidden)
  GUI_BUILDER(underline, (), s().text.underline = true)
  GUI_BUILDER(italic, (), s().text.italic = true)

 protected:
  // The downcast is unchecked, so it is valid only if this object really is a Self, meaning the
  // class names itself as the template argument. Naming a sibling type there could compile and
  // still be undefined behaviour.
  Self& self() { return static_cast<Self&>(*this); }
  // Self must offer a style_mut() that this base can access and that returns a reference. It is
  // looked up only when a builder is used, by which time Self is complete. One builder may call it
  // several times, as flex_1 does three times, so repeated calls have to reach the same Style.
  Style& s() { return self().style_mut(); }
};

// The argument of state-style closures: .hover([](StyleBuilder& s) { s.bg(rgb(0xEAF2F9)); })
class StyleBuilder : public Styled<StyleBuilder> {
 public:
  // Nothing is copied or reset: builders edit the target in place, starting from the values it
  // already has. The target must outlive this object.
  explicit StyleBuilder(Style& target) : target_(&target) {}
  // Public because the Styled base calls it from outside this class.
  Style& style_mut() { return *target_; }

 private:
  // Not owned, and set from a reference by the constructor. Copying a builder copies this pointer,
  // so both copies edit the same Style.
  Style* target_;
};

}  // namespace gui::inline layout
