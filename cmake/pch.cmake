# Precompiled headers: the standard library, nlohmann, fmt, Qt, GoogleTest and our gui framework,
# which nearly every file parses, compiled once per set of compile flags and reused by every
# target with those flags. GCC's .gch files are large (a hundred megabytes or more each), so a
# target never gets one of its own: it takes the one of its family, made by a small host library
# with the family's flags. A .gch is valid only under the options it was made with (-fPIC and
# QT_NO_KEYWORDS where the gui is linked, FMT_SHARED where the core is, GoogleTest's definitions in
# its programs), so the family follows from what a target links. A mismatch is an error, not
# a silent slow build: CMake adds -Winvalid-pch, and our warnings are errors in CI.
include_guard(GLOBAL)

# g++ only (clang, the fuzz build, makes few targets and its PCH need other ccache settings).
# Off until a whole -O2 build passes with it: through a .gch, g++ 12 reports its own
# -Warray-bounds false positive inside libstdc++'s string concatenation (url_standard_test.cpp),
# which our -Werror makes an error.
option(PELU_PCH "Precompile the common headers, shared by the targets of one family of flags"
  OFF)
if(NOT CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
  set(PELU_PCH OFF)
endif()

set(PELU_PCH_STD <algorithm> <array> <atomic> <chrono> <cmath> <cstddef> <cstdint> <cstdio>
  <cstdlib> <cstring> <deque> <expected> <filesystem> <fstream> <functional> <limits> <map>
  <memory> <mutex> <optional> <set> <span> <stdexcept> <string> <string_view> <thread>
  <unordered_map> <utility> <variant> <vector>)
set(PELU_PCH_CORE ${PELU_PCH_STD} <nlohmann/json.hpp> <fmt/format.h>)
# Not QGuiApplication (nor QApplication): it declares X11's Display in the global namespace,
# which a file using our gui's Display would then find twice.
set(PELU_PCH_GUI ${PELU_PCH_CORE} <QBuffer> <QByteArray> <QCoreApplication> <QImage> <QPainter>
  <QString> <QWidget> [["desktop/gui/gui.hpp"]])
# A family whose targets compile fewer files than this gets no .gch: making one costs about as
# much as parsing its headers a few times.
set(PELU_PCH_MIN_SOURCES 8)

# _pelu_pch_links(<var> <target>): every target <target> links, directly or through others.
function(_pelu_pch_links var target)
  set(seen)
  set(queue)
  get_target_property(type ${target} TYPE)
  if(NOT type STREQUAL "INTERFACE_LIBRARY")
    get_target_property(direct ${target} LINK_LIBRARIES)
    if(direct)
      list(APPEND queue ${direct})
    endif()
  endif()
  while(queue)
    list(POP_FRONT queue item)
    string(REGEX REPLACE "^\\$<LINK_ONLY:(.*)>$" "\\1" item "${item}")
    if(item MATCHES "^\\$<" OR item IN_LIST seen)
      continue()
    endif()
    list(APPEND seen ${item})
    # A package's imported targets are seen only in the folder that found it: named, not followed.
    if(NOT TARGET "${item}")
      continue()
    endif()
    get_target_property(aliased ${item} ALIASED_TARGET)
    if(aliased)
      list(APPEND queue ${aliased})
    endif()
    get_target_property(more ${item} INTERFACE_LINK_LIBRARIES)
    if(more)
      list(APPEND queue ${more})
    endif()
  endwhile()
  set(${var} ${seen} PARENT_SCOPE)
endfunction()

# _pelu_pch_family(<var> <target>): the family whose .gch <target> can take, or "" for none.
function(_pelu_pch_family var target)
  set(${var} "" PARENT_SCOPE)
  get_target_property(type ${target} TYPE)
  get_target_property(options ${target} COMPILE_OPTIONS)
  get_target_property(imported ${target} IMPORTED)
  if(imported OR NOT type MATCHES "^(STATIC_LIBRARY|EXECUTABLE)$" OR options)
    return()
  endif()
  _pelu_pch_links(links ${target})
  set(tested OFF)
  if(type STREQUAL "EXECUTABLE" AND ("GTest::gtest_main" IN_LIST links
      OR "GTest::Main" IN_LIST links))
    set(tested ON)
  endif()
  if(target STREQUAL "gui" OR "gui" IN_LIST links)
    set(family gui)
  elseif(links MATCHES "(^|;)Qt6::")
    return()  # Qt without the gui's keywords off: too few files for a family of their own.
  elseif(target STREQUAL "core_base" OR "core_base" IN_LIST links)
    set(family core)
  else()
    return()
  endif()
  if(tested)
    string(APPEND family _test)
  endif()
  set(${var} ${family} PARENT_SCOPE)
endfunction()

# _pelu_pch_targets(<var> <dir>): the targets made under <dir>.
function(_pelu_pch_targets var dir)
  get_directory_property(found DIRECTORY ${dir} BUILDSYSTEM_TARGETS)
  get_directory_property(subdirs DIRECTORY ${dir} SUBDIRECTORIES)
  foreach(sub IN LISTS subdirs)
    _pelu_pch_targets(more ${sub})
    list(APPEND found ${more})
  endforeach()
  set(${var} ${found} PARENT_SCOPE)
endfunction()

# _pelu_pch_host(<family>): the family's host library, which compiles the .gch with the flags of
# the family's base (the gui or the core's base). Qt asks -fPIC of all its users, libraries and
# programs alike, so one .gch serves both.
function(_pelu_pch_host family)
  set(host pelu_pch_${family})
  set(source ${PROJECT_BINARY_DIR}/pch/${family}.cpp)
  file(CONFIGURE OUTPUT ${source} CONTENT "// The host of the ${family} precompiled headers.\n")
  add_library(${host} STATIC EXCLUDE_FROM_ALL ${source})
  if(family MATCHES "^gui")
    target_link_libraries(${host} PRIVATE gui)
    set(headers ${PELU_PCH_GUI})
  else()
    target_link_libraries(${host} PRIVATE core_base)
    set(headers ${PELU_PCH_CORE})
  endif()
  if(family MATCHES "_test$")
    target_link_libraries(${host} PRIVATE GTest::gmock GTest::gtest_main)
    list(APPEND headers <gtest/gtest.h>)
  endif()
  target_link_libraries(${host} PRIVATE pelu_warnings)
  target_precompile_headers(${host} PRIVATE ${headers})
endfunction()

# pelu_precompile_headers(): gives every target of the build its family's .gch. Call it once,
# after every target is made.
function(pelu_precompile_headers)
  if(NOT PELU_PCH)
    return()
  endif()
  if(PELU_BUILD_TESTS)
    find_package(GTest REQUIRED)  # for the tests' hosts, here in the top folder
  endif()
  _pelu_pch_targets(targets ${PROJECT_SOURCE_DIR})
  set(families)
  foreach(target IN LISTS targets)
    _pelu_pch_family(family ${target})
    if(NOT family)
      continue()
    endif()
    get_target_property(sources ${target} SOURCES)
    list(FILTER sources INCLUDE REGEX "\\.(cpp|cxx|cc)$")
    list(LENGTH sources count)
    if(NOT family IN_LIST families)
      list(APPEND families ${family})
      set(members_${family})
      set(count_${family} 0)
    endif()
    list(APPEND members_${family} ${target})
    math(EXPR count_${family} "${count_${family}} + ${count}")
  endforeach()
  # A target of no family with many files of its own (the local service) precompiles the
  # standard library for itself.
  foreach(target IN LISTS targets)
    _pelu_pch_family(family ${target})
    get_target_property(type ${target} TYPE)
    if(family OR NOT type MATCHES "^(STATIC_LIBRARY|EXECUTABLE)$")
      continue()
    endif()
    get_target_property(imported ${target} IMPORTED)
    get_target_property(sources ${target} SOURCES)
    list(FILTER sources INCLUDE REGEX "\\.(cpp|cxx|cc)$")
    list(LENGTH sources count)
    if(NOT imported AND count GREATER_EQUAL 20)
      target_precompile_headers(${target} PRIVATE ${PELU_PCH_STD})
      target_compile_options(${target} PRIVATE -fpch-preprocess)
    endif()
  endforeach()
  foreach(family IN LISTS families)
    if(count_${family} LESS PELU_PCH_MIN_SOURCES)
      continue()
    endif()
    _pelu_pch_host(${family})
    foreach(target IN LISTS members_${family} ITEMS pelu_pch_${family})
      if(NOT target STREQUAL "pelu_pch_${family}")
        target_precompile_headers(${target} REUSE_FROM pelu_pch_${family})
      endif()
      # A file that includes nothing (the tests' assertion guard, the sanitizer options) would
      # only pay for loading the .gch: it compiles without.
      get_target_property(sources ${target} SOURCES)
      get_target_property(dir ${target} SOURCE_DIR)
      if(target STREQUAL "pelu_pch_${family}")
        set(sources)  # the host's one file compiles the .gch
      endif()
      foreach(source IN LISTS sources)
        if(source MATCHES "\\.(cpp|cxx|cc)$" AND NOT source MATCHES "^\\$<")
          cmake_path(ABSOLUTE_PATH source BASE_DIRECTORY ${dir} OUTPUT_VARIABLE path)
          if(EXISTS ${path})
            file(STRINGS ${path} includes REGEX "^#include" LIMIT_COUNT 1)
            if(NOT includes)
              set_source_files_properties(${path} TARGET_DIRECTORY ${target} PROPERTIES
                SKIP_PRECOMPILE_HEADERS ON)
            endif()
          endif()
        endif()
      endforeach()
      # With ccache: the preprocessed output names the .gch, which ccache then hashes. The call
      # engine's GStreamer flags bring -pthread, whose _REENTRANT a .gch must match; beside
      # _GNU_SOURCE glibc gives it no meaning, so the whole family compiles with it.
      target_compile_options(${target} PRIVATE -fpch-preprocess -pthread)
    endforeach()
  endforeach()
endfunction()
