#pragma once
// Names for parameterised cases that CTest can select and that stay the same between runs:
// GoogleTest otherwise numbers them, or prints a value's bytes into the name.
#include <cctype>
#include <string>
#include <string_view>

namespace testing_support {

// The words of `text` run together in CamelCase, letters and digits only ("max-width freezes a
// growing item" gives "MaxWidthFreezesAGrowingItem").
inline std::string test_name(std::string_view text) {
  std::string name;
  bool word_start = true;
  for (const char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte < 0x80 && std::isalnum(byte)) {
      name += word_start ? static_cast<char>(std::toupper(byte)) : c;
      word_start = false;
    } else {
      word_start = true;
    }
  }
  return name.empty() ? "Unnamed" : name;
}

}  // namespace testing_support
