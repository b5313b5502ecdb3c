# Fails when a GoogleTest case of the build is registered without
# burner-test-runner (a test program registered by gtest_discover_tests
# directly instead of burner_discover_tests): a failure of its could be
# listed as a skip.
#
#   cmake -DBUILD=<build folder> -P CheckEveryTestRunsThroughTheRunner.cmake

# Listed from a folder of its own that names the build's tests: CTest, even
# when it only lists, writes its log in the folder it is run in, and in the
# build's own it would replace the log of the run this check is a test of.
set(lister ${BUILD}/tests/lister)
file(MAKE_DIRECTORY ${lister})
file(WRITE ${lister}/CTestTestfile.cmake "subdirs(\"${BUILD}\")\n")
execute_process(COMMAND ${CMAKE_CTEST_COMMAND} -N -V --test-dir ${lister}
  RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE out)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "ctest could not list the tests:\n${out}")
endif()
string(REGEX MATCHALL "Test command: [^\n]*--gtest_filter=[^\n]*" commands "${out}")
list(LENGTH commands count)
if(count EQUAL 0)
  message(FATAL_ERROR "ctest listed no GoogleTest case:\n${out}")
endif()
set(bypassing "")
foreach(command IN LISTS commands)
  if(NOT command MATCHES "^Test command: [^ ]*/burner-test-runner ")
    string(APPEND bypassing "  ${command}\n")
  endif()
endforeach()
if(bypassing)
  message(FATAL_ERROR "these tests do not run through burner-test-runner:\n${bypassing}")
endif()
message("${count} GoogleTest cases, each run through burner-test-runner")
