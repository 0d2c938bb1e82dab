# Box2D, compiled static from the sources of Debian's box2d package (scripts/setup.sh unpacks them) with our
# patch applied: its tuning constants become variables the 2D settings write at run time, new fixtures take
# a run-time default restitution threshold, and a hook ends the body mass computation (the 2D rigid body's
# mass rule). The patched copy lives in the build folder; the unpacked sources stay stock for the benchmark.
find_path(ORVEX_BOX2D_SOURCE_DIR include/box2d/b2_common.h PATHS /usr/local/src/orvex/box2d-2.4.1
  NO_DEFAULT_PATH REQUIRED)
find_program(ORVEX_PATCH_PROGRAM patch REQUIRED)

set(ORVEX_BOX2D_PATCH ${CMAKE_CURRENT_LIST_DIR}/box2d-runtime-tuning.patch)
set(ORVEX_BOX2D_PATCHED_DIR ${CMAKE_BINARY_DIR}/_deps/box2d-patched)
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${ORVEX_BOX2D_PATCH})

file(SHA256 ${ORVEX_BOX2D_PATCH} orvex_box2d_patch_hash)
set(orvex_box2d_stamp ${ORVEX_BOX2D_PATCHED_DIR}/.orvex-patch)
set(orvex_box2d_applied "")
if(EXISTS ${orvex_box2d_stamp})
  file(READ ${orvex_box2d_stamp} orvex_box2d_applied)
endif()
if(NOT orvex_box2d_applied STREQUAL orvex_box2d_patch_hash)
  file(REMOVE_RECURSE ${ORVEX_BOX2D_PATCHED_DIR})
  file(COPY ${ORVEX_BOX2D_SOURCE_DIR}/include ${ORVEX_BOX2D_SOURCE_DIR}/src DESTINATION ${ORVEX_BOX2D_PATCHED_DIR})
  execute_process(COMMAND ${ORVEX_PATCH_PROGRAM} -p1 --batch --forward --quiet -i ${ORVEX_BOX2D_PATCH}
    WORKING_DIRECTORY ${ORVEX_BOX2D_PATCHED_DIR} RESULT_VARIABLE orvex_box2d_patch_result)
  if(NOT orvex_box2d_patch_result EQUAL 0)
    message(FATAL_ERROR "Box2D: ${ORVEX_BOX2D_PATCH} does not apply to ${ORVEX_BOX2D_SOURCE_DIR}")
  endif()
  file(WRITE ${orvex_box2d_stamp} ${orvex_box2d_patch_hash})
endif()

# Adds a Box2D library built from one source tree (patched or stock), static or shared as the engine's are.
function(orvex_add_box2d_library name root)
  file(GLOB_RECURSE sources ${root}/src/*.cpp)
  add_library(${name} ${ORVEX_LIBRARY_TYPE} ${sources})
  target_include_directories(${name} SYSTEM PUBLIC ${root}/include)
  target_include_directories(${name} PRIVATE ${root}/src)
  target_compile_options(${name} PRIVATE -w)
  set_target_properties(${name} PROPERTIES POSITION_INDEPENDENT_CODE ON)
endfunction()

orvex_add_box2d_library(orvex_box2d ${ORVEX_BOX2D_PATCHED_DIR})
