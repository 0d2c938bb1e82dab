# Grouped compilation: several units of one folder compiled as one unit that includes them, so the headers
# they share are parsed once. Groups are made per folder, in name order, so a new file regroups only its
# own folder, and each group names its members by paths relative to the build folder, which sits at the
# same place in every clone: a fresh clone's groups are the same bytes, and the compiler cache serves them.
# Units of one group share one scope: file-local names must differ between the files of a folder, or one
# of them is compiled alone (listed in cmake/TestsCompiledAlone.cmake or cmake/LibraryUnitsCompiledAlone.cmake).
#
#   orvex_group_units(<out> <name> <size> <what> <unit>...)
#
# writes the groups of <unit>s (absolute paths) as <build folder>/<name>-<n>.cpp, each headed by a comment
# naming <what> it holds, and sets <out> to the groups and the units left in no group (a folder's last
# unit on its own).

function(orvex_group_units out name size what)
  set(units ${ARGN})
  list(SORT units)
  set(folders)
  foreach(unit IN LISTS units)
    get_filename_component(folder ${unit} DIRECTORY)
    list(APPEND folders ${folder})
  endforeach()
  list(REMOVE_DUPLICATES folders)
  # At the top of the build folder: a unit's __FILE__ is then the path the group spells, relative to the
  # build folder, which the compile options' prefix map turns into the path inside the source tree, as
  # for a unit compiled alone.
  set(group_dir ${CMAKE_BINARY_DIR})
  set(groups)
  set(index 0)
  foreach(folder IN LISTS folders)
    set(members)
    foreach(unit IN LISTS units)
      get_filename_component(unit_folder ${unit} DIRECTORY)
      if(unit_folder STREQUAL folder)
        list(APPEND members ${unit})
      endif()
    endforeach()
    list(LENGTH members count)
    set(start 0)
    while(start LESS count)
      list(SUBLIST members ${start} ${size} batch)
      math(EXPR start "${start} + ${size}")
      list(LENGTH batch batch_count)
      if(batch_count EQUAL 1)
        list(APPEND groups ${batch})
        continue()
      endif()
      set(text "// Generated: one compilation of several ${what}.\n")
      foreach(member IN LISTS batch)
        file(RELATIVE_PATH relative ${group_dir} ${member})
        string(APPEND text "#include \"${relative}\"\n")
      endforeach()
      set(group ${group_dir}/${name}-${index}.cpp)
      math(EXPR index "${index} + 1")
      # Written only when it changes, so a reconfigure recompiles nothing that stayed the same.
      set(old_text "")
      if(EXISTS ${group})
        file(READ ${group} old_text)
      endif()
      if(NOT old_text STREQUAL text)
        file(WRITE ${group} "${text}")
      endif()
      list(APPEND groups ${group})
    endwhile()
  endforeach()
  set(${out} ${groups} PARENT_SCOPE)
endfunction()

# The engine's own libraries and programs (the folders the top CMakeLists.txt names; not the tests, fuzz
# targets and benchmarks, nor the data builder, whose class builders all name their file-local hooks
# alike) are grouped the same way. Their units that only need to be linked in (the "_init" object libraries: global operators,
# registrations run by static initialisers) stay one object each, so the order in which their
# initialisers run stays as it was.
option(ORVEX_GROUPED_LIBRARIES "Compile the units of each engine library's folders in groups" ON)
set(ORVEX_LIBRARY_GROUP_SIZE 8 CACHE STRING "Engine library units in one group")
include(${CMAKE_CURRENT_LIST_DIR}/LibraryUnitsCompiledAlone.cmake)

#   orvex_group_library_targets(<dir>...)
#
# groups the C++ units of every library and executable declared under each <dir> (and its
# subdirectories). Called once, after those folders are added. Units the build generates, units with
# settings of their own and the listed ones are compiled alone.
function(orvex_group_library_targets)
  if(NOT ORVEX_GROUPED_LIBRARIES)
    return()
  endif()
  foreach(dir IN LISTS ARGN)
    get_property(targets DIRECTORY ${dir} PROPERTY BUILDSYSTEM_TARGETS)
    foreach(target IN LISTS targets)
      get_target_property(type ${target} TYPE)
      if(NOT type MATCHES "^(STATIC_LIBRARY|OBJECT_LIBRARY|SHARED_LIBRARY|EXECUTABLE)$" OR target MATCHES "_init$")
        continue()
      endif()
      get_target_property(sources ${target} SOURCES)
      get_target_property(source_dir ${target} SOURCE_DIR)
      set(kept)
      set(grouped)
      foreach(source IN LISTS sources)
        get_filename_component(path ${source} ABSOLUTE BASE_DIR ${source_dir})
        file(RELATIVE_PATH relative ${PROJECT_SOURCE_DIR} ${path})
        set(own_settings)
        if(path MATCHES "\\.cpp$" AND NOT source MATCHES "\\$<")
          foreach(property COMPILE_DEFINITIONS COMPILE_OPTIONS COMPILE_FLAGS INCLUDE_DIRECTORIES GENERATED)
            get_property(value SOURCE ${path} TARGET_DIRECTORY ${target} PROPERTY ${property})
            if(value)
              set(own_settings ON)
            endif()
          endforeach()
        endif()
        cmake_path(IS_PREFIX CMAKE_BINARY_DIR ${path} NORMALIZE in_build)
        if(NOT path MATCHES "\\.cpp$" OR source MATCHES "\\$<" OR own_settings OR in_build
           OR relative MATCHES "^\\.\\./" OR NOT EXISTS ${path}
           OR relative IN_LIST ORVEX_LIBRARY_UNITS_COMPILED_ALONE)
          list(APPEND kept ${source})
        else()
          list(APPEND grouped ${path})
        endif()
      endforeach()
      list(LENGTH grouped count)
      if(count LESS 2)
        continue()
      endif()
      orvex_group_units(groups group-${target} ${ORVEX_LIBRARY_GROUP_SIZE} "engine units" ${grouped})
      set_property(TARGET ${target} PROPERTY SOURCES ${kept} ${groups})
      # Inside a group every unit is an included file, and g++ warns of each class with a member of a
      # type in an unnamed namespace as if the class were declared in a header.
      if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
        target_compile_options(${target} PRIVATE $<$<COMPILE_LANGUAGE:CXX>:-Wno-subobject-linkage>)
      endif()
    endforeach()
    get_property(subdirs DIRECTORY ${dir} PROPERTY SUBDIRECTORIES)
    orvex_group_library_targets(${subdirs})
  endforeach()
endfunction()
