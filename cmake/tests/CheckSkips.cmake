# Builds the test program in skips/, registered as every test program of
# the project is, runs CTest on it and fails unless CTest lists each case
# with the outcome below and reports the run as failed.
#
#   cmake -DBURNER_SOURCE=<source> -DWORK=<scratch folder> -DGENERATOR=<g>
#         -DCXX=<compiler> [-DLAUNCHER=ccache] -P CheckSkips.cmake

set(expected
  "skips.Skips.AFailureThatShowsAChildLogFails=Failed"
  "skips.Skips.APassThatPrintsAChildLogPasses=Passed"
  "skips.Skips.ACrashAfterAChildLogIsACrash=Subprocess aborted"
  "skips.Skips.AFailureWhoseLongLineEndsInAMarkerFails=Failed"
  "skips.Skips.ASkipIsSkipped=Skipped"
  "skips.Skips.ASkipWhoseProgramFailsAtExitFails=Failed"
  "skips.Skips.ALeakCheckerThatCrashedOnceIsRunAgain=Passed"
  "skips.Skips.ALeakCheckerThatCrashesEveryTimeFails=Failed"
  "skips.Skips.AFailedTestIsNotRunAgainForALeakCheckerCrash=Failed"
  "skips.Skips.AHangIsEndedAtItsTimeLimit=Timeout")

file(REMOVE_RECURSE "${WORK}")
set(launcher)
if(LAUNCHER)
  set(launcher "-DCMAKE_CXX_COMPILER_LAUNCHER=${LAUNCHER}")
endif()
execute_process(
  COMMAND ${CMAKE_COMMAND} -S ${CMAKE_CURRENT_LIST_DIR}/skips -B ${WORK} -G ${GENERATOR}
          -DBURNER_SOURCE=${BURNER_SOURCE} -DCMAKE_CXX_COMPILER=${CXX} ${launcher}
  RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE out)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "configuring the test project failed:\n${out}")
endif()
execute_process(COMMAND ${CMAKE_COMMAND} --build ${WORK}
  RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE out)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "building the test project failed:\n${out}")
endif()

execute_process(COMMAND ${CMAKE_CTEST_COMMAND} --test-dir ${WORK}
  RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE out)
message("${out}")

set(wrong "")
foreach(entry IN LISTS expected)
  string(REGEX REPLACE "=.*" "" name "${entry}")
  string(REGEX REPLACE ".*=" "" outcome "${entry}")
  string(REPLACE "." "\\." name_regex "${name}")
  if(NOT out MATCHES "Test +#[0-9]+: ${name_regex} \\.+[* ]*([A-Za-z]+( aborted)?)")
    string(APPEND wrong "  ${name}: not run\n")
  elseif(NOT CMAKE_MATCH_1 STREQUAL outcome)
    string(APPEND wrong "  ${name}: ${CMAKE_MATCH_1}, should be ${outcome}\n")
  endif()
endforeach()
if(status EQUAL 0)
  string(APPEND wrong "  ctest ended with status 0 although tests failed\n")
endif()
if(wrong)
  message(FATAL_ERROR "CTest told the outcomes wrong:\n${wrong}")
endif()
