#pragma once
#include <string_view>

namespace control::package {

// An allowed entry path inside a courseware package: 1 to 512 bytes, relative, without NUL, "#",
// ":", "?" or "\", and no empty, "." or ".." segment.
bool valid_entry_path(std::string_view path);

}  // namespace control::package
