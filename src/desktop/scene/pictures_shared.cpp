// What the shared board view hands the board's pictures: the pictures it supplies and the class's
// shared documents, which turn their placeholders into PDF objects and go with their page images.
#include <algorithm>

#include "desktop/scene/board.hpp"
#include "desktop/scene/pictures.hpp"

namespace scene {

void Pictures::set_pictures(const std::unordered_map<Id, gui::Image, IdHash>& supplied, Cx& cx) {
  // Walks the keys supplied before together with those supplied now. With A and B before and B and
  // C now, A is dropped, B is replaced if its image differs, and C is added. Pictures inserted
  // from files are in neither set and stay.
  IdSet keys = cache_.supplied_pictures;
  for (const auto& [key, image] : supplied) keys.insert(key);
  bool changed = false;
  for (const Id& key : keys) {
    auto given = supplied.find(key);
    auto held = cache_.images.find(key);
    if (given != supplied.end()) {
      if (held == cache_.images.end()) {
        cache_.images.emplace(key, given->second);
        changed = true;
      } else if (held->second != given->second) {
        if (held->second) cx.app().drop_image(held->second->id());
        held->second = given->second;
        changed = true;
      }
    } else if (held != cache_.images.end()) {
      if (held->second) cx.app().drop_image(held->second->id());
      cache_.images.erase(held);
      changed = true;
    }
  }
  // Remembered for the next call, which removes whichever of these is no longer supplied.
  cache_.supplied_pictures.clear();
  for (const auto& [key, image] : supplied) cache_.supplied_pictures.insert(key);
  if (changed) cx.notify();
}

void Pictures::attach_shared_pdf(Board& board, const Id& key, PdfDocument document, Cx& cx) {
  // Missing sizes become an empty list, so the stored document has a non-null pointer either way.
  PageSizes sizes = std::make_shared<const std::vector<Vec2>>(document.sizes ? *document.sizes
                                                                             : std::vector<Vec2>{});
  document.sizes = sizes;
  cache_.pdfs.insert_or_assign(key, std::move(document));
  cache_.shared_pdf_keys.insert(key);
  // Without page sizes there is no page to show, so the placeholders stay pictures.
  if (!sizes->empty()) {
    for (std::size_t i = 0; i < board.model.doc.objects.size(); ++i) {
      SceneObject& o = board.model.doc.objects.at_mut(i);
      const auto* picture = o.as<ImageContent>();
      // Only the class's shared objects whose picture is this very document are converted; a title
      // other than the placeholder label is kept.
      if (!board.locks().shared_ids.contains(o.id) || !picture || !(picture->resource == key))
        continue;
      o.content = PdfContent{sizes, key, 0};
      if (o.title == kMaterialLabel) o.title = kPdfLabel;
    }
  }
  cx.notify();
}

void Pictures::retain_shared_pdfs(const IdSet& keys, Cx& cx) {
  gui::App& app = cx.app();
  for (auto it = cache_.shared_pdf_keys.begin(); it != cache_.shared_pdf_keys.end();) {
    if (keys.contains(*it)) {
      ++it;
      continue;
    }
    // Copied, since erasing the set's element would leave a reference to it dangling while the
    // rest of the cleanup still needs the key.
    const Id key = *it;
    it = cache_.shared_pdf_keys.erase(it);
    cache_.pdfs.erase(key);
    for (auto page = cache_.page_images.begin(); page != cache_.page_images.end();) {
      if (!(page->first.document == key)) {
        ++page;
        continue;
      }
      if (page->second.image) app.drop_image(page->second.image->id());
      std::erase(cache_.page_image_order, page->first);
      page = cache_.page_images.erase(page);
    }
    // Gives the in-flight slots of this document back at once, without waiting for its renders to
    // end.
    std::erase_if(cache_.page_renders, [&](const PageKey& k) { return k.document == key; });
  }
}

}  // namespace scene
