// peluclass: the desktop client.
#include <string>
#include <vector>

#include "desktop/app/entry.hpp"
#include "desktop/app/root_view.hpp"
#include "desktop/scene/text/text_ui_check.hpp"

int main(int argc, char** argv) {
  app::set_board_check_starter(&scene::text::start_board_check);
  return app::main(std::vector<std::string>(argv, argv + argc));
}
