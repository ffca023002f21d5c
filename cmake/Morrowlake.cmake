# Shared flags for our own targets (third-party code is built without them).
function(morrowlake_target_defaults target)
  target_compile_options(${target} PRIVATE -Wall -Wextra -Wno-unused-parameter)
  # Once it inlines (-O1 and up), g++ 12 takes asio's coroutine-frame allocation, a class
  # operator new and delete that recycle memory through the thread, for a mismatched pair.
  if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU" AND CMAKE_CXX_COMPILER_VERSION VERSION_LESS 13)
    target_compile_options(${target} PRIVATE -Wno-mismatched-new-delete)
  endif()
  if(MORROWLAKE_WARNINGS_AS_ERRORS)
    target_compile_options(${target} PRIVATE -Werror)
  endif()
  if(MORROWLAKE_SANITIZE)
    target_compile_options(${target} PRIVATE -fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined)
    target_link_options(${target} PUBLIC -fsanitize=address,undefined)
  endif()
endfunction()

# Unity builds: a library's or a test program's files compiled several to a unit (eight unless
# BATCH says), so the headers they share are parsed, and the templates they share generated, once
# per unit instead of once per file.
option(MORROWLAKE_UNITY_BUILD "Compile our libraries and test programs in batches of files" OFF)
function(morrowlake_unity_build target)
  cmake_parse_arguments(PARSE_ARGV 1 unity "" "BATCH" "")
  if(NOT unity_BATCH)
    set(unity_BATCH 8)
  endif()
  if(MORROWLAKE_UNITY_BUILD)
    set_target_properties(${target} PROPERTIES UNITY_BUILD ON UNITY_BUILD_BATCH_SIZE ${unity_BATCH})
    # In a batch the files after the first count as headers to g++, which then takes every
    # coroutine frame or lambda of theirs for a type that should not have internal linkage.
    target_compile_options(${target} PRIVATE -Wno-subobject-linkage)
  endif()
endfunction()

# A library made of every source below `dir`; an interface library while it has none yet.
function(morrowlake_library name dir)
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS ${dir}/*.cpp)
  if(sources)
    add_library(${name} ${MORROWLAKE_LIBRARY_TYPE} ${sources})
    target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR})
    morrowlake_target_defaults(${name})
    morrowlake_unity_build(${name})
  else()
    add_library(${name} INTERFACE)
    target_include_directories(${name} INTERFACE ${PROJECT_SOURCE_DIR})
  endif()
endfunction()

function(morrowlake_link name visibility)
  get_target_property(type ${name} TYPE)
  if(type STREQUAL "INTERFACE_LIBRARY")
    target_link_libraries(${name} INTERFACE ${ARGN})
  else()
    target_link_libraries(${name} ${visibility} ${ARGN})
  endif()
endfunction()

# The heavy third-party and standard headers most of a library's files parse (JSON, asio's
# coroutines), compiled once per library instead of once per file.
set(MORROWLAKE_PRECOMPILED_HEADERS
  <nlohmann/json.hpp>
  <asio/any_io_executor.hpp> <asio/awaitable.hpp> <asio/co_spawn.hpp> <asio/detached.hpp>
  <asio/strand.hpp> <asio/use_awaitable.hpp>
  <algorithm> <chrono> <filesystem> <functional> <map> <memory> <mutex> <optional> <set>
  <string> <string_view> <unordered_map> <vector>)
function(morrowlake_precompile_headers target)
  get_target_property(type ${target} TYPE)
  if(NOT type STREQUAL "INTERFACE_LIBRARY")
    target_precompile_headers(${target} PRIVATE ${MORROWLAKE_PRECOMPILED_HEADERS})
  endif()
endfunction()
