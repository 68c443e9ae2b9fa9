// One browser engine and application object for the whole program.
#include "web_engine_environment.hpp"

[[maybe_unused]] auto* const engine =
    ::testing::AddGlobalTestEnvironment(new scene::testing::Engine);
