# Warnings for our own targets; third-party headers come in as system includes.
add_library(pelu_warnings INTERFACE)
target_compile_options(pelu_warnings INTERFACE -Wall -Wextra -Wpedantic -Wshadow=local
  -Wnon-virtual-dtor -Wno-missing-field-initializers)
