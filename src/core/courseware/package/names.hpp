#pragma once
// Which names may stand in a courseware package, and how each kind of file is stored.
#include <string>
#include <string_view>

namespace courseware::package {

// A valid entry path whose components neither begin with "." nor are "__MACOSX".
bool is_packable_path(std::string_view name);

// The text after the last "." of the final component, ASCII lower-cased; empty without one.
std::string extension_of(std::string_view name);
// One of the 22 extensions a package may hold.
bool is_allowed_extension(std::string_view lowered_extension);
// Already compressed media, kept as they are; everything else allowed is deflated.
bool is_stored_extension(std::string_view lowered_extension);

}  // namespace courseware::package
