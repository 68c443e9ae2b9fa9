/*
 * Derives the sign-in page's sizes from the viewport; later sizes use earlier ones, so the order
 * of assignments matters.
 */
#include "desktop/product/login/page_measures.hpp"

#include <algorithm>

namespace product::login {

PageMeasures measure_page(float w, float h) {
  PageMeasures m;
  m.wide = w > 820;
  // The first term is smaller up to about 950 px and leaves 420 px beside the brand column.
  m.brand_width = std::min(w - 420, 0.558f * w);
  m.brand_padding = w > 1100 ? 0.061f * w : 36;
  m.headline_size = h >= 760 ? 36 : 30;
  m.picture_width = std::min(660.0f, std::max(280.0f, m.brand_width - 2 * m.brand_padding));
  m.picture_height = std::min(m.picture_width / 1.43f, std::min(390.0f, std::max(160.0f, h - 445)));
  m.lesson_page_height = m.picture_height - 123;
  m.story_title_size = m.picture_width >= 430 ? 24 : 19;
  m.reading_lines = 2 + (m.lesson_page_height > 170 ? 1 : 0) + (m.lesson_page_height > 200 ? 1 : 0);
  m.right_padding = m.wide ? 36 : 28;
  return m;
}

}  // namespace product::login
