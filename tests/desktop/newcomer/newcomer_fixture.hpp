#pragma once
// A product window against a development classroom service of its own: the role menus it hands
// out are the whole development menus, as under scripts/run.
#include "product_fixture.hpp"

namespace product::testing {

inline LocalService& development_service() {
  static LocalService service({"--menus", "development", "--no-media-server"});
  return service;
}

class NewcomerFixture : public ProductFixture {
 protected:
  void SetUp() override {
    ::unsetenv("WEXA_WEBSITE_URL");
    ::setenv("WEXA_CLASSROOM_URL", dev.address().c_str(), 1);
    dev.reset();
  }
  // The sidebar's titles, in order.
  std::vector<std::string> sidebar_titles() {
    std::vector<std::string> titles;
    for (const auto& entry : state().sidebar_entries) titles.push_back(entry.title);
    return titles;
  }
  LocalService& dev = development_service();
};

}  // namespace product::testing
