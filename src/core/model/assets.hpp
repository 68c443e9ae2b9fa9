#pragma once
#include <optional>
#include <string>

#include "core/model/wire/front_end.hpp"

// The asset service's records of a course material and of one file upload into it. Every field
// is kept as the text that came: ids, times, revisions, kind and state words are not checked.
namespace model::assets {

struct Asset : wire::Readable<Asset> {
  std::string id;
  std::string name;
  std::string kind;  // "image", "pdf", "video", "presentation", "web_package", "web_link", ...
  std::optional<std::string> current_version_id;
  std::string created_at;  // empty when the answer has none
  std::string revision;    // empty when the answer has none

  static const wire::Schema& schema();
  bool operator==(const Asset&) const = default;
};

struct Upload : wire::Readable<Upload> {
  std::string id;
  std::string state;  // "uploading" and the other words of the service
  std::string revision;
  std::optional<std::string> failure_code;
  std::optional<std::string> failure_message;

  static const wire::Schema& schema();
  bool operator==(const Upload&) const = default;
};

}  // namespace model::assets
