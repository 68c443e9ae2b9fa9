#pragma once
// The UI kit: palette, helpers and widget builders.
#include "desktop/workspace/ui/basics.hpp"
#include "desktop/workspace/ui/buttons.hpp"
#include "desktop/workspace/ui/control_hint.hpp"
#include "desktop/workspace/ui/legend_and_menu.hpp"
#include "desktop/workspace/ui/local_time.hpp"
#include "desktop/workspace/ui/palette.hpp"
#include "desktop/workspace/ui/sidebar_icons.hpp"
#include "desktop/workspace/ui/time_label.hpp"
#include "desktop/workspace/ui/volume_control.hpp"
