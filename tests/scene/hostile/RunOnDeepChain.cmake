# Writes the deep-chain scene into a fresh folder and runs norvo-view on it.
# The run must end with status 0 and its report (the one mesh at the bottom
# drawn), or 2 with its message; anything else (a signal above all) fails.
# cmake -DWRITER=<exe> -DTOOL=<exe> -DWORK=<dir> -DNODES=<n> [-DNEEDS_DISPLAY=1] -P RunOnDeepChain.cmake
cmake_minimum_required(VERSION 3.25)
if(NEEDS_DISPLAY AND "$ENV{DISPLAY}" STREQUAL "")
  message(STATUS "no display: skipped")
  return()
endif()
file(REMOVE_RECURSE ${WORK})
file(MAKE_DIRECTORY ${WORK})
set(scene ${WORK}/deep-chain.nrv)
execute_process(COMMAND ${WRITER} ${scene} ${NODES} RESULT_VARIABLE status
                OUTPUT_VARIABLE out ERROR_VARIABLE err)
if(NOT status STREQUAL "0")
  message(FATAL_ERROR "the generator failed: status '${status}'\n${out}${err}")
endif()
file(SIZE ${scene} bytes)
execute_process(COMMAND ${TOOL} ${scene} --out ${WORK}/deep-chain.png --size 32x24
                RESULT_VARIABLE status OUTPUT_FILE ${WORK}/stdout.txt ERROR_FILE ${WORK}/stderr.txt)
file(READ ${WORK}/stdout.txt out)
file(READ ${WORK}/stderr.txt err)
if(status STREQUAL "0")
  if(NOT out MATCHES "^Drew 1 of 1 mesh \\(2 triangles\\)")
    message(FATAL_ERROR "norvo-view drew, but without its report:\n${out}${err}")
  endif()
elseif(NOT status STREQUAL "2" OR NOT err MATCHES "norvo-view: cannot read scene")
  message(FATAL_ERROR "norvo-view on ${NODES} nested nodes (${bytes} bytes): status '${status}' "
                      "(expected 0, or 2 with a message)\n${out}${err}")
endif()
file(REMOVE ${scene})
message(STATUS "norvo-view on ${NODES} nested nodes (${bytes} bytes): status ${status}\n${out}${err}")
