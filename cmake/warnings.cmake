# Warnings for our own targets; third-party headers come in as system includes.
add_library(pelu_warnings INTERFACE)
target_compile_options(pelu_warnings INTERFACE -Wall -Wextra -Wpedantic -Wshadow=local
  -Wnon-virtual-dtor -Wno-missing-field-initializers)
# CI turns warnings into errors (PELU_WERROR); system headers never warn, so only ours count.
option(PELU_WERROR "Treat warnings in our own code as errors" OFF)
if(PELU_WERROR)
  target_compile_options(pelu_warnings INTERFACE -Werror)
endif()
