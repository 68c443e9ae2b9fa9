#pragma once
// The service's stand-in for its PowerPoint conversion: a .pptx upload becomes a courseware deck
// of its own making, one page per slide the presentation holds, packed as the stored ZIP that the
// client unpacks like any courseware package.
#include <cstddef>
#include <string>
#include <string_view>

namespace local_service {

// The slides ("ppt/slides/slide{n}.xml") that the ZIP's central directory names; 0 for a file
// that is not a readable ZIP.
std::size_t pptx_slide_count(std::string_view bytes);

// A deck of `pages` pages (at least one) that turns with the window bar's stepper and keeps
// {"page": n, "steps": []} as its shared state.
std::string deck_package(std::size_t pages);

}  // namespace local_service
