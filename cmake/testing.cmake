find_package(GTest REQUIRED)
include(GoogleTest)

# pelu_test(<name> SOURCES <files...> LIBS <targets...>): one GoogleTest program, its cases
# registered with CTest when ctest runs (not at build time).
function(pelu_test name)
  cmake_parse_arguments(T "" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${T_SOURCES} ${PROJECT_SOURCE_DIR}/tests/support/assertions_on.cpp)
  target_link_libraries(${name} PRIVATE ${T_LIBS} GTest::gmock GTest::gtest_main pelu_warnings)
  target_compile_definitions(${name} PRIVATE PELU_SOURCE_DIR="${PROJECT_SOURCE_DIR}")
  target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR}/tests)
  # NO_PRETTY_VALUES: a case is named by its generator (or number), never by printed values.
  gtest_discover_tests(${name} DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 60 NO_PRETTY_VALUES
    PROPERTIES ENVIRONMENT "QT_QPA_PLATFORM=offscreen")
endfunction()
