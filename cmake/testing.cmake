find_package(GTest REQUIRED)
include(GoogleTest)

# Every test case runs through this launcher, in a fresh scratch home of its own, so that a run
# leaves the home of whoever runs it as it was (Qt keeps its file-dialog history under the config
# folder, and warns without a runtime folder) and no two cases share a file. A failing case's home is kept beside the test log (Testing/Temporary). Prefix add_test
# commands with it; the GoogleTest programs take it as the runner of their discovery and of each
# case. The homes live in the system's temporary folder, not the build tree: a case's Unix
# sockets sit inside its home, and their paths must stay within 107 bytes wherever the checkout is.
set(PELU_TEST_LAUNCHER ${PROJECT_SOURCE_DIR}/scripts/case-home /tmp
  ${CMAKE_BINARY_DIR}/Testing/Temporary/failed-homes)

# pelu_test(<name> SOURCES <files...> LIBS <targets...>): one GoogleTest program, its cases
# registered with CTest when ctest runs (not at build time).
# PROCESSORS reserves slots of a parallel run for heavy programs; LABELS labels every case.
function(pelu_test name)
  cmake_parse_arguments(T "" "PROCESSORS;LABELS" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${T_SOURCES} ${PROJECT_SOURCE_DIR}/tests/support/assertions_on.cpp)
  target_link_libraries(${name} PRIVATE ${T_LIBS} GTest::gmock GTest::gtest_main pelu_warnings)
  # The version the build stamps into the program, for tests that see it shown.
  target_compile_definitions(${name} PRIVATE PELU_SOURCE_DIR="${PROJECT_SOURCE_DIR}"
    PELU_VERSION="${PROJECT_VERSION}")
  target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR}/tests)
  set_target_properties(${name} PROPERTIES CROSSCOMPILING_EMULATOR "${PELU_TEST_LAUNCHER}")
  # NO_PRETTY_VALUES: a case is named by its generator (or number), never by printed values.
  if(NOT T_PROCESSORS)
    set(T_PROCESSORS 1)
  endif()
  set(labels)
  if(T_LABELS)
    set(labels LABELS ${T_LABELS})
  endif()
  gtest_discover_tests(${name} DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 60 NO_PRETTY_VALUES
    PROPERTIES ENVIRONMENT "QT_QPA_PLATFORM=offscreen" PROCESSORS ${T_PROCESSORS} ${labels})
endfunction()
