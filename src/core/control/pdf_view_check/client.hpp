#pragma once
// The PDF view requests straight to the asset service's classroom endpoint over HTTP, for the
// PDF-view self-check: each POST names the client's own connection and lease term, and answers
// are returned as read, unchecked.
#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>

#include "core/base/json.hpp"
#include "core/base/uuid.hpp"
#include "core/control/control_client.hpp"
#include "core/control/pdf_view/requests.hpp"

namespace control::pdf_view_check {

using pdf_view::Answer;
using pdf_view::Json;
using pdf_view::ViewUpdate;

struct Client {
  ControlClient control;
  std::string tenant;
  std::string room;           // the class session id
  std::string connection_id;  // the texts of the client's own session join
  std::string lease_term;

  // Without a body a GET; with one a POST whose body ends with "connectionId" and "leaseTerm".
  Answer send(const base::Uuid& instance, std::string_view suffix, std::optional<Json> body) const;
  Answer fetch(const base::Uuid& instance) const;
  // The anchor is not checked first: the self-check wants the service's own refusal.
  Answer update(const base::Uuid& instance, const ViewUpdate& step) const;
  Answer renew(const base::Uuid& instance, std::uint64_t expected_view_revision,
               std::uint64_t control_epoch) const;
  Answer claim_control(const base::Uuid& instance, std::uint64_t expected_control_epoch,
                       const std::optional<base::Uuid>& owner) const;
};

}  // namespace control::pdf_view_check
