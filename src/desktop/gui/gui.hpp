#pragma once
// Everything a view needs.
#include "desktop/gui/app.hpp"
#include "desktop/gui/assets.hpp"
#include "desktop/gui/div.hpp"
#include "desktop/gui/hosted_view.hpp"
#include "desktop/gui/image.hpp"
#include "desktop/gui/lists.hpp"
#include "desktop/gui/media_elements.hpp"
#include "desktop/gui/paint.hpp"
#include "desktop/gui/raster.hpp"
#include "desktop/gui/text.hpp"
#include "desktop/gui/view.hpp"
#include "desktop/gui/window.hpp"
