/*
 * Builds and paints only the rows of a list that meet its viewport. Rows have one fixed height, or
 * heights that are measured as they appear and kept in a shared store, with estimates for the
 * rest. Prepaint settles the scroll offset, asks the callback for the visible range and lays out
 * each row on its own; paint reuses those rows and offsets. The scroll state lives behind a
 * handle, so wheel events change it for the next frame.
 */
#include "desktop/gui/elements/lists.hpp"

#include <algorithm>
#include <cmath>

namespace gui::inline elements {

// ---------------------------------------------------------------- heights

void ListHeights::splice(std::size_t at, std::size_t removed, std::size_t inserted) {
  // Both numbers are cut to what exists, so removing 5 rows at index 8 of 10 removes 2. Inserted
  // rows start unmeasured.
  at = std::min(at, heights_.size());
  removed = std::min(removed, heights_.size() - at);
  // Removed measurements must leave the sum and count too, or the average used for unmeasured rows
  // would drift.
  for (std::size_t i = at; i < at + removed; ++i)
    if (heights_[i]) {
      measured_sum_ -= *heights_[i];
      --measured_count_;
    }
  const auto first = heights_.begin() + static_cast<std::ptrdiff_t>(at);
  heights_.erase(first, first + static_cast<std::ptrdiff_t>(removed));
  heights_.insert(heights_.begin() + static_cast<std::ptrdiff_t>(at), inserted, std::nullopt);
}

void ListHeights::set(std::size_t i, float h) {
  if (i >= heights_.size()) return;
  // Measuring a row again replaces its old share of the average.
  if (heights_[i]) {
    measured_sum_ -= *heights_[i];
    --measured_count_;
  }
  heights_[i] = h;
  measured_sum_ += h;
  ++measured_count_;
}

// Unmeasured rows take the average of the measured ones: after 20 and 30 the rest count as 25. The
// initial estimate serves until the first measurement.
float ListHeights::height(std::size_t i) const {
  if (i < heights_.size() && heights_[i]) return *heights_[i];
  return measured_count_ ? static_cast<float>(measured_sum_ / measured_count_) : estimate_;
}

// ---------------------------------------------------------------- element

ListElement::ListElement(ElementId id, std::size_t count, float row_height,
                         std::shared_ptr<ListHeights> heights, ListRows rows)
    : id_(std::move(id)),
      count_(count),
      row_height_(row_height),
      heights_(std::move(heights)),
      rows_(std::move(rows)) {
  style_.display = Display::Flex;
}

float ListElement::row_height(std::size_t i) const {
  return heights_ ? heights_->height(i) : row_height_;
}

// With variable heights this reads prefix_, so prepaint must have filled it first.
float ListElement::row_top(std::size_t i) const {
  return heights_ ? prefix_[std::min(i, count_)] : static_cast<float>(i) * row_height_;
}

float ListElement::total_height() const {
  return row_top(count_);
}

// The result is a valid index for any y as long as the list isn't empty.
std::size_t ListElement::row_at(float y) const {
  if (count_ == 0) return 0;
  if (!heights_) {
    if (row_height_ <= 0) return 0;
    return std::min(count_ - 1, static_cast<std::size_t>(std::max(0.f, y) / row_height_));
  }
  // Finds the last row starting at or above y. With tops 0, 20, 50 and an end of 60, y = 20 gives
  // row 1 and y = 55 gives row 2; y = 60 would give 3 and is cut to 2.
  const auto it = std::upper_bound(prefix_.begin(), prefix_.end(), y);
  const auto i = static_cast<std::size_t>(std::max<std::ptrdiff_t>(0, it - prefix_.begin() - 1));
  return std::min(i, count_ - 1);
}

LayoutId ListElement::request_layout(Window& window, App&) {
  // A leaf of the outer layout: its rows are laid out on their own once its box is known.
  layout_ = window.request_layout(style_, {});
  return layout_;
}

void ListElement::prepaint(Window& window, App& app) {
  bounds_ = window.layout_bounds(layout_);
  built_.clear();
  deltas_.clear();
  window.with_element_id(id_, [&] {
    window.note_element_id(id_.to_string(), window.global_id(), bounds_, std::nullopt);
    if (window.recording()) window.record_element(window.element_record("list", bounds_));
    active_ = scroll_ ? *scroll_ : window.element_state<ListScrollHandle>(window.global_id());
    ListScroll& st = active_.state();
    hitbox_ = window.insert_hitbox(bounds_);
    if (heights_) {
      // Measurements no longer match the rows if the count differs. Splicing the store along with
      // the data avoids this reset.
      if (heights_->size() != count_) heights_->reset(count_);
      // The extra last entry holds the total height.
      prefix_.resize(count_ + 1);
      float y = 0;
      for (std::size_t i = 0; i < count_; ++i) {
        prefix_[i] = y;
        y += heights_->height(i);
      }
      prefix_[count_] = y;
    }
    const float viewport = bounds_.size.height;
    // Scrolls just far enough to show the requested row: in a viewport of 100 at offset 0, a row
    // from 120 to 140 moves the offset to 40. A row already in full view changes nothing.
    if (st.pending_index && count_ > 0) {
      const std::size_t i = std::min(*st.pending_index, count_ - 1);
      const float top = row_top(i), bottom = top + row_height(i);
      if (top < st.offset)
        st.offset = top;
      else if (bottom > st.offset + viewport)
        st.offset = bottom - viewport;
    }
    // A request is served once; otherwise it would undo later scrolling.
    st.pending_index.reset();
    st.offset = std::clamp(st.offset, 0.f, std::max(0.f, total_height() - viewport));
    st.viewport = viewport;

    first_ = row_at(st.offset);
    // The range excludes last: with 20 pixel rows, an offset of 30 and a viewport of 50, rows 1 to
    // 3 are built.
    std::size_t last = first_;
    while (last < count_ && row_top(last) < st.offset + viewport) ++last;
    // A viewport without height still builds one row.
    if (count_ > 0 && last == first_) last = std::min(count_, first_ + 1);
    if (count_ > 0) built_ = rows_(first_, last, window, app);

    LayoutEngine& engine = window.layout_engine();
    const float width = bounds_.size.width;
    const Point here = window.element_offset();
    float top = row_top(first_);
    auto place = [&](std::size_t k) {
      const LayoutId id = built_[k]->request_layout(window, app);
      float h = row_height_;
      if (heights_) {
        engine.compute_at_width(id, width, {0, 0}, true);
        h = engine.bounds(id).size.height;
        // Affects row tops from the next prepaint on, as prefix_ is already filled for this one.
        heights_->set(first_ + k, h);
      } else {
        engine.compute(id, {width, row_height_}, {0, 0}, true, true);
      }
      // The offset already in force is subtracted because the delta is applied on top of it.
      // Rounding puts rows on whole pixels.
      const Point delta{bounds_.left() - here.x,
                        std::round(bounds_.top() + top - st.offset) - here.y};
      deltas_.push_back(delta);
      window.with_element_offset(delta, [&] { built_[k]->prepaint(window, app); });
      // Advances by the height just measured, so rows join without gaps even where the estimate
      // was off.
      top += h;
    };
    window.with_content_mask(bounds_, [&] {
      for (std::size_t k = 0; k < built_.size(); ++k) place(k);
      // Rows measured shorter than estimated leave room: fill it.
      while (heights_ && top < st.offset + viewport && first_ + built_.size() < count_) {
        const std::size_t next = first_ + built_.size();
        auto more = rows_(next, next + 1, window, app);
        // Without a new row the loop would never end.
        if (more.empty()) break;
        built_.push_back(std::move(more.front()));
        place(built_.size() - 1);
      }
    });
    st.visible = {first_, first_ + built_.size()};
    st.rows_built = built_.size();
  });
}

void ListElement::paint(Window& window, App& app) {
  window.with_element_id(id_, [&] {
    if (hitbox_) {
      const HitboxId hb = *hitbox_;
      ListScrollHandle handle = active_;
      // Fixed for this frame's listener, from the same row tops that prepaint used.
      const float max = std::max(0.f, total_height() - bounds_.size.height);
      window.on_mouse_event<ScrollWheelEvent>(
          [hb, handle, max](const ScrollWheelEvent& e, DispatchPhase ph, Window& w, App&) {
            if (ph != DispatchPhase::Bubble || !w.is_hovered(hb)) return;
            ListScroll& st = handle.state();
            const float next = std::clamp(st.offset - e.delta.y, 0.f, max);
            if (next == st.offset) return;  // at its end: the outer container scrolls
            st.offset = next;
            w.stop_propagation();
            w.refresh();
          });
    }
    window.with_content_mask(bounds_, [&] {
      // Each row needs the same offset as in prepaint, so deltas_ and built_ must stay in step.
      for (std::size_t k = 0; k < built_.size(); ++k)
        window.with_element_offset(deltas_[k], [&] { built_[k]->paint(window, app); });
    });
  });
}

}  // namespace gui::inline elements
