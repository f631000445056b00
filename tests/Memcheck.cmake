# One fixed command of tavrion-batch under valgrind's memcheck: any memory error and any leak,
# of whatever kind, fails the test, and the reports written must equal the expected ones.
#
#   cmake -DVALGRIND=... -DPROGRAM=tavrion-batch -DCOMMAND=independence1 -DOUT=dir
#         -DGOLDEN=tests/golden -P Memcheck.cmake
foreach(variable VALGRIND PROGRAM COMMAND OUT GOLDEN)
  if(NOT DEFINED ${variable})
    message(FATAL_ERROR "Memcheck.cmake needs -D${variable}=...")
  endif()
endforeach()

file(REMOVE_RECURSE ${OUT})
set(memcheck_failed 99)
execute_process(
  COMMAND ${VALGRIND} --quiet --error-exitcode=${memcheck_failed} --leak-check=full
          --show-leak-kinds=all --errors-for-leak-kinds=all --track-origins=yes
          ${PROGRAM} --out ${OUT} ${COMMAND}
  OUTPUT_QUIET
  RESULT_VARIABLE status)
if(status EQUAL memcheck_failed)
  message(FATAL_ERROR "${COMMAND}: memcheck found errors or leaks (above)")
elseif(NOT status EQUAL 0)
  message(FATAL_ERROR "${COMMAND}: tavrion-batch ended with status ${status}")
endif()

file(GLOB reports RELATIVE ${OUT} ${OUT}/*)
if(NOT reports)
  message(FATAL_ERROR "${COMMAND}: no report written to ${OUT}")
endif()
foreach(report IN LISTS reports)
  execute_process(COMMAND ${CMAKE_COMMAND} -E compare_files ${GOLDEN}/${report} ${OUT}/${report}
                  RESULT_VARIABLE different)
  if(different)
    message(FATAL_ERROR "${COMMAND}: ${report} differs from ${GOLDEN}/${report}")
  endif()
endforeach()
list(JOIN reports " " written)
message(STATUS "${COMMAND}: no memory error, no leak; ${written} as expected")
