/*
 * Fills ids into a path template from left to right, encoding each one, while the template's own
 * text is copied unchanged.
 */
#include "core/control/studio_path.hpp"

#include "core/control/service_address.hpp"

namespace control {

std::string studio_path_unchecked(std::string_view tenant, std::string_view parts,
                                  std::initializer_list<std::string_view> ids) {
  std::string out = "v1/tenants/" + path_segment(tenant) + "/";
  auto id = ids.begin();
  for (std::size_t i = 0; i < parts.size(); ++i) {
    // Once the ids run out a further "{}" is copied literally, and surplus ids are ignored.
    if (parts.substr(i, 2) == "{}" && id != ids.end()) {
      out += path_segment(*id++);
      ++i;
    } else {
      out += parts[i];
    }
  }
  return out;
}

std::expected<std::string, std::string> studio_path(std::string_view tenant, std::string_view parts,
                                                    std::initializer_list<std::string_view> ids) {
  // Called only for its tenant check; the path it builds is dropped.
  if (auto checked = tenant_path(tenant, parts); !checked) return std::unexpected(checked.error());
  return studio_path_unchecked(tenant, parts, ids);
}

}  // namespace control
