#pragma once
#include <string>

#include "core/base/json.hpp"
#include "core/model/wire/front_end.hpp"

// The records of the client's own files: the saved login and a cached role menu. Their writers
// emit compact objects in declaration order; the readers take any key order and the array form.
namespace model::service {

// The saved login file. `refresh` is a secret.
struct Saved : wire::Readable<Saved> {
  std::string issuer;  // the provider's issuer, or the e-mail grant name
  std::string client;  // the provider's client id; empty for an e-mail login
  std::string refresh;

  static const wire::Schema& schema();
  bool operator==(const Saved&) const = default;
  std::string to_text() const;
};

// A cached menu file: the menu the service last sent for one user in one tenant, kept as sent.
struct Kept : wire::Readable<Kept> {
  std::string user;
  std::string tenant;
  base::json::Json menu;  // any JSON value, null included; required

  static const wire::Schema& schema();
  bool operator==(const Kept&) const = default;
  std::string to_text() const;
};

}  // namespace model::service
