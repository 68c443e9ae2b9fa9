/*
 * Tries three sources in order: a courseware folder already on disk, the request's local file,
 * then the content fetched for the room. The last two give a manifest and bytes, which go through
 * one dispatch on the manifest's kind to a branch that checks and converts them. Each step reports
 * trouble as a Failure with a text instead of a partial result, and the first one ends the
 * conversion. The scene half of the result stays empty until the outermost function fills it after
 * a failure.
 */
#include "desktop/cloud_scene/content_loader.hpp"

#include <QByteArray>
#include <QImage>

#include "core/courseware/package/cache.hpp"
#include "core/materials/manifest.hpp"
#include "desktop/cloud_scene/local_cache.hpp"
#include "desktop/cloud_scene/room_rules.hpp"
#include "desktop/scene/picture_reader.hpp"

namespace cloud_scene {

namespace {

using base::json::Json;

// The nullopt is the scene, which the branches leave empty; load_material_content adds it once it
// sees that the final result is a Failure.
MaterialLoadResult failed(std::string_view text) {
  return MaterialLoadResult{std::nullopt, loaded::Failure{std::string(text)}};
}

// The type test has to come first because get_ref needs a string; a value of another type simply
// compares unequal.
bool is_text(const Json& value, std::string_view text) {
  return value.is_string() && value.get_ref<const std::string&>() == text;
}

// Used both for a folder found before any fetch and for one just unpacked, so the two routes give
// the same kind of page source.
MaterialLoadResult package_folder(const std::filesystem::path& folder) {
  return MaterialLoadResult{std::nullopt, loaded::WebPage{scene::SharedWebSource{
                                              std::string(scene::web_address::kDefaultEntry),
                                              scene::CoursewarePackage{folder.string(), false}}}};
}

// The adapter is checked before the address, so a link for another adapter reports that even when
// its url is missing too. A parse error passes on with its own text.
MaterialLoadResult web_link(const Json& manifest, const ContentSources& sources) {
  const Json& content = member(manifest, "content");
  if (!is_text(member(content, "adapterId"), kWebAdapter)) return failed(kOtherAdapter);
  const Json& url = member(content, "url");
  if (!url.is_string()) return failed(kNoWebAddress);
  auto address = scene::web_address::parse(url.get_ref<const std::string&>());
  if (!address) return failed(address.error());
  scene::SharedWebSource page{std::move(*address), scene::PlainAddress{}};
  // The page starts as a plain address and becomes hosted courseware only when it matches the
  // configured hosts. The test reads page.address because `address` has already been moved from.
  if (scene::web_address::is_hosted_courseware(page.address, sources.hosts))
    page.entry = scene::HostedCourseware{};
  return MaterialLoadResult{std::nullopt, loaded::WebPage{std::move(page)}};
}

// The file is cached before the manifest's page ids are read, because the cached copy supplies the
// page count they are checked against.
MaterialLoadResult pdf(const Json& manifest, std::vector<std::uint8_t> bytes,
                       const std::string& label) {
  auto cached = cache_shared_pdf(label, std::move(bytes));
  if (!cached) return failed(cached.error());
  const Json& pages = member(manifest, "pages");
  if (!pages.is_array()) return failed(kPdfNoPageIds);
  auto ids = manifest_page_ids(pages);
  if (!ids) return failed(ids.error());
  // Ids and pages are paired by position alone, so 3 ids for 4 pages must fail here rather than
  // leave the last page without an id.
  if (ids->size() != cached->pages.size()) return failed(kPdfPagesDiffer);
  auto sizes = std::make_shared<std::vector<scene::Vec2>>();
  sizes->reserve(cached->pages.size());
  // Filled in page order, so index i means the same page in the sizes and in the ids.
  for (const auto& page : cached->pages) sizes->push_back({page.width, page.height});
  return MaterialLoadResult{
      std::nullopt, loaded::Pdf{scene::PdfDocument{std::move(cached->source),
                                                   std::move(cached->name), std::move(sizes)},
                                std::move(*ids)}};
}

MaterialLoadResult video(std::vector<std::uint8_t> bytes) {
  auto cached = cache_class_video(std::move(bytes));
  if (!cached) return failed(cached.error());
  // The path's owner keeps the file: it goes when the board and the scene both let go.
  struct Held {
    SharedVideo file;
    std::string path;
  };
  // The returned pointer aliases: it points at the path text but counts references to the whole
  // Held, which also owns the file. A pointer to a separate string would let the file go while the
  // path was still in use.
  auto held = std::make_shared<const Held>(Held{*cached, (*cached)->path().string()});
  return MaterialLoadResult{std::nullopt,
                            loaded::Video{std::shared_ptr<const std::string>(held, &held->path)}};
}

// Only ever shrinks, keeping the proportions: with a side of 1024, a 2000x1000 image becomes
// 1024x512, while a 100x50 one stays as it is.
gui::Image fitted(const QImage& image, int side) {
  const QImage scaled =
      image.width() > side || image.height() > side
          ? image.scaled(side, side, Qt::KeepAspectRatio, Qt::SmoothTransformation)
          : image;
  return gui::ImageData::from_qimage(scaled);
}

MaterialLoadResult picture(const std::vector<std::uint8_t>& bytes, bool large) {
  if (bytes.empty()) return failed(kPictureFormat);
  auto image = scene::read_picture(QByteArray(reinterpret_cast<const char*>(bytes.data()),
                                              static_cast<qsizetype>(bytes.size())));
  if (!image) return failed(kPictureDecode);
  // Both sizes come from the full decoded image, so the large one is not limited by the preview.
  // It stays null unless asked for.
  loaded::Picture out{fitted(*image, kPreviewSide), large ? fitted(*image, kLargeSide) : nullptr};
  return MaterialLoadResult{std::nullopt, std::move(out)};
}

}  // namespace

// One missing or unreadable id fails the whole list instead of being skipped, since a skipped
// entry would shift every later id onto the wrong page.
std::expected<std::vector<base::Uuid>, std::string> manifest_page_ids(const Json& pages) {
  std::vector<base::Uuid> ids;
  if (!pages.is_array()) return std::unexpected(std::string(kPdfNoPageIds));
  for (const Json& page : pages) {
    const Json& id = member(page, "pageId");
    auto parsed =
        id.is_string() ? base::Uuid::parse(id.get_ref<const std::string&>()) : std::nullopt;
    if (!parsed) return std::unexpected(std::string(kPdfBadPageId));
    ids.push_back(*parsed);
  }
  return ids;
}

// Picture is the fallback for every kind not named here, a missing kind included, so unknown
// content ends as a picture or as one of the picture failures. `label` matters only to a PDF and
// `large` only to a picture.
MaterialLoadResult content_of(const Json& manifest, std::vector<std::uint8_t> bytes,
                              const std::string& label, bool large, const ContentSources& sources) {
  const Json& kind = member(manifest, "kind");
  if (is_text(kind, "web_package")) {
    auto original = materials::original_rendition(manifest);
    if (!original) return failed(original.error());
    auto folder = courseware::package::unpack(sources.courseware_cache, original->first,
                                              original->second, bytes);
    if (!folder) return failed(folder.error());
    return package_folder(*folder);
  }
  if (is_text(kind, "web_link")) return web_link(manifest, sources);
  if (is_text(kind, "pdf"))
    return pdf(manifest, std::move(bytes), label.empty() ? std::string(kPdfDefaultLabel) : label);
  if (is_text(kind, "video")) return video(std::move(bytes));
  return picture(bytes, large);
}

// A cached folder ends the load at once, before the local file or the fetch is tried.
MaterialLoadResult load_material_content(const MaterialLoadRequest& request,
                                         const ContentSources& sources) {
  const std::string id = request.object.to_string();
  auto& files = *sources.files;
  if (auto folder = control::scene::read_material(request.room, files, id))
    return package_folder(*folder);

  // Stays empty until one source delivers, and that emptiness decides both whether to fetch and
  // whether there is anything to convert.
  std::optional<control::scene::MaterialContent> content;
  if (request.local_file) {
    // The teacher's own copy, only while it still matches what was shared; else the service's.
    if (auto own = control::scene::material_manifest(request.room, files, id, *request.local_file))
      content = std::move(*own);
  }
  MaterialLoadResult result;
  if (!content) {
    // Stands in when the request carries no progress of its own.
    control::scene::Progress unused;
    auto fetched = control::scene::material_content(request.room, files, id,
                                                    request.progress ? *request.progress : unused);
    if (!fetched)
      result = failed(fetched.error());
    else
      content = std::move(*fetched);
  }
  // After a failed fetch this is skipped and `result` keeps the fetch error. The request's title
  // serves as the PDF label, and `near` asks for the large picture.
  if (content)
    result = content_of(content->manifest, std::move(content->bytes), request.title, request.near,
                        sources);
  // Catches fetch and conversion failures alike. If the scene cannot be read either, the scene
  // stays empty and the first failure's text still stands.
  if (std::holds_alternative<loaded::Failure>(result.content)) {
    if (auto scene = control::scene::read_scene(request.room)) result.scene = std::move(*scene);
  }
  return result;
}

// The closure owns the sources, so the loader can outlive the caller's copy; copies of the loader
// still share one `files` object through its shared pointer.
MaterialLoader content_loader(ContentSources sources) {
  return [sources = std::move(sources)](const MaterialLoadRequest& request) {
    return load_material_content(request, sources);
  };
}

}  // namespace cloud_scene
