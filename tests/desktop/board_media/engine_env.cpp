// One browser engine and application object for the whole program.
#include "media_harness.hpp"

[[maybe_unused]] auto* const engine =
    ::testing::AddGlobalTestEnvironment(new scene::testing::Engine);
