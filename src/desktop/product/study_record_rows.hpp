#pragma once
// The family study page's list rows: a numbered line of the teacher's notes, and one literacy
// test record.
#include <cstddef>
#include <cstdint>
#include <string>

#include "desktop/gui/gui.hpp"

namespace product::family_study {

struct LiteracyTest {
  std::int64_t taken_at = 0;  // ms since the epoch
  std::uint32_t tested = 0;
  std::uint32_t correct = 0;
};

// "{n}." in a 20 px column beside the text; `position` counts from 1.
gui::Div notes_line(const std::string& text, std::size_t position);
// The local date "{}月{}日" (empty for a time no local date holds) over "测了 {} 字", and
// "认对 {}" on the right; `index` counts from 0 and every row after the first has a top rule.
gui::Div literacy_test_row(const LiteracyTest& test, std::size_t index);
std::string literacy_date_text(std::int64_t taken_at);

}  // namespace product::family_study
