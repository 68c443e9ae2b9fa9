// peluclass: the desktop client.
#include <string>
#include <vector>

#include "desktop/app/entry.hpp"

int main(int argc, char** argv) {
  return app::main(std::vector<std::string>(argv, argv + argc));
}
