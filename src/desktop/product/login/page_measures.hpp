#pragma once
// The sign-in page's sizes, all following the window's viewport at every render (px).
namespace product::login {

struct PageMeasures {
  bool wide = false;        // the brand column shows
  float brand_width = 0;    // B
  float brand_padding = 0;  // p, left and right
  float headline_size = 0;
  float picture_width = 0;       // F: the sample-lesson illustration
  float picture_height = 0;      // G
  float lesson_page_height = 0;  // L
  float story_title_size = 0;
  int reading_lines = 0;  // 2 to 4, by L
  float right_padding = 0;
};

PageMeasures measure_page(float width, float height);

}  // namespace product::login
