#pragma once
// A class of the room harness whose views record into a folder of the case, with no sound server
// (the recording holds the class's pictures alone).
#include <stdlib.h>

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>

#include "room_class.hpp"

namespace room::testing {

class RecordedClass : public RoomClass {
 protected:
  RecordedClass() {
    std::string pattern =
        (std::filesystem::temp_directory_path() / "pelu-class-recording-XXXXXX").string();
    folder = ::mkdtemp(pattern.data());
    if (const char* server = std::getenv("PULSE_SERVER")) saved_server = server;
    ::setenv("PULSE_SERVER", "unix:/nonexistent/socket", 1);
  }
  ~RecordedClass() override {
    if (saved_server)
      ::setenv("PULSE_SERVER", saved_server->c_str(), 1);
    else
      ::unsetenv("PULSE_SERVER");
    std::error_code ec;
    std::filesystem::remove_all(folder, ec);
  }
  std::optional<std::filesystem::path> recordings_folder() const override { return folder; }

  std::filesystem::path folder;
  std::optional<std::string> saved_server;
};

}  // namespace room::testing
