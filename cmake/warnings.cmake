# Warnings for our own targets; third-party headers come in as system includes. Clang (the fuzz
# build) has no local-only shadow warning, and reports libstdc++ 12 calling its own deprecated
# get_temporary_buffer from std::stable_sort; g++, the main compiler, checks both.
add_library(pelu_warnings INTERFACE)
target_compile_options(pelu_warnings INTERFACE -Wall -Wextra -Wpedantic
  $<$<CXX_COMPILER_ID:GNU>:-Wshadow=local> $<$<CXX_COMPILER_ID:Clang>:-Wno-deprecated-declarations>
  -Wnon-virtual-dtor -Wno-missing-field-initializers)
# Under the sanitizers GCC 12 reports uninitialised reads inside libstdc++'s own std::function
# as std::regex builds it; the release build keeps the check for our code.
if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU" AND CMAKE_CXX_FLAGS MATCHES "-fsanitize=address")
  target_compile_options(pelu_warnings INTERFACE -Wno-maybe-uninitialized)
endif()
# CI turns warnings into errors (PELU_WERROR); system headers never warn, so only ours count.
option(PELU_WERROR "Treat warnings in our own code as errors" OFF)
if(PELU_WERROR)
  target_compile_options(pelu_warnings INTERFACE -Werror)
endif()
