#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "core/model/preparation.hpp"
#include "core/model/service/page.hpp"
#include "core/model/wire/front_end.hpp"

// The asset service's lesson preparations ("preparations/{}", its save and its creation) and the
// summaries of a course's list ("preparations?courseId={}"); and the description of a courseware
// deck, read from its page script. Ids, revisions and times are kept as the text sent.
namespace model::service {

struct Preparation : wire::Readable<Preparation> {
  std::string id;
  std::string title;
  std::string revision;  // sent back unchanged as "expectedRevision"
  std::vector<preparation::Stage> stages;
  std::vector<preparation::Item> items;

  static const wire::Schema& schema();
  static std::optional<std::size_t> field_from_str(std::string_view key);
  bool operator==(const Preparation&) const = default;
};

struct Summary : wire::Readable<Summary> {
  std::string id;
  std::string title;
  std::string revision;
  std::uint64_t item_count = 0;
  std::string updated_at;  // empty when the answer has none

  static const wire::Schema& schema();
  static std::optional<std::size_t> field_from_str(std::string_view key);
  bool operator==(const Summary&) const = default;
};

using SummaryPage = Page<Summary>;

// The size of one deck page, in the deck's own units; only its ratio counts. 0, negative and
// infinite values read (1e39 is infinite as a float); the page-height rule refuses them.
struct Size : wire::Readable<Size> {
  float width = 0;
  float height = 0;

  static const wire::Schema& schema();
  bool operator==(const Size&) const = default;
};

struct Deck : wire::Readable<Deck> {
  Size size;

  static const wire::Schema& schema();
  bool operator==(const Deck&) const = default;
};

}  // namespace model::service
