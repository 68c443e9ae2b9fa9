#include "core/control/pdf_view_check/client.hpp"

#include "core/control/materials/paths.hpp"

namespace control::pdf_view_check {

Answer Client::send(const base::Uuid& instance, std::string_view suffix,
                    std::optional<Json> body) const {
  auto path =
      materials::asset_path(tenant, "classrooms/" + materials::segment(room) + "/materials/" +
                                        instance.to_string() + "/view" + std::string(suffix));
  if (!path) return std::unexpected(path.error());
  if (!body) return control.request<pdf_view::State>("GET", *path);
  (*body)["connectionId"] = connection_id;
  (*body)["leaseTerm"] = lease_term;
  return control.request<pdf_view::State>("POST", *path, *body);
}

Answer Client::fetch(const base::Uuid& instance) const {
  return send(instance, "", std::nullopt);
}

Answer Client::update(const base::Uuid& instance, const ViewUpdate& step) const {
  return send(instance, "", pdf_view::update_body(step));
}

Answer Client::renew(const base::Uuid& instance, std::uint64_t expected_view_revision,
                     std::uint64_t control_epoch) const {
  return send(instance, "/renew", pdf_view::renew_body(control_epoch, expected_view_revision));
}

Answer Client::claim_control(const base::Uuid& instance, std::uint64_t expected_control_epoch,
                             const std::optional<base::Uuid>& owner) const {
  return send(instance, "/control", pdf_view::claim_body(expected_control_epoch, owner));
}

}  // namespace control::pdf_view_check
