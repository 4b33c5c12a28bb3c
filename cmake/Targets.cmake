# trx_library(<name> <folder> [SUBFOLDERS ...] DEPS ...): a static library made of every .cpp/.c file directly in
# <folder> and in each of its SUBFOLDERS (paths below <folder>, for code that cannot be a library of its own
# because it and the folder's code need each other).
# Sources are globbed so that adding a class is adding its two files; a folder with no sources yet
# becomes an interface library so that its dependants still link. A folder that is not there stops the
# configuration with its name: a mistyped or moved folder would otherwise build an empty library.
function(trx_library name folder)
  cmake_parse_arguments(ARG "" "" "SUBFOLDERS;DEPS" ${ARGN})
  set(folders ${folder})
  foreach(subfolder ${ARG_SUBFOLDERS})
    list(APPEND folders ${folder}/${subfolder})
  endforeach()
  set(sources)
  foreach(source_folder ${folders})
    if(NOT IS_DIRECTORY ${CMAKE_SOURCE_DIR}/${source_folder})
      message(FATAL_ERROR "trx_library(${name}): the source folder ${source_folder} does not exist")
    endif()
    file(GLOB folder_sources CONFIGURE_DEPENDS
      ${CMAKE_SOURCE_DIR}/${source_folder}/*.cpp ${CMAKE_SOURCE_DIR}/${source_folder}/*.c)
    list(APPEND sources ${folder_sources})
  endforeach()
  if(sources)
    add_library(${name} STATIC ${sources})
    target_include_directories(${name} PUBLIC ${CMAKE_SOURCE_DIR} ${CMAKE_BINARY_DIR}/generated)
    target_link_libraries(${name} PUBLIC ${ARG_DEPS})
  else()
    add_library(${name} INTERFACE)
    target_include_directories(${name} INTERFACE ${CMAKE_SOURCE_DIR} ${CMAKE_BINARY_DIR}/generated)
    target_link_libraries(${name} INTERFACE ${ARG_DEPS})
  endif()
endfunction()

# trx_crash_time_check(<library> [BELOW ...]): after each build of <library>, scripts/check-crash-time.sh
# checks that its objects, and the objects of the BELOW libraries they call into, call nothing that
# allocates or locks; the build stops naming each offending object and call.
function(trx_crash_time_check library)
  cmake_parse_arguments(ARG "" "" "BELOW" ${ARGN})
  set(archives $<TARGET_FILE:${library}>)
  foreach(below ${ARG_BELOW})
    list(APPEND archives $<TARGET_FILE:${below}>)
  endforeach()
  set(stamp ${CMAKE_CURRENT_BINARY_DIR}/${library}.crash-time-checked)
  add_custom_command(OUTPUT ${stamp}
    COMMAND ${CMAKE_COMMAND} -E env NM=${CMAKE_NM} sh ${CMAKE_SOURCE_DIR}/scripts/check-crash-time.sh ${archives}
    COMMAND ${CMAKE_COMMAND} -E touch ${stamp}
    DEPENDS ${library} ${ARG_BELOW} ${CMAKE_SOURCE_DIR}/scripts/check-crash-time.sh
    COMMENT "Checking that ${library} calls nothing that allocates or locks"
    VERBATIM)
  add_custom_target(${library}_crash_time_check ALL DEPENDS ${stamp})
endfunction()

# trx_test(<name> <folder> [SHARDS n] DEPS ...): one GoogleTest program of every .cpp file in
# tests/<folder>. Tests find the bundle in the source tree's resources/ and get a fresh data folder from
# the fixture. A program runs as a few ctest shards (GoogleTest's own sharding; TRX_TEST_SHARDS, or n for
# a program of long cases) rather than one process per case: starting a sanitized process with its fonts
# costs more than most cases, and running the cases of a program together also shows state that one
# case leaves behind for the next.
set(TRX_TEST_SHARDS 3 CACHE STRING "ctest shards per test program")
set(TRX_CLOSED_PULSE_URL "https://127.0.0.1:9/aas.do" CACHE STRING "the analytics data endpoint of tests without a collector")
set(TRX_CLOSED_BLACKBOX_URL "https://127.0.0.1:9" CACHE STRING "the crash-reporting settings endpoint of tests without a fake service")
function(trx_test name folder)
  cmake_parse_arguments(ARG "" "SHARDS" "DEPS" ${ARGN})
  if(NOT ARG_SHARDS)
    set(ARG_SHARDS ${TRX_TEST_SHARDS})
  endif()
  file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/tests/${folder}/*.cpp)
  if(NOT sources)
    return()
  endif()
  # Every library with thread-local storage is mapped at the start (trx::loaded_at_start); the program
  # checks at its end that none came later.
  add_executable(${name} ${sources} ${CMAKE_SOURCE_DIR}/tests/support/program/ThreadLocalStorageAtStart.cpp)
  target_link_libraries(${name} PRIVATE ${ARG_DEPS} test_support GTest::gtest GTest::gmock GTest::gtest_main trx::loaded_at_start)
  set(environment
    "TREVANOLIX_BUNDLE_DIR=${CMAKE_SOURCE_DIR}/resources"
    "TREVANOLIX_TEST_DATA=${CMAKE_SOURCE_DIR}/tests/data"
    # The analytics agent reports to a closed port of this machine unless a test starts a collector:
    # nothing waits on a name server.
    "TREVANOLIX_PULSE_DATA_URL=${TRX_CLOSED_PULSE_URL}"
    "BlackboxAPIEndpoint=${TRX_CLOSED_BLACKBOX_URL}"
    "ASAN_OPTIONS=detect_leaks=1:abort_on_error=1"
    # The sanitizers end a value at a blank or a colon unless it is quoted: the checkout's path may hold one.
    "LSAN_OPTIONS=suppressions='${CMAKE_SOURCE_DIR}/tests/lsan.supp'"
    "UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1"
    # Read by the race build (make tsan) only.
    "TSAN_OPTIONS=suppressions='${CMAKE_SOURCE_DIR}/tests/tsan.supp':second_deadlock_stack=1")
  math(EXPR last "${ARG_SHARDS} - 1")
  foreach(shard RANGE ${last})
    add_test(NAME ${name}/${shard} COMMAND ${name} --gtest_brief=1)
    set_tests_properties(${name}/${shard} PROPERTIES
      TIMEOUT 900
      ENVIRONMENT "${environment};GTEST_TOTAL_SHARDS=${ARG_SHARDS};GTEST_SHARD_INDEX=${shard}")
  endforeach()
endfunction()
