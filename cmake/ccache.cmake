find_program(CCACHE_PROGRAM ccache)
if(CCACHE_PROGRAM)
  # With precompiled headers ccache cannot see the macros and the time macros a .gch holds, nor
  # tell a .gch just made (or restored from the cache) from one changed under it: it must be told
  # to trust them, or every file that takes one misses. ccache 4.7 takes its settings from the
  # environment only.
  if(PELU_PCH)
    find_program(PELU_ENV_PROGRAM env REQUIRED)
    set(CMAKE_CXX_COMPILER_LAUNCHER ${PELU_ENV_PROGRAM}
      CCACHE_SLOPPINESS=pch_defines,time_macros,include_file_mtime,include_file_ctime
      "${CCACHE_PROGRAM}")
  else()
    set(CMAKE_CXX_COMPILER_LAUNCHER "${CCACHE_PROGRAM}")
  endif()
endif()
