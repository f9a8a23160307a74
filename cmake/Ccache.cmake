# Compiles go through ccache when it is installed, so a second build of the same sources (a
# CI run, another preset's directory, a branch switched back) only links. A launcher given
# on the command line wins.
if(COINRIG_CCACHE AND NOT CMAKE_CXX_COMPILER_LAUNCHER)
  find_program(COINRIG_CCACHE_PROGRAM ccache)
  if(COINRIG_CCACHE_PROGRAM)
    # Files that include a precompiled header are cached only with the first two; the
    # header itself is written moments before the files that use it, which the last two
    # allow (Ninja orders the two, so the race they guard against cannot happen here).
    set(CMAKE_CXX_COMPILER_LAUNCHER
        env CCACHE_SLOPPINESS=pch_defines,time_macros,include_file_mtime,include_file_ctime
        ${COINRIG_CCACHE_PROGRAM})
    message(STATUS "Compiling through ${COINRIG_CCACHE_PROGRAM}")
  endif()
endif()
