# Managed assemblies: one declaration source each, turned by Tools/metagen into the metadata file, one
# header per assembly and the registration tables of the set.
#
#   travik_add_assembly(<set> <Assembly>.decl)      one call per assembly, core library first
#   travik_add_metadata(<set> TARGET <name> [OUTPUT_DIR <dir>])
#
# travik_add_metadata makes an OBJECT library <name> holding the registration unit; linking it brings
# the generated headers (include "<Assembly>.h") and the runtime. The target <name>_headers is done when
# the headers are written. The metadata file is written to
# <dir>/global-metadata.dat (default: <current binary dir>/<set>), and <dir> is left in the variable
# <set>_METADATA_DIR of the caller.

set(TRAVIK_METAGEN ${CMAKE_CURRENT_LIST_DIR}/../Tools/metagen/metagen.py)
set(TRAVIK_METAGEN_PYTHON /usr/bin/python3)

function(travik_add_assembly set source)
  get_filename_component(path ${source} ABSOLUTE)
  set_property(GLOBAL APPEND PROPERTY TRAVIK_ASSEMBLIES_${set} ${path})
endfunction()

function(travik_add_metadata set)
  cmake_parse_arguments(ARG "" "TARGET;OUTPUT_DIR" "" ${ARGN})
  if(NOT ARG_TARGET)
    message(FATAL_ERROR "travik_add_metadata(${set}): TARGET is required")
  endif()
  get_property(sources GLOBAL PROPERTY TRAVIK_ASSEMBLIES_${set})
  if(NOT sources)
    message(FATAL_ERROR "travik_add_metadata(${set}): no assembly was added with travik_add_assembly")
  endif()
  if(NOT ARG_OUTPUT_DIR)
    set(ARG_OUTPUT_DIR ${CMAKE_CURRENT_BINARY_DIR}/${set})
  endif()
  set(headers)
  foreach(source ${sources})
    # The file name is the assembly name; metagen checks that the declaration agrees.
    get_filename_component(assembly ${source} NAME_WLE)
    list(APPEND headers ${ARG_OUTPUT_DIR}/include/${assembly}.h)
  endforeach()
  get_filename_component(tool_dir ${TRAVIK_METAGEN} DIRECTORY)
  file(GLOB tool_sources CONFIGURE_DEPENDS ${tool_dir}/*.py ${tool_dir}/metagen_lib/*.py)
  add_custom_command(
    OUTPUT ${ARG_OUTPUT_DIR}/global-metadata.dat ${ARG_OUTPUT_DIR}/TravikRegistration.cpp ${headers}
    # -B: no byte-code caches written into the source tree.
    COMMAND ${TRAVIK_METAGEN_PYTHON} -B ${TRAVIK_METAGEN} --set ${set} --out ${ARG_OUTPUT_DIR} ${sources}
    DEPENDS ${sources} ${tool_sources}
    COMMENT "metagen: managed metadata of ${set}"
    VERBATIM)
  add_library(${ARG_TARGET} OBJECT ${ARG_OUTPUT_DIR}/TravikRegistration.cpp)
  # For code compiled against the headers without linking these tables: it waits for them to be written.
  add_custom_target(${ARG_TARGET}_headers DEPENDS ${headers})
  target_include_directories(${ARG_TARGET} PUBLIC ${ARG_OUTPUT_DIR}/include)
  target_link_libraries(${ARG_TARGET} PUBLIC travik_runtime)
  # An invoker calls each body through a pointer whose self parameter is void*: the same call on every
  # ABI, but not the declared type that clang's function sanitizer compares when a raise constructs its
  # exception through the invoker.
  if(CMAKE_CXX_COMPILER_ID MATCHES "Clang")
    target_compile_options(${ARG_TARGET} PRIVATE -fno-sanitize=function)
  endif()
  # Method bodies link these tables. The runtime tells whose frame a return address is by the start of
  # the function holding it, so each body's code must stay one piece: GCC would otherwise move the rarely
  # run blocks of a body (an exception handler and what follows it) into a separate cold part, whose
  # frames would belong to no method.
  if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
    target_compile_options(${ARG_TARGET} PUBLIC -fno-reorder-blocks-and-partition)
  endif()
  # A body that ends by calling another would otherwise jump to it, leaving no return address of its
  # own on the stack, so its frame would be missing from stack traces. Only the bodies: the tables'
  # internal-call wrappers and invokers may still jump on to the native or the body they call (a
  # wrapper's frame is no managed code of its own and the stack text drops it).
  if(CMAKE_CXX_COMPILER_ID MATCHES "GNU|Clang")
    target_compile_options(${ARG_TARGET} INTERFACE -fno-optimize-sibling-calls)
  endif()
  set(${set}_METADATA_DIR ${ARG_OUTPUT_DIR} PARENT_SCOPE)
endfunction()
