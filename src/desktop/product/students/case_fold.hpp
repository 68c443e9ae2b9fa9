#pragma once
// Unicode case folding with the full mappings ("ß" folds to "ss"), so that a search matches
// names however they are cased.
#include <string>
#include <string_view>

namespace product::students {

std::string fold_case(std::string_view text);

}  // namespace product::students
