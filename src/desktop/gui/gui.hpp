#pragma once
// Everything a view needs.
#include "desktop/gui/app/app.hpp"
#include "desktop/gui/app/assets.hpp"
#include "desktop/gui/elements/div.hpp"
#include "desktop/gui/elements/lists.hpp"
#include "desktop/gui/elements/media_elements.hpp"
#include "desktop/gui/elements/text.hpp"
#include "desktop/gui/window/hosted_view.hpp"
#include "desktop/gui/window/image.hpp"
#include "desktop/gui/window/paint.hpp"
#include "desktop/gui/window/raster.hpp"
#include "desktop/gui/window/view.hpp"
#include "desktop/gui/window/window.hpp"
