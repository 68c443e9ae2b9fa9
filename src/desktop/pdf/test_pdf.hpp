#pragma once
// The built-in test PDF "课堂测试.pdf": four pages (three of 600 × 760 points, then one of
// 820 × 560), shown by the board, the studio and the runtime check alike.
#include <cstdint>
#include <string_view>
#include <vector>

namespace pdf {

inline constexpr std::string_view kTestPdfName = "课堂测试.pdf";

// The file's 5,844 bytes as stored.
std::string_view test_pdf_bytes();

inline std::vector<std::uint8_t> test_pdf_copy() {
  const std::string_view bytes = test_pdf_bytes();
  return {bytes.begin(), bytes.end()};
}

}  // namespace pdf
