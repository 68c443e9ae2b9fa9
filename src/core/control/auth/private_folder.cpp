/*
 * Creates a uniquely named temporary folder under TMPDIR, or /tmp when that is unset or empty, and
 * deletes it with its owner.
 */
#include "core/control/auth/private_folder.hpp"

#include <stdlib.h>

#include <string>

namespace control::auth {

std::optional<PrivateFolder> PrivateFolder::create() {
  const char* tmpdir = std::getenv("TMPDIR");
  std::filesystem::path base = tmpdir && *tmpdir ? tmpdir : "/tmp";
  // mkdtemp replaces the six X characters in place, so afterwards this string holds the real path.
  std::string pattern = (base / "peluclass-check-XXXXXX").string();
  if (!::mkdtemp(pattern.data())) return std::nullopt;  // mkdtemp creates it 0700
  return PrivateFolder(pattern);
}

PrivateFolder::~PrivateFolder() {
  // A moved-from object has an empty path and must not delete the folder its successor now owns.
  if (path_.empty()) return;
  std::error_code ignored;
  std::filesystem::remove_all(path_, ignored);
}

}  // namespace control::auth
