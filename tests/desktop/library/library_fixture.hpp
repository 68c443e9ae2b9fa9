#pragma once
// A signed-in teacher on the local classroom service, a course to seed, files made at test time.
#include <QBuffer>
#include <QImage>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>

#include "../../core/control/temp_folder.hpp"
#include "core/base/clock.hpp"
#include "core/control/control_client.hpp"
#include "core/control/dev_login.hpp"
#include "desktop/library/operations.hpp"
#include "local_service.hpp"

namespace library::testing {

namespace fs = std::filesystem;
using testing_support::LocalService;
using Json = nlohmann::ordered_json;

inline constexpr const char* kCourse = "0b6f8a3e-1c2d-4e5f-8a9b-0c1d2e3f4a5b";

inline std::string picture_bytes(int width, int height, const char* format = "PNG",
                                 QColor fill = QColor(90, 140, 200)) {
  QImage image(width, height, QImage::Format_ARGB32);
  image.fill(fill);
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  image.save(&buffer, format);
  return bytes.toStdString();
}

// A picture's bytes as the service's seeding takes them.
inline std::string hex(const std::string& bytes) {
  static const char* digits = "0123456789abcdef";
  std::string out;
  for (unsigned char c : bytes) {
    out.push_back(digits[c >> 4]);
    out.push_back(digits[c & 15]);
  }
  return out;
}

struct ServiceCourse {
  ServiceCourse() {
    service.reset();
    client.emplace(*control::ControlClient::create(service.address(),
                                                   control::ClientOptions{.clock = &clock}));
    if (!control::dev_login(*client, "teacher")) throw std::runtime_error("no teacher login");
    service.reset();
  }
  Course course() const { return Course{*client, service.tenant(), kCourse}; }
  fs::path file(const std::string& name, const std::string& bytes) {
    const fs::path path = temp.path() / name;
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << bytes;
    return path;
  }
  // Seeded materials: {"name", "kind", "createdAt", "thumbnail", "noVersion"} each.
  Json seed(Json specs) {
    for (auto& spec : specs) spec["courseId"] = kCourse;
    return service.assets(Json{{"add", specs}})["assets"];
  }
  CourseLibrary listed() {
    return *control::materials::list_course_library(*client, service.tenant(), kCourse);
  }
  std::string asset_path(const std::string& tail) const {
    return "/asset-api/v1/tenants/" + service.tenant() + "/" + tail;
  }
  // How many requests the service has seen (its reset would also forget the course).
  std::size_t mark() { return service.requests().size(); }
  // "METHOD path" of the asset-service requests since the mark, in order; the pages of one
  // list read once.
  std::vector<std::string> asset_calls(std::size_t since = 0) {
    std::vector<std::string> out;
    const auto requests = service.requests();
    const std::string prefix = "/asset-api/v1/tenants/" + service.tenant() + "/";
    for (std::size_t i = since; i < requests.size(); ++i) {
      const std::string path = requests[i].value("path", "");
      if (!path.starts_with(prefix)) continue;
      std::string call = requests[i].value("method", "") + " " + path.substr(prefix.size());
      if (out.empty() || out.back() != call) out.push_back(std::move(call));
    }
    return out;
  }
  // The bodies of the writes to one asset path since the mark.
  std::vector<Json> bodies_since(std::size_t since, const std::string& tail) {
    std::vector<Json> out;
    const auto requests = service.requests();
    for (std::size_t i = since; i < requests.size(); ++i)
      if (requests[i].value("path", "") == asset_path(tail) &&
          requests[i].value("method", "") == "POST")
        out.push_back(Json::parse(requests[i].value("body", std::string("{}"))));
    return out;
  }

  LocalService& service = LocalService::get();
  base::ManualClock clock{1'800'000'000'000, 0};
  std::optional<control::ControlClient> client;
  TempFolder temp;
};

}  // namespace library::testing
