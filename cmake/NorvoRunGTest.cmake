# Runs one GoogleTest program of a cross build through its emulator (Wine):
#   cmake -DEMULATOR=<wine|args...> -DPROGRAM=<file.exe> -DREPORT=<name.xml>
#         [-DARGUMENTS=<program args|...>] -P NorvoRunGTest.cmake
# It passes only when the program exits with 0 AND GoogleTest wrote its XML
# report, which it does after the last test. The exit status alone is not
# enough under Wine: a program that dies of a second stack overflow there can
# end with status 0 in the middle of its tests.
if(NOT PROGRAM OR NOT REPORT)
  message(FATAL_ERROR "NorvoRunGTest.cmake needs PROGRAM and REPORT")
endif()
string(REPLACE "|" ";" emulator "${EMULATOR}")
string(REPLACE "|" ";" arguments "${ARGUMENTS}")
file(REMOVE "${REPORT}")
# REPORT is relative to the working directory, so the Windows program reads
# it as a path of its own.
execute_process(COMMAND ${emulator} "${PROGRAM}" --gtest_color=no "--gtest_output=xml:${REPORT}" ${arguments}
                RESULT_VARIABLE status)
if(NOT status STREQUAL "0")
  message(FATAL_ERROR "${PROGRAM} failed (exit status ${status})")
endif()
if(NOT EXISTS "${REPORT}")
  message(FATAL_ERROR "${PROGRAM} exited with 0 but wrote no test report: "
                      "it stopped before its last test (crash or exit)")
endif()
file(READ "${REPORT}" report)
# A filter that matches nothing must not pass as a run.
if(NOT report MATCHES "<testsuites [^>]*tests=\"[1-9]")
  message(FATAL_ERROR "${PROGRAM} ran no test")
endif()
if(NOT report MATCHES "<testsuites [^>]*failures=\"0\"" OR NOT report MATCHES "<testsuites [^>]*errors=\"0\"")
  message(FATAL_ERROR "${PROGRAM} exited with 0 but its report lists failures")
endif()
