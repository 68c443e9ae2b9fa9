#pragma once
// The load of one board material's content: what the refresh asks for and what comes back. The
// loader itself (downloads, caches, decoding) is handed in as one function.
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "core/base/json.hpp"
#include "core/base/uuid.hpp"
#include "core/control/room/room_client.hpp"
#include "core/control/scene/materials.hpp"
#include "desktop/gui/gui.hpp"
#include "desktop/scene/board.hpp"

namespace cloud_scene {

struct MaterialLoadRequest {
  control::room::RoomHandle room;
  base::Uuid object;
  base::Uuid asset_version;
  std::optional<std::string> local_file;
  std::shared_ptr<control::scene::Progress> progress;
  std::string title;
  bool near = false;
};

namespace loaded {
struct Failure {
  std::string text;
};
struct Picture {
  gui::Image preview;
  gui::Image full;  // only for a near material
};
struct Pdf {
  scene::PdfDocument document;
  std::vector<base::Uuid> pages;
};
struct Video {
  std::shared_ptr<const std::string> file;
};
struct WebPage {
  scene::SharedWebSource page;
};
}  // namespace loaded

struct MaterialLoadResult {
  std::optional<base::json::Json> scene;  // a scene snapshot read with the content
  std::variant<loaded::Failure, loaded::Picture, loaded::Pdf, loaded::Video, loaded::WebPage>
      content;
};

// Runs on the background executor with its own copies.
using MaterialLoader = std::function<MaterialLoadResult(const MaterialLoadRequest&)>;

inline constexpr std::string_view kNoLoaderText = "课件加载尚未就绪";
MaterialLoader unavailable_loader();

}  // namespace cloud_scene
