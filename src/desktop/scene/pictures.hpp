#pragma once
// The board's pictures and PDFs: inserts read off the UI thread, the pictures the shared board
// view supplies, the class's shared documents, and the page images and scaled rasters the paint
// pass draws from. It keeps their cache; what it needs of the board it reads or asks through the
// board's public face (a finished insert is an object inserted there, with its notice).
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <unordered_map>

#include "core/scene/model.hpp"
#include "desktop/gui/gui.hpp"
#include "desktop/scene/loaders.hpp"
#include "desktop/scene/pages/pages.hpp"

namespace scene {

class Board;
class BoardPainter;

class Pictures {
 public:
  using Cx = gui::Context<Board>;

  // Decoded pictures, documents, page images, scaled rasters (read-only: the operations below and
  // the painter's rasters change them).
  const pages::PageCache& cache() const { return cache_; }
  void release(gui::App& app) { cache_.release(app); }

  // One file at a time: a second insert while one is read does nothing.
  void insert_picture(Board& board, std::filesystem::path path, Cx& cx);
  void insert_pdf(Board& board, PdfInsertSource source, std::optional<Vec2> position, Cx& cx);
  // For a PDF object as shown, with its page set to the page to show.
  void request_page_image(const SceneObject& object, Cx& cx);
  // Applying background results (also what the tasks call).
  void apply_picture(Board& board, PictureResult result, Cx& cx);
  void apply_pdf(Board& board, std::string source_key, std::optional<Vec2> position,
                 PdfOpenResult result, Cx& cx);
  void apply_page(Board& board, pages::PageKey key, PageRenderResult result, Cx& cx);
  void apply_scaled(std::uint64_t source, int width, int height, gui::Image scaled, Cx& cx);

  // The pictures the shared board view supplies replace those it supplied before.
  void set_pictures(const std::unordered_map<Id, gui::Image, IdHash>& pictures, Cx& cx);
  // A shared document arrives: the class's placeholders for it become its PDF objects.
  void attach_shared_pdf(Board& board, const Id& key, pages::PdfDocument document, Cx& cx);
  // Shared documents outside `keys` go, with their page images.
  void retain_shared_pdfs(const IdSet& keys, Cx& cx);

 private:
  friend struct BoardProbe;   // tests set the cache directly
  friend class BoardPainter;  // the scaled rasters it keeps here
  pages::PageCache cache_;
};

}  // namespace scene
