// The material viewer: opening a material (its load off the UI thread), stepping to the
// neighbouring one, turning PDF pages, closing, applying results that are still wanted, and
// whether what it shows has settled. Results are judged by the viewed asset's id and page.
#include "desktop/library/viewer.hpp"

#include <QImage>
#include <QPainter>
#include <cmath>
#include <cstdlib>
#include <limits>

#include "core/base/data_folders.hpp"
#include "core/courseware/package/cache.hpp"
#include "core/materials/manifest.hpp"
#include "core/scene/web_address.hpp"
#include "desktop/gui/app/context_impl.hpp"
#include "desktop/library/library_view.hpp"
#include "desktop/library/presentation.hpp"

namespace library {
namespace {

using Json = base::json::Json;

// Turns a pixel count into an unsigned one without an out-of-range cast, which would be undefined
// behaviour: 0.4, negative values and NaN give 1, and values at or past the 32-bit maximum give
// that maximum.
std::uint32_t saturated(double v) {
  // The negated comparison is what catches NaN, since every ordered comparison with NaN is false;
  // `v < 1` would let it through to the cast.
  if (!(v >= 1)) return 1;  // NaN and anything below one pixel
  if (v >= static_cast<double>(std::numeric_limits<std::uint32_t>::max()))
    return std::numeric_limits<std::uint32_t>::max();
  return static_cast<std::uint32_t>(v);
}

// Indexes `pages` without a check, so the caller must have proved that `page` is in range:
// load_viewer_material refuses an empty document first, and render_viewer_page compares the index.
// A failed raster and a failed image both give kRenderFailed.
std::expected<gui::Image, std::string> render_page(const cloud_scene::PdfDocument& document,
                                                   std::uint32_t page) {
  const pdf::PixelSize size = page_render_size(document.pages[page]);
  auto raster = pdf::render_page_bgra(document.source, page, size.width, size.height);
  if (!raster) return std::unexpected(std::string(kRenderFailed));
  gui::Image image = pdf::image_from_bgra(std::move(raster->pixels), raster->width, raster->height);
  if (!image) return std::unexpected(std::string(kRenderFailed));
  return image;
}

// Reads `content.url` from the manifest and gives kNoWebAddress when either level is missing or
// has the wrong type. A link starts as an external page and becomes hosted courseware only when
// its parsed address matches the configured hosts.
std::expected<LoadedMaterial, std::string> web_link(const Json& manifest) {
  const Json* content =
      manifest.is_object() && manifest.contains("content") ? &manifest["content"] : nullptr;
  if (!content || !content->is_object() || !content->contains("url") ||
      !(*content)["url"].is_string())
    return std::unexpected(std::string(kNoWebAddress));
  auto address = scene::web_address::parse((*content)["url"].get<std::string>());
  if (!address) return std::unexpected(address.error());
  loaded::Web web{std::move(*address), library_web::ExternalPage{}};
  // The test reads `web.address` because `address` was moved from when `web` was built.
  if (scene::web_address::is_hosted_courseware(web.address, courseware_hosts()))
    web.origin.emplace<library_web::HostedCourseware>();
  return web;
}

// Loads in the background, then applies the result to the view if it still exists. The course and
// asset come by value because a coroutine outlives the call that started it, and references to the
// caller's objects could dangle across the co_await.
gui::Task<void> await_material(gui::WeakEntity<LibraryView> weak, gui::App& app, Course course,
                               Asset asset) {
  // Copied before `asset` is moved into the job, as the result is matched to the viewer by this
  // id.
  const std::string id = asset.id;
  gui::Task<std::expected<LoadedMaterial, std::string>> job =
      app.background().spawn([course = std::move(course), asset = std::move(asset)] {
        return load_viewer_material(course, asset);
      });
  auto result = co_await job;
  const bool alive = weak.update(app,
                                 [&](LibraryView& view, LibraryView::Cx& cx) {
                                   view.apply_viewer_material(id, std::move(result), cx);
                                 })
                         .has_value();
  // The update callback did not run, so `result` was not moved from and still holds its images. No
  // view is left to give them back, so they are dropped from the app here.
  if (!alive) {
    if (result) {
      if (auto* picture = std::get_if<loaded::Picture>(&*result); picture && picture->image)
        app.drop_image(picture->image->id());
      if (auto* pdf = std::get_if<loaded::Pdf>(&*result); pdf && pdf->page)
        app.drop_image(pdf->page->id());
    }
  }
}

struct RenderedPage {
  std::expected<gui::Image, std::string> page;
  gui::Image drawn;  // at the size the page before it was drawn at, when it has its proportions
};

// A page of another size than the one before it is scaled once it is first drawn instead.
gui::Image scaled_like(const gui::Image& page, int width, int height) {
  if (!page || width <= 0 || height <= 0 || page->width() <= 0 || page->height() <= 0)
    return nullptr;
  const double was = static_cast<double>(width) / height;
  const double is = static_cast<double>(page->width()) / page->height();
  // The tolerance allows for sides rounded to whole pixels. A 1447 by 2048 page against a drawn
  // 500 by 708 differs by about 0.0003, under 2/500 = 0.004, and is scaled; the same page turned
  // on its side differs by about 0.7 and is not.
  if (std::abs(was - is) > 2.0 / std::min(width, height)) return nullptr;
  return gui::ImageData::from_qimage(
      page->image().scaled(width, height, Qt::IgnoreAspectRatio, Qt::SmoothTransformation));
}

// Renders a turned-to page and its scaled copy in one background job, so both reach the view in
// the same update. The drawn size is the one recorded when the page was turned, and may be 0 by 0
// if nothing had been scaled yet.
gui::Task<void> await_page(gui::WeakEntity<LibraryView> weak, gui::App& app,
                           cloud_scene::PdfDocument document, std::string id, std::uint32_t page,
                           int drawn_width, int drawn_height) {
  gui::Task<RenderedPage> job =
      app.background().spawn([document = std::move(document), page, drawn_width, drawn_height] {
        RenderedPage out{render_viewer_page(document, page), nullptr};
        if (out.page) out.drawn = scaled_like(*out.page, drawn_width, drawn_height);
        return out;
      });
  RenderedPage result = co_await job;
  const bool alive = weak.update(app,
                                 [&](LibraryView& view, LibraryView::Cx& cx) {
                                   view.apply_viewer_page(id, page, std::move(result.page), cx,
                                                          std::move(result.drawn));
                                 })
                         .has_value();
  // With the view gone, the page and its scaled copy are two separate images, and each has to be
  // dropped.
  if (!alive && result.page && *result.page) app.drop_image((*result.page)->id());
  if (!alive && result.drawn) app.drop_image(result.drawn->id());
}

}  // namespace

// The one courseware cache, so that the board opens the packages the library unpacked.
std::filesystem::path courseware_cache_folder() {
  return base::data_folders::courseware_cache_dir();
}

const scene::web_address::CoursewareHosts& courseware_hosts() {
  return scene::web_address::configured_hosts();
}

// Scales both sides by one factor so that the longer becomes kPageLongerSide. A 595 by 842 page
// has the factor 2048/842, about 2.432, and gives 1447 by 2048. A page of 0 by 0 makes the
// products NaN, which saturated turns into 1 by 1.
pdf::PixelSize page_render_size(pdf::PageSize page) {
  const double w = page.width, h = page.height;
  const double longer = std::fmax(w, h);  // a NaN side is left out
  const double s = kPageLongerSide / longer;
  return {saturated(std::round(w * s)), saturated(std::round(h * s))};
}

// Fetches the manifest and bytes, then chooses the loader by the manifest's own `kind`, not by the
// asset's. It blocks while it fetches, unpacks and renders, so it belongs on a background thread;
// it touches no view state and reports each failure as text.
std::expected<LoadedMaterial, std::string> load_viewer_material(const Course& course,
                                                                const Asset& asset) {
  auto fetched =
      control::materials::read_asset_preview(course.client, course.tenant, course.course_id, asset);
  if (!fetched) return std::unexpected(fetched.error());
  // These names refer into `fetched`, so the branches can move the bytes out without copying a
  // large file. Each branch returns, so the bytes are moved from at most once.
  auto& [manifest, bytes] = *fetched;
  const Json* kind_field =
      manifest.is_object() && manifest.contains("kind") ? &manifest["kind"] : nullptr;
  const std::string kind =
      kind_field && kind_field->is_string() ? kind_field->get<std::string>() : "";
  if (kind == "web_link") return web_link(manifest);
  if (kind == "web_package") {
    auto original = ::materials::original_rendition(manifest);
    if (!original) return std::unexpected(original.error());
    auto folder = courseware::package::unpack(courseware_cache_folder(), original->first,
                                              original->second, bytes);
    if (!folder) return std::unexpected(folder.error());
    // A package has no address of its own on the web: it opens at the default entry, and the
    // origin carries the folder it was unpacked into.
    loaded::Web web{std::string(scene::web_address::kDefaultEntry), library_web::ExternalPage{}};
    web.origin.emplace<library_web::Package>().folder = folder->string();
    return web;
  }
  if (kind == "video") {
    auto file = cloud_scene::cache_class_video(std::move(bytes));
    if (!file) return std::unexpected(file.error());
    return loaded::Video{std::move(*file)};
  }
  if (kind == "pdf") {
    auto document = cloud_scene::cache_shared_pdf(asset.name, std::move(bytes));
    if (!document) return std::unexpected(document.error());
    // Page 0 is rendered next without a range check, so a document with no pages has to stop here.
    if (document->pages.empty()) return std::unexpected(std::string(kBadPage));
    auto page = render_page(*document, 0);
    if (!page) return std::unexpected(page.error());
    return loaded::Pdf{std::move(*document), std::move(*page)};
  }
  // Everything else is decoded as a picture, including a manifest with a missing or non-text kind,
  // so an unknown kind ends in the decoder's error if its bytes are no image.
  auto picture = load_image_checked(std::move(bytes), kViewerSide, kViewerSide);
  if (!picture) return std::unexpected(picture.error());
  gui::Image image = gui::ImageData::from_pixels(picture->bgra, picture->width, picture->height,
                                                 gui::ImageData::Format::Bgra);
  return loaded::Picture{std::move(image)};
}

std::expected<gui::Image, std::string> render_viewer_page(const cloud_scene::PdfDocument& document,
                                                          std::uint32_t page) {
  if (page >= document.pages.size()) return std::unexpected(std::string(kBadPage));
  return render_page(document, page);
}

namespace {

// Scales one picture in the background to the size painting asked for. The coroutine holds
// `source` by value, which keeps its pixels alive even if the viewer closes meanwhile. The source
// id and size go back with the result, so that the view can tell whether it still wants it.
gui::Task<void> scale_viewer_picture(gui::WeakEntity<LibraryView> weak, gui::App& app,
                                     gui::Image source, int width, int height) {
  gui::Task<gui::Image> job = app.background().spawn([source, width, height] {
    return gui::ImageData::from_qimage(
        source->image().scaled(width, height, Qt::IgnoreAspectRatio, Qt::SmoothTransformation));
  });
  gui::Image scaled = co_await job;
  const std::uint64_t id = source->id();
  const bool alive =
      weak.update(app,
                  [&](LibraryView& view, LibraryView::Cx& cx) {
                    view.apply_drawn_picture(id, width, height, std::move(scaled), cx);
                  })
          .has_value();
  if (!alive && scaled) app.drop_image(scaled->id());
}

}  // namespace

// --- the view's side

void LibraryView::paint_viewer_picture(const gui::Image& source, gui::Bounds at,
                                       gui::Window& window, Cx& cx) {
  if (!source || at.size.width <= 0 || at.size.height <= 0) return;
  const float s = window.scale_factor();
  // Layout units become device pixels, rounded up: a width of 400.5 at a scale factor of 1.5 is
  // 600.75, so 601. These whole numbers are the key the scaled copy is found by.
  const int w = static_cast<int>(std::ceil(at.size.width * s));
  const int h = static_cast<int>(std::ceil(at.size.height * s));
  if (source->width() == w && source->height() == h) {
    window.paint_image(at, source, {});
    return;
  }
  DrawnPicture& drawn = preview.viewer_drawn;
  if (drawn.source == source->id() && drawn.width == w && drawn.height == h) {
    if (drawn.ready) {
      window.paint_image(at, drawn.ready, {});
      return;
    }
  } else {
    if (drawn.ready) cx.app().drop_image(drawn.ready->id());
    // The new key is recorded before the job starts, with no ready image. The following paints at
    // this size match it and take the quick draw, instead of starting another job each frame.
    drawn = DrawnPicture{source->id(), w, h, nullptr};
    cx.spawn([source, w, h](gui::WeakEntity<LibraryView> weak, gui::App& app) {
        return scale_viewer_picture(weak, app, source, w, h);
      }).detach();
  }
  if (!window.paint_visible(at)) return;
  ++preview.quick_resamples;
  QPainter& p = window.painter();
  // The painter is shared by the whole window, so the changed smoothing hint is undone by the
  // restore below.
  p.save();
  p.setRenderHint(QPainter::SmoothPixmapTransform, false);
  p.drawImage(QRectF(at.left(), at.top(), at.size.width, at.size.height), source->image());
  p.restore();
  window.count_paint();
}

// Accepts a finished scale only if the picture and size are still the ones last painted, and
// repaints with it.
void LibraryView::apply_drawn_picture(std::uint64_t source, int width, int height,
                                      gui::Image scaled, Cx& cx) {
  if (!scaled) return;
  DrawnPicture& drawn = preview.viewer_drawn;
  // A ready copy may already be there: resizing from A to B and back to A while the first job runs
  // starts two jobs for A, and the second result must be dropped rather than overwrite the first.
  if (drawn.source != source || drawn.width != width || drawn.height != height || drawn.ready) {
    cx.app().drop_image(scaled->id());  // a size or a picture no longer drawn
    return;
  }
  drawn.ready = std::move(scaled);
  cx.notify();
}

// Replaces whatever the viewer shows. The earlier material is closed first so that its images are
// released, then the new one is selected and its load started. `asset` is still read after the
// close, so the reference must stay valid through it.
void LibraryView::open_viewer(const Asset& asset, Cx& cx) {
  close_viewer(cx);
  adding.add_menu_open = false;
  catalogue.selected = asset.id;
  // With no current version there is nothing to fetch: the viewer opens straight on a message that
  // it is still being processed, and no job starts.
  if (!asset.current_version_id) {
    const char* label = asset.kind == "presentation" ? "正在转换 PPT…" : "正在处理";
    preview.viewer = Viewer{asset, shown::Failed{std::string(label) + "，就绪后才能预览"}};
    cx.notify();
    return;
  }
  // The Loading state must stand before the result comes, as apply_viewer_material takes a result
  // only in that state.
  preview.viewer = Viewer{asset, shown::Loading{}};
  cx.spawn([course = course, asset = asset](gui::WeakEntity<LibraryView> weak,
                                            gui::App& app) mutable {
      return await_material(weak, app, std::move(course), std::move(asset));
    }).detach();
  cx.notify();
}

// Goes through open_viewer, so the neighbour gets the same closing, selection and load as a
// clicked material. Without a neighbour the viewer stays as it is.
void LibraryView::step_viewer(int delta, Cx& cx) {
  if (!preview.viewer) return;
  if (auto next = catalogue.neighbour_asset(preview.viewer->asset.id, delta, cx.app()))
    open_viewer(*next, cx);
}

// Moves the page number at once and lets the image follow: the old page stays visible until the
// render arrives. Turning twice quickly from page 2 starts renders for 3 and 4, and the one for 3
// is given back because the number is already 4.
void LibraryView::turn_viewer_page(int delta, Cx& cx) {
  if (!preview.viewer) return;
  auto* pdf = std::get_if<shown::Pdf>(&preview.viewer->shown);
  if (!pdf) return;
  // Signed 64-bit arithmetic keeps a step back from page 0 at -1, which clamps to 0; in unsigned
  // arithmetic it would wrap to a huge page. At either end the target equals the current page and
  // no render starts.
  const std::int64_t wanted = static_cast<std::int64_t>(pdf->page) + delta;
  const std::int64_t last =
      pdf->document.pages.empty() ? 0 : static_cast<std::int64_t>(pdf->document.pages.size()) - 1;
  const auto target = static_cast<std::uint32_t>(std::clamp<std::int64_t>(wanted, 0, last));
  if (target == pdf->page) return;
  pdf->page = target;
  // Pages of a document are mostly of one size: the new one comes already scaled to the size
  // the shown one is drawn at, so its first frame resamples nothing.
  cx.spawn([document = pdf->document, id = preview.viewer->asset.id, target,
            w = preview.viewer_drawn.width, h = preview.viewer_drawn.height](
               gui::WeakEntity<LibraryView> weak, gui::App& app) mutable {
      return await_page(weak, app, std::move(document), std::move(id), target, w, h);
    }).detach();
  cx.notify();
}

void LibraryView::close_viewer(Cx& cx) {
  preview.close(cx.app());
  cx.notify();
}

// Takes a load's result if the viewer still waits for this asset; otherwise its images are handed
// back. When one asset is opened twice, the first result to arrive ends the Loading state and the
// second counts as unwanted.
void LibraryView::apply_viewer_material(const std::string& id,
                                        std::expected<LoadedMaterial, std::string> result, Cx& cx) {
  const bool wanted = preview.viewer && preview.viewer->asset.id == id &&
                      std::holds_alternative<shown::Loading>(preview.viewer->shown);
  if (!wanted) {
    if (result) {
      if (auto* picture = std::get_if<loaded::Picture>(&*result))
        preview.hand_back(picture->image, cx.app());
      if (auto* pdf = std::get_if<loaded::Pdf>(&*result)) preview.hand_back(pdf->page, cx.app());
    }
    cx.notify();
    return;
  }
  if (!result) {
    preview.viewer->shown = shown::Failed{std::move(result.error())};
  } else if (auto* picture = std::get_if<loaded::Picture>(&*result)) {
    preview.viewer->shown = shown::Image{std::move(picture->image)};
  } else if (auto* pdf = std::get_if<loaded::Pdf>(&*result)) {
    preview.viewer->shown = shown::Pdf{std::move(pdf->document), 0, std::move(pdf->page)};
  } else if (auto* v = std::get_if<loaded::Video>(&*result)) {
    // A copy of the shared handle: the preview gets the path and, as its holder, the handle that
    // keeps the cached file in place while it plays.
    auto file = v->file;
    preview.viewer->shown =
        shown::Video{cx.new_entity<library_video::Preview>([&](library_video::Preview::Cx& c) {
          return library_video::Preview(file->path().string(), file, c);
        })};
  } else if (auto* w = std::get_if<loaded::Web>(&*result)) {
    preview.viewer->shown =
        shown::Web{cx.new_entity<library_web::Preview>([&](library_web::Preview::Cx& c) {
          return library_web::Preview(std::move(w->address), std::move(w->origin), c);
        })};
  }
  cx.notify();
}

// Applies a page render if that page is still the one wanted. Each image passed in ends up shown,
// handed back or dropped, whichever way the checks go.
void LibraryView::apply_viewer_page(const std::string& id, std::uint32_t page,
                                    std::expected<gui::Image, std::string> result, Cx& cx,
                                    gui::Image drawn) {
  auto* pdf = preview.viewer && preview.viewer->asset.id == id
                  ? std::get_if<shown::Pdf>(&preview.viewer->shown)
                  : nullptr;
  const bool current = pdf && pdf->page == page;
  // The scaled copy is useful only with the page it was made from, so it goes when that page is
  // stale or failed to render.
  if (drawn && !(current && result && *result)) {
    cx.app().drop_image(drawn->id());
    drawn.reset();
  }
  if (result) {
    if (current) {
      preview.hand_back(pdf->image, cx.app());
      pdf->image = std::move(*result);
      if (drawn && pdf->image) {
        if (preview.viewer_drawn.ready) cx.app().drop_image(preview.viewer_drawn.ready->id());
        // Fills the record that paint_viewer_picture looks up, so the next paint at this size
        // finds its copy ready. Braced initialisers run left to right, so the width and height are
        // read before `drawn` is moved from.
        preview.viewer_drawn =
            DrawnPicture{pdf->image->id(), drawn->width(), drawn->height(), std::move(drawn)};
      }
    } else {
      preview.hand_back(*result, cx.app());
    }
  } else if (current) {
    // Only a failure of the page still wanted replaces the view: a late one for a page turned
    // past, or for an earlier opening of this asset, would wipe what is shown now.
    preview.hand_back(pdf->image, cx.app());
    // This assignment destroys the Pdf that `pdf` points into, so its image had to be handed back
    // first and `pdf` must not be used afterwards.
    preview.viewer->shown = shown::Failed{std::move(result.error())};
  }
  cx.notify();
}

}  // namespace library
