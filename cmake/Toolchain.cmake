# Compiler settings shared by every target.

find_program(ORVEX_CCACHE ccache)
if(ORVEX_CCACHE)
  # Paths under the clone are hashed relative to it and the working directory is left out, so a fresh clone
  # elsewhere on the same machine (CI's) reuses what an earlier build of the same sources compiled. The
  # sloppiness lets units built with a precompiled header be cached at all.
  set(ORVEX_CCACHE_LAUNCHER env CCACHE_BASEDIR=${CMAKE_SOURCE_DIR} CCACHE_NOHASHDIR=1
    CCACHE_SLOPPINESS=pch_defines,time_macros ${ORVEX_CCACHE})
  set(CMAKE_C_COMPILER_LAUNCHER ${ORVEX_CCACHE_LAUNCHER})
  set(CMAKE_CXX_COMPILER_LAUNCHER ${ORVEX_CCACHE_LAUNCHER})
  # Debug information then names the clone-relative path instead of the first clone's.
  add_compile_options(-fdebug-prefix-map=${CMAKE_SOURCE_DIR}=.)
endif()

# Release keeps assertions on: CI runs it, and a broken invariant must stop there, not in a user's game.
set(CMAKE_C_FLAGS_RELEASE "-O2 -g1" CACHE STRING "" FORCE)
set(CMAKE_CXX_FLAGS_RELEASE "-O2 -g1" CACHE STRING "" FORCE)

add_compile_options(-Wall -Wextra -mcx16 -fno-strict-aliasing)
# __FILE__ in a log report reads as the path inside the source tree, the same in every checkout and build
# folder. Ninja names sources relative to a build folder inside the tree ("../../Runtime/..."), and by
# their absolute path otherwise.
add_compile_options(-fmacro-prefix-map=${CMAKE_SOURCE_DIR}/=)
file(RELATIVE_PATH ORVEX_SOURCE_FROM_BUILD ${CMAKE_BINARY_DIR} ${CMAKE_SOURCE_DIR})
string(REGEX REPLACE "/$" "" ORVEX_SOURCE_FROM_BUILD "${ORVEX_SOURCE_FROM_BUILD}")
if(ORVEX_SOURCE_FROM_BUILD AND NOT IS_ABSOLUTE "${ORVEX_SOURCE_FROM_BUILD}")
  add_compile_options(-fmacro-prefix-map=${ORVEX_SOURCE_FROM_BUILD}/=)
endif()
# The global operator new returns null on exhaustion instead of throwing; -fcheck-new keeps a
# constructor from ever running on that null.
add_compile_options($<$<COMPILE_LANGUAGE:CXX>:-fcheck-new>)

set(THREADS_PREFER_PTHREAD_FLAG ON)
find_package(Threads REQUIRED)

# A library linked even when no symbol of it is referenced (--as-needed would drop it): the OpenGL ES
# back end finds GL's entry points by name in the running image.
set(CMAKE_LINK_LIBRARY_USING_ORVEX_KEEP_LINKED
  "LINKER:--push-state,--no-as-needed" "<LINK_ITEM>" "LINKER:--pop-state")
set(CMAKE_LINK_LIBRARY_USING_ORVEX_KEEP_LINKED_SUPPORTED TRUE)

# The sanitizer presets build the engine's libraries as shared libraries: each of their test programs then
# links in seconds to a few megabytes, where a static link copies some 230 MB of instrumented code into every
# one of them. The release build links statically, as the player ships.
option(ORVEX_SHARED_LIBRARIES "Build the engine's libraries as shared libraries" OFF)
if(ORVEX_SHARED_LIBRARIES)
  set(ORVEX_LIBRARY_TYPE SHARED)
else()
  set(ORVEX_LIBRARY_TYPE STATIC)
endif()

#   orvex_link_in(<library> <object library>)
#
# links the objects of <object library> (units whose only job is to be linked in: registrations run by
# static initialisers) into every program that links <library>. A shared library that links <library>
# leaves them to its programs, so that each registers once.
function(orvex_link_in library objects)
  if(ORVEX_SHARED_LIBRARIES)
    target_link_libraries(${library} INTERFACE
      "$<$<STREQUAL:$<TARGET_PROPERTY:TYPE>,EXECUTABLE>:$<TARGET_OBJECTS:${objects}>>")
  else()
    target_link_libraries(${library} INTERFACE $<TARGET_OBJECTS:${objects}>)
  endif()
  add_dependencies(${library} ${objects})
endfunction()
