# One static library per folder, built from the folder's *.cpp (a main.cpp
# is the folder's program, not part of its library), and one test program per
# folder, built from its tests/*.cpp. Adding a source or a test file needs no
# CMake change.
#
#   burner_module(<target> [DEPS libs...] [TEST_DEPS libs...] [TEST_MAIN lib])
#
# TEST_MAIN names a library that provides main() for the tests (the Qt tests
# need an application object); the default is GoogleTest's own main.

# Precompiled headers: the standard library, Qt and GoogleTest headers that
# most sources include, parsed once per target instead of once per source
# (a third of a test source's compile time went into parsing them). Only
# outside headers: our own stay out, so that a source that forgets one of
# ours still fails to build.
set(BURNER_PCH_STD <algorithm> <array> <atomic> <chrono> <cstdint> <cstdlib> <cstring>
    <filesystem> <functional> <map> <memory> <optional> <string> <vector>)
set(BURNER_PCH_QT <QApplication> <QDir> <QFile> <QImage> <QPainter> <QString> <QTimer> <QWidget>)
set(BURNER_PCH_TEST <gtest/gtest.h> <gmock/gmock.h>)

#   burner_precompile(<target> [QT] [TEST])
function(burner_precompile target)
  cmake_parse_arguments(P "QT;TEST" "" "" ${ARGN})
  if(NOT BURNER_PCH)
    return()
  endif()
  set(headers ${BURNER_PCH_STD})
  if(P_QT)
    list(APPEND headers ${BURNER_PCH_QT})
    if(P_TEST)
      list(APPEND headers <QTest>)
    endif()
  endif()
  if(P_TEST)
    list(APPEND headers ${BURNER_PCH_TEST})
  endif()
  target_precompile_headers(${target} PRIVATE ${headers})
endfunction()

# What every test program shares, whatever builds it:
#
#   burner_test_program(<program> [QT])
#
# - TestPaths.h (cmake/) names the source and build folders, for the tests
#   that read fixtures or run the built tools. The folders themselves are
#   compiled into burner_test_paths, one small source generated into the
#   build folder, not into the test sources: every test source then
#   compiles alike in every clone, and the compiler cache serves all of
#   them to a clone in another folder (only that one small source misses).
# - In an optimised build the test sources are compiled for a quick build,
#   not a quick run, at -O0 (BURNER_TEST_OPTIMIZE) and six to a unit
#   (BURNER_TEST_UNITY_BATCH): a quarter of the processor time they took at
#   -O3 one by one; a unit of six parses the outside headers once, which
#   leaves a precompiled header nothing to save. A Debug or sanitizer build
#   keeps its own flags and compiles each source alone, with the
#   precompiled header (QT: with Qt's) where there are several, so that a
#   source that builds only beside another fails there.
# - The test sources still run the libraries' code as the program has it.
#   A -O0 unit also emits its own copy of every inline function, template
#   and in-class method of the libraries' headers that it calls, and of
#   several copies of one such function the linker keeps the first it
#   loads. It loads the objects on its command line in order, and a member
#   of a static library only when an earlier input calls for it, so the
#   test units (first on the line) would win every time. Each test program
#   therefore loads its libraries whole (--whole-archive) ahead of its own
#   objects (burner_libraries_first): of every function both define, the
#   program's optimised copy is kept. Only what the libraries never emit
#   out of line (a function inlined at every call of the program) runs as
#   the test units compiled it. Each program's link map
#   (tests/<program>.map) lets TestPrograms.RunTheLibrariesOwnCopyOfEachFunction
#   check that. This costs no compile; test units at the program's -O3
#   would do the same, but take twice the processor time of -O0 (five
#   units measured), some five minutes more of a thirteen-minute build.
#
# Whether the test sources are built unlike the libraries: an optimised build.
if(NOT BURNER_SANITIZE AND NOT CMAKE_BUILD_TYPE STREQUAL "Debug")
  set(BURNER_TEST_UNITS_OWN_FLAGS ON)
else()
  set(BURNER_TEST_UNITS_OWN_FLAGS OFF)
endif()
set(BURNER_TEST_OPTIMIZE "-O0" CACHE STRING "Optimisation of the test programs' own sources in an optimised build")
set(BURNER_TEST_UNITY_BATCH 6 CACHE STRING "Test sources compiled as one in an optimised build (1: each alone)")
# Compiles the sources of <program> <size> at a time, each unit a generated
# source that includes them. CMake's own units name each source by its
# absolute path, which would keep a clone in another folder from finding
# them in the compiler cache; these name it from the source folder, which
# is on every target's include path.
function(burner_compile_together program size)
  get_target_property(sources ${program} SOURCES)
  set(units)
  set(unit_text "")
  set(in_unit 0)
  set(unit_number 0)
  list(LENGTH sources source_count)
  set(index 0)
  foreach(source IN LISTS sources)
    math(EXPR index "${index} + 1")
    get_filename_component(source ${source} ABSOLUTE BASE_DIR ${CMAKE_CURRENT_SOURCE_DIR})
    file(RELATIVE_PATH from_top ${PROJECT_SOURCE_DIR} ${source})
    string(APPEND unit_text "#include \"${from_top}\"\n")
    math(EXPR in_unit "${in_unit} + 1")
    if(in_unit EQUAL size OR index EQUAL source_count)
      set(unit ${CMAKE_CURRENT_BINARY_DIR}/${program}-units/unit${unit_number}.cpp)
      file(CONFIGURE OUTPUT ${unit} CONTENT "// Generated by cmake/Burner.cmake: test sources compiled as one.\n${unit_text}")
      list(APPEND units ${unit})
      set(unit_text "")
      set(in_unit 0)
      math(EXPR unit_number "${unit_number} + 1")
    endif()
  endforeach()
  set_source_files_properties(${sources} TARGET_DIRECTORY ${program} PROPERTIES HEADER_FILE_ONLY ON)
  target_sources(${program} PRIVATE ${units})
  # To GCC a source included into a unit is a header, and a test derived
  # from a fixture in its anonymous namespace a class of a header that uses
  # a type of no other file: true, and meant.
  target_compile_options(${program} PRIVATE $<$<CXX_COMPILER_ID:GNU>:-Wno-subobject-linkage>)
endfunction()

# The static libraries of ours that <target> links, directly or through
# another, into <variable>.
function(burner_linked_libraries target variable)
  set(found ${${variable}})
  foreach(property LINK_LIBRARIES INTERFACE_LINK_LIBRARIES)
    get_target_property(libraries ${target} ${property})
    foreach(library IN LISTS libraries)
      string(REGEX REPLACE "^\\$<LINK_ONLY:(.*)>$" "\\1" library "${library}")
      if(NOT TARGET ${library} OR library IN_LIST found)
        continue()
      endif()
      get_target_property(type ${library} TYPE)
      get_target_property(imported ${library} IMPORTED)
      if(type STREQUAL "STATIC_LIBRARY" AND NOT imported)
        list(APPEND found ${library})
        burner_linked_libraries(${library} found)
      endif()
    endforeach()
  endforeach()
  set(${variable} ${found} PARENT_SCOPE)
endfunction()

# Loads the libraries of test program <program> whole, ahead of its own
# objects (see burner_test_program). Called once every target is defined.
function(burner_libraries_first program)
  set(libraries)
  burner_linked_libraries(${program} libraries)
  if(NOT libraries)
    return()
  endif()
  list(TRANSFORM libraries REPLACE "^(.+)$" "$<TARGET_FILE:\\1>")
  list(JOIN libraries " " archives)
  target_link_options(${program} PRIVATE "SHELL:-Wl,--whole-archive ${archives} -Wl,--no-whole-archive")
  # The link map, for the check that the libraries' copies were kept
  # (cmake/tests/CheckLibraryCopiesKept.py).
  target_link_options(${program} PRIVATE "LINKER:-Map=$<TARGET_FILE:${program}>.map")
  # The check reads the maps of the programs the build has, not one that a
  # program since removed left in the folder.
  set_property(GLOBAL APPEND PROPERTY BURNER_LINK_MAPS "$<TARGET_FILE:${program}>.map")
endfunction()

# Writes the link maps' list (tests/link-maps.txt), once every test
# program's map is named: deferred after every burner_libraries_first.
function(burner_write_link_map_list)
  get_property(maps GLOBAL PROPERTY BURNER_LINK_MAPS)
  list(JOIN maps "\n" lines)
  file(GENERATE OUTPUT ${BURNER_TEST_OUTPUT_DIRECTORY}/link-maps.txt CONTENT "${lines}\n")
endfunction()

function(burner_test_program program)
  cmake_parse_arguments(T "QT" "" "" ${ARGN})
  if(NOT TARGET burner_test_paths)
    set(paths_source ${PROJECT_BINARY_DIR}/test-paths/TestPaths.cpp)
    file(CONFIGURE OUTPUT ${paths_source} CONTENT
"// Generated by cmake/Burner.cmake: where this build's sources and outputs lie.
#include \"TestPaths.h\"

const char* BurnerSourceDir() { return \"@PROJECT_SOURCE_DIR@\"; }
const char* BurnerBinaryDir() { return \"@PROJECT_BINARY_DIR@\"; }
" @ONLY)
    add_library(burner_test_paths STATIC ${paths_source})
    target_include_directories(burner_test_paths PUBLIC ${CMAKE_CURRENT_FUNCTION_LIST_DIR})
  endif()
  target_link_libraries(${program} PRIVATE burner_test_paths)
  set_target_properties(${program} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${BURNER_TEST_OUTPUT_DIRECTORY})
  set(together OFF)
  if(BURNER_TEST_UNITS_OWN_FLAGS)
    target_compile_options(${program} PRIVATE ${BURNER_TEST_OPTIMIZE})
    # A deferred call reads its arguments when it runs: the name goes in now.
    cmake_language(EVAL CODE "cmake_language(DEFER DIRECTORY [[${PROJECT_SOURCE_DIR}]] CALL burner_libraries_first [[${program}]])")
    if(BURNER_TEST_UNITY_BATCH GREATER 1)
      set(together ON)
      burner_compile_together(${program} ${BURNER_TEST_UNITY_BATCH})
    endif()
  endif()
  get_target_property(sources ${program} SOURCES)
  list(LENGTH sources source_count)
  if(NOT together AND source_count GREATER 1)
    set(qt)
    if(T_QT)
      set(qt QT)
    endif()
    burner_precompile(${program} ${qt} TEST)
  endif()
endfunction()

# Every test program runs under burner-test-runner (cmake/TestRunner.cpp),
# through which CTest lists a test as skipped only when it really skipped,
# never when the skip marker shows in a log a failing test prints.
if(BURNER_TESTS AND NOT TARGET burner-test-runner)
  add_executable(burner-test-runner ${CMAKE_CURRENT_LIST_DIR}/TestRunner.cpp)
  set_target_properties(burner-test-runner PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${BURNER_TEST_OUTPUT_DIRECTORY})
endif()

# A sanitizer build runs the program several times slower: every wait of a
# journey, and the time limit of every test, is stretched by this factor.
if(BURNER_SANITIZE MATCHES "thread")
  set(burner_default_time_scale 8)
elseif(BURNER_SANITIZE)
  set(burner_default_time_scale 4)
else()
  set(burner_default_time_scale 1)
endif()
set(BURNER_TIME_SCALE ${burner_default_time_scale} CACHE STRING "How many times longer tests wait than in a Release build")

# A test case that hangs (a box waiting for a person, a wait on a process
# that never comes) is ended by CTest at this limit and named as timed out,
# rather than holding the run to CI's end. Fifteen minutes of a Release
# build, far past the slowest case on a loaded two-core machine and past the
# ten minutes a child run under Xvfb is given, so that a hung child is told
# by its parent first.
math(EXPR burner_default_test_limit "900 * ${BURNER_TIME_SCALE}")
set(BURNER_TEST_TIME_LIMIT ${burner_default_test_limit} CACHE STRING "Seconds after which CTest ends a test case as hung")

# Registers each GoogleTest case of test program <program> as a CTest test
# named <prefix><Suite>.<Test>, run through burner-test-runner:
#
#   burner_discover_tests(<program> <prefix> [PROPERTIES name value...])
#
# Each takes one "cpus" slot of `make test`'s resource file: a test program
# keeps a core busy.
function(burner_discover_tests program prefix)
  cmake_parse_arguments(D "" "" "PROPERTIES" ${ARGN})
  set_target_properties(${program} PROPERTIES CROSSCOMPILING_EMULATOR $<TARGET_FILE:burner-test-runner>)
  add_dependencies(${program} burner-test-runner)
  # Listing a test program's tests can take seconds on a busy machine (the
  # sanitizer builds above all); the default five would fail the run.
  gtest_discover_tests(${program}
    DISCOVERY_MODE PRE_TEST
    DISCOVERY_TIMEOUT 120
    TEST_PREFIX "${prefix}"
    PROPERTIES ${D_PROPERTIES} RESOURCE_GROUPS cpus:1 TIMEOUT ${BURNER_TEST_TIME_LIMIT})
endfunction()

function(burner_module target)
  cmake_parse_arguments(M "" "TEST_MAIN" "DEPS;TEST_DEPS" ${ARGN})
  file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  list(FILTER sources EXCLUDE REGEX "/main\\.cpp$")
  if(sources)
    add_library(${target} STATIC ${sources})
    target_include_directories(${target} PUBLIC ${PROJECT_SOURCE_DIR})
    target_link_libraries(${target} PUBLIC ${M_DEPS})
    set(uses_qt)
    if(M_DEPS MATCHES "Qt6::|burner_gui")
      set(uses_qt QT)
    endif()
    burner_precompile(${target} ${uses_qt})
  else()
    # A folder that holds only headers so far.
    add_library(${target} INTERFACE)
    target_include_directories(${target} INTERFACE ${PROJECT_SOURCE_DIR})
    target_link_libraries(${target} INTERFACE ${M_DEPS})
  endif()

  if(NOT BURNER_TESTS)
    return()
  endif()
  file(GLOB test_sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/tests/*.cpp)
  if(NOT test_sources)
    return()
  endif()
  if(NOT M_TEST_MAIN)
    set(M_TEST_MAIN GTest::gtest_main)
  endif()
  add_executable(${target}_tests ${test_sources})
  target_link_libraries(${target}_tests PRIVATE ${target} ${M_TEST_DEPS} ${M_TEST_MAIN} GTest::gtest GTest::gmock)
  set(test_uses_qt)
  if(M_DEPS MATCHES "Qt6::|burner_gui" OR M_TEST_DEPS MATCHES "Qt6::")
    set(test_uses_qt QT)
  endif()
  burner_test_program(${target}_tests ${test_uses_qt})
  # One value per property: the discovery script splits a value at its
  # semicolons, so a second variable goes in through the modifications.
  burner_discover_tests(${target}_tests "${target}."
    PROPERTIES ENVIRONMENT "QT_QPA_PLATFORM=offscreen"
               ENVIRONMENT_MODIFICATION "BURNER_BIN_DIR=set:${PROJECT_BINARY_DIR}/bin")
endfunction()

# A libFuzzer target: burner_fuzz(<name> <source> LIBS libs...)
function(burner_fuzz name source)
  cmake_parse_arguments(F "" "" "LIBS" ${ARGN})
  add_executable(${name} ${source})
  target_link_libraries(${name} PRIVATE ${F_LIBS})
  target_link_options(${name} PRIVATE -fsanitize=fuzzer)
  set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${PROJECT_BINARY_DIR}/fuzz)
endfunction()

# A Google Benchmark program: burner_bench(<name> <sources...> LIBS libs...)
function(burner_bench name)
  cmake_parse_arguments(B "" "" "LIBS" ${ARGN})
  add_executable(${name} ${B_UNPARSED_ARGUMENTS})
  target_link_libraries(${name} PRIVATE ${B_LIBS} benchmark::benchmark)
  set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${PROJECT_BINARY_DIR}/bench)
endfunction()
