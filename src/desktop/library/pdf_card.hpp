#pragma once
// A PDF card's picture when the service has none worth showing: the document's first page,
// rendered here (off the UI thread: the caller runs it in the background).
#include <cstdint>
#include <expected>
#include <string>
#include <vector>

#include "desktop/library/presentation.hpp"

namespace library {

// A thumbnail this small is the service's stand-in, not a picture of the page.
inline constexpr int kStandInSide = 32;
bool needs_own_pdf_picture(const std::optional<Picture>& from_service);

// The first page fitted into the card's box, on white, opaque; the reading error otherwise
// ("PDF 没有页面" for a document without pages or with an empty first page).
std::expected<Picture, std::string> pdf_first_page_picture(std::vector<std::uint8_t> bytes,
                                                           int max_width = kThumbnailWidth,
                                                           int max_height = kThumbnailHeight);

}  // namespace library
