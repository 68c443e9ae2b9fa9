/*
 * Builds request paths for the asset service: asset_path checks the tenant but joins the rest as
 * given, so ids taken from answers go through segment first.
 */
#include "core/control/materials/paths.hpp"

#include "core/base/uuid.hpp"

namespace control::materials {

std::expected<std::string, std::string> asset_path(std::string_view tenant, std::string_view path) {
  if (!base::Uuid::parse(tenant)) return std::unexpected(std::string("机构编号无效"));
  std::string out = "asset-api/v1/tenants/";
  out += tenant;
  out += '/';
  out += path;
  return out;
}

std::string segment(std::string_view id) {
  static constexpr char kDigits[] = "0123456789ABCDEF";
  std::string out;
  out.reserve(id.size());
  for (const char c : id) {
    const auto b = static_cast<unsigned char>(c);
    if ((b >= 'A' && b <= 'Z') || (b >= 'a' && b <= 'z') || (b >= '0' && b <= '9') || b == '-' ||
        b == '.' || b == '_' || b == '~') {
      out += c;
    } else {
      out += '%';
      // High nibble first, then the low one: "/" is 0x2F and becomes "%2F".
      out += kDigits[b >> 4];
      out += kDigits[b & 15];
    }
  }
  return out;
}

}  // namespace control::materials
