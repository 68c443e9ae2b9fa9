// peluclass: the desktop client.
#include <string>
#include <vector>

#include "desktop/app/entry.hpp"
#include "desktop/native/call/bridge.hpp"

int main(int argc, char** argv) {
  native::call::install_call_engine();
  return app::main(std::vector<std::string>(argv, argv + argc));
}
