#include "core/stray/stray.hpp"
