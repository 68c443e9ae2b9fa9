#pragma once
// One lesson preparation of the course as a chip of the library's preparation tabs.
#include "core/model/service/preparation.hpp"
#include "desktop/gui/elements/div.hpp"
#include "desktop/library/library_view.hpp"

namespace library {

// "prep-{id}" labelled with the title; the open preparation pale with accent text, the others on
// the screen colour with muted text. While the view is busy it is dimmed and does nothing;
// otherwise it opens its preparation.
gui::Div preparation_chip(LibraryView& view, const model::service::Summary& summary,
                          LibraryView::Cx& cx);

}  // namespace library
