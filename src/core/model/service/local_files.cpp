/*
 * Reads and writes the client's saved login and cached menu. Each record has a table for reading
 * and a to_text for writing, and the two must agree on the key texts: as every field is required,
 * a key renamed on one side only would make the written text unreadable.
 */
#include "core/model/service/local_files.hpp"

namespace model::service {

using wire::FieldDesc;

const wire::Schema& Saved::schema() {
  static constexpr FieldDesc fields[] = {
      wire::required<&Saved::issuer>("issuer"),
      wire::required<&Saved::client>("client"),
      wire::required<&Saved::refresh>("refresh"),
  };
  static constexpr wire::Schema schema{"struct Saved", fields};
  return schema;
}

// An empty client is still written, as an empty string, because reading requires the key.
std::string Saved::to_text() const {
  base::json::Json object = base::json::Json::object();
  object["issuer"] = issuer;
  object["client"] = client;
  object["refresh"] = refresh;
  return base::json::dump(object);
}

const wire::Schema& Kept::schema() {
  static constexpr FieldDesc fields[] = {
      wire::required<&Kept::user>("user"),
      wire::required<&Kept::tenant>("tenant"),
      wire::required<&Kept::menu>("menu"),
  };
  static constexpr wire::Schema schema{"struct Kept", fields};
  return schema;
}

// The menu is inserted as a JSON value, not as quoted text, so it stays nested. A null menu is
// written as null and still satisfies the required key.
std::string Kept::to_text() const {
  base::json::Json object = base::json::Json::object();
  object["user"] = user;
  object["tenant"] = tenant;
  object["menu"] = menu;
  return base::json::dump(object);
}

}  // namespace model::service
