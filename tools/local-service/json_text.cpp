#include "json_text.hpp"

namespace local_service {

nlohmann::ordered_json parse_bounded_json(std::string_view text, int max_depth) {
  using Event = nlohmann::ordered_json::parse_event_t;
  bool too_deep = false;
  auto value = nlohmann::ordered_json::parse(
      text,
      [&](int depth, Event event, nlohmann::ordered_json&) {
        // `depth` counts the containers around this one: the outermost opens at 0.
        if ((event == Event::object_start || event == Event::array_start) && depth >= max_depth)
          too_deep = true;
        return !too_deep;
      },
      false);
  if (too_deep) return nlohmann::ordered_json(nlohmann::ordered_json::value_t::discarded);
  return value;
}

}  // namespace local_service
