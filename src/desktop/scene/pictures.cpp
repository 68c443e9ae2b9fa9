// Pictures and PDFs inserted on the board: files read off the UI thread, the page-image cache.
#include <algorithm>
#include <chrono>

#include "desktop/check_support/fault_points.hpp"
#include "desktop/scene/pictures.hpp"

#include "desktop/scene/board.hpp"

namespace scene {

namespace {

// The loads as coroutines with their inputs as parameters, so that each frame owns its copies.
gui::Task<> load_picture(gui::WeakEntity<Board> weak, gui::App& app, std::filesystem::path path) {
  // The worker decodes from its own copy of the path; the board is touched again only through the
  // weak handle, after the result is back.
  gui::Task<PictureResult> job = app.background().spawn([path] { return decode_picture(path); });
  // The task keeps its value: move it out rather than copy 16 MiB of pixels.
  PictureResult result = std::move(co_await job);
  (void)weak.update(
      app, [&](Board& b, Board::Cx& c) { b.pictures().apply_picture(b, std::move(result), c); });
}

gui::Task<> load_pdf(gui::WeakEntity<Board> weak, gui::App& app, PdfInsertSource source,
                     std::string key, std::optional<Vec2> position) {
  // Test builds: a document that takes longer than a step of the classroom check to read.
  if (PELU_FAULT("demo_pdf_slow")) co_await app.foreground().timer(std::chrono::milliseconds(400));
  gui::Task<PdfOpenResult> job = app.background().spawn([source] { return open_pdf(source); });
  PdfOpenResult result = std::move(co_await job);
  (void)weak.update(app, [&](Board& b, Board::Cx& c) {
    b.pictures().apply_pdf(b, std::move(key), position, std::move(result), c);
  });
}

// Only the page number goes to the worker. The whole key stays in this frame, so that apply_page
// can release the matching render slot.
gui::Task<> load_page(gui::WeakEntity<Board> weak, gui::App& app, PageKey key,
                      pdf::PdfSource source, std::vector<Vec2> sizes) {
  gui::Task<PageRenderResult> job = app.background().spawn(
      [source, sizes, page = key.page] { return render_page(source, sizes, page); });
  PageRenderResult result = std::move(co_await job);
  (void)weak.update(
      app, [&](Board& b, Board::Cx& c) { b.pictures().apply_page(b, key, std::move(result), c); });
}

}  // namespace

// Starts the read and returns at once; apply_picture finishes the insert. The loading flag is
// shared with insert_pdf, so a picture being read also holds back a PDF, and the reverse.
void Pictures::insert_picture(Board& board, std::filesystem::path path, Cx& cx) {
  if (cache_.loading_file) return;  // one file at a time
  cache_.loading_file = true;
  board.notice = "正在读取图片…";
  board.objects_changed(cx);
  // The lambda is no coroutine itself: it passes the path to load_picture, whose frame keeps a
  // copy, so the read does not lean on the lambda's captures.
  cx.spawn([path = std::move(path)](gui::WeakEntity<Board> weak, gui::App& app) {
      return load_picture(weak, app, path);
    }).detach();
}

void Pictures::apply_picture(Board& board, PictureResult result, Cx& cx) {
  // Cleared before the early returns below; left set after a failed read, it would block later
  // inserts of pictures and PDFs alike.
  cache_.loading_file = false;
  if (!result) {
    board.notice = result.error();
    board.objects_changed(cx);
    return;
  }
  // Taken now, because the pixels are moved out into the image further down.
  const std::uint64_t bytes = result->pixels.size();
  if (cache_.picture_bytes() + bytes > kPictureCacheBytes) {
    board.notice = "当前课堂图片缓存已达 96 MB，请开启新的课堂";
    board.objects_changed(cx);
    return;
  }
  const Id key = Id::new_v4();
  const auto w = result->width;
  const auto h = result->height;
  cache_.images[key] = pdf::image_from_bgra(std::move(result->pixels), w, h);
  board.notice = result->label;
  // Fits the picture into 600 by 500 without enlarging it: 1200 by 800 gives min(0.5, 0.625, 1) =
  // 0.5 and is shown at 600 by 400, while 300 by 200 keeps its size.
  const float s = std::min({600.0f / float(w), 500.0f / float(h), 1.0f});
  board.insert_object(ImageContent{key}, std::move(result->label), float(w) * s, float(h) * s,
                      std::nullopt, cx);
}

// Inserts a document already held straight from the cache, and reads the file otherwise. The
// loading test comes first, so even a cached document waits until the current read is over.
void Pictures::insert_pdf(Board& board, PdfInsertSource source, std::optional<Vec2> position,
                          Cx& cx) {
  if (cache_.loading_file) return;
  // The path's text as given is the key, so two spellings of one path count as two sources.
  std::string key = std::holds_alternative<BuiltinPdf>(source)
                        ? std::string(kBuiltinPdfKey)
                        : std::get<std::filesystem::path>(source).string();
  // A known key whose document has left the cache, or has no page sizes, falls through to a fresh
  // read, and apply_pdf then points the key at the new document.
  if (auto known = cache_.pdf_sources.find(key); known != cache_.pdf_sources.end()) {
    if (auto doc = cache_.pdfs.find(known->second);
        doc != cache_.pdfs.end() && doc->second.sizes && !doc->second.sizes->empty()) {
      const Vec2 first = doc->second.sizes->front();
      Id document = known->second;
      // With this fault on, the repeated insert gets a copy of the document under an id of its own
      // instead of sharing the first one's.
      if (PELU_FAULT("pdf_second_source")) {
        document = Id::new_v4();
        cache_.pdfs.emplace(document, PdfDocument(doc->second));
      }
      const PdfDocument& shown = cache_.pdfs.at(document);
      board.insert_object(PdfContent{shown.sizes, document, 0}, shown.label, first.x, first.y,
                          position, cx);
      return;
    }
  }
  cache_.loading_file = true;
  board.notice = "正在读取 PDF…";
  board.objects_changed(cx);
  cx.spawn([source = std::move(source), key = std::move(key), position](gui::WeakEntity<Board> weak,
                                                                        gui::App& app) {
      return load_pdf(weak, app, source, key, position);
    }).detach();
}

// Completes insert_pdf on the board: records the document under a new id, links the source key to
// it for the next insert, and places an object showing page 0.
void Pictures::apply_pdf(Board& board, std::string key, std::optional<Vec2> position,
                         PdfOpenResult result, Cx& cx) {
  cache_.loading_file = false;
  if (!result) {
    board.notice = result.error();
    board.objects_changed(cx);
    return;
  }
  const Id document = Id::new_v4();
  // One immutable list of page sizes, handed to both the cache entry and the inserted object.
  PageSizes sizes = std::make_shared<const std::vector<Vec2>>(result->page_sizes);
  cache_.pdfs[document] = PdfDocument{std::move(result->source), result->label, sizes};
  cache_.pdf_sources[std::move(key)] = document;
  board.notice = result->label;
  const Vec2 first = sizes->front();
  board.insert_object(PdfContent{sizes, document, 0}, result->label, first.x, first.y, position,
                      cx);
}

// Marks a cached page as recently used, or starts its render. A request over the in-flight limit
// is dropped, not queued, so the page has to be asked for again.
void Pictures::request_page_image(const SceneObject& object, Cx& cx) {
  const auto* pdf = object.as<PdfContent>();
  if (!pdf) return;
  const PageKey key{pdf->document, pdf->page};
  if (cache_.page_images.contains(key)) {
    // The back of the order is the page used last. When the key is already there, the search and
    // erase are skipped.
    if (cache_.page_image_order.empty() || !(cache_.page_image_order.back() == key)) {
      std::erase(cache_.page_image_order, key);
      cache_.page_image_order.push_back(key);
    }
    return;
  }
  // A page that failed once stays in failed_pages, so repeated requests do not render it again and
  // again.
  if (cache_.page_renders.size() >= kPageRendersInFlight || cache_.page_renders.contains(key) ||
      cache_.failed_pages.contains(key)) {
    return;
  }
  auto doc = cache_.pdfs.find(key.document);
  if (doc == cache_.pdfs.end() || !doc->second.sizes) return;
  // Entered before the task starts, so that a second request for the page finds it and does not
  // render it twice.
  cache_.page_renders.insert(key);
  // The source and the sizes are copied, because the cache entry may be erased while the render
  // runs.
  cx.spawn([key, source = doc->second.source, sizes = *doc->second.sizes](
               gui::WeakEntity<Board> weak, gui::App& app) {
      return load_page(weak, app, key, source, sizes);
    }).detach();
}

void Pictures::apply_page(Board& board, PageKey key, PageRenderResult result, Cx& cx) {
  // The slot is freed first, whatever becomes of the result; otherwise dropped and failed renders
  // would use up the in-flight limit.
  cache_.page_renders.erase(key);
  if (!board.model.doc.referenced_resources().contains(key.document)) return;  // gone meanwhile
  if (!result) {
    board.notice = result.error();
    cache_.failed_pages.insert(key);
    cx.notify();
    return;
  }
  const std::uint64_t bytes = result->pixels.size();
  PageImage entry{pdf::image_from_bgra(std::move(result->pixels), result->width, result->height),
                  bytes};
  // An image already held for this page is dropped from the app before it is overwritten, and its
  // place in the order is removed so that the key is listed once.
  if (auto old = cache_.page_images.find(key); old != cache_.page_images.end()) {
    if (old->second.image) cx.app().drop_image(old->second.image->id());
    std::erase(cache_.page_image_order, key);
  }
  cache_.page_images[key] = std::move(entry);
  cache_.page_image_order.push_back(key);
  std::uint64_t total = 0;
  for (const auto& [k, page] : cache_.page_images) total += page.bytes;
  // Evicts from the least recently used end until the total fits. The new page is at the back and
  // goes last, but a page larger than the whole limit is evicted as well.
  while (total > kPageCacheBytes && !cache_.page_image_order.empty()) {
    const PageKey oldest = cache_.page_image_order.front();
    cache_.page_image_order.pop_front();
    if (auto it = cache_.page_images.find(oldest); it != cache_.page_images.end()) {
      total -= it->second.bytes;
      if (it->second.image) cx.app().drop_image(it->second.image->id());
      cache_.page_images.erase(it);
    }
  }
  cx.notify();
}

}  // namespace scene
