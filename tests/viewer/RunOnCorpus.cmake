# Runs norvo-view on every file of a corpus. Each run must end with status 0
# (drawn and written), 2 (the file cannot be read) or 4 (nothing to draw),
# the last two with their message on the error stream and no image; anything
# else is a crash or a wrong status.
# cmake -DTOOL=<exe> [-DEMULATOR=a|b] -DCORPUS=<dir> -DWORK=<dir> [-DNEEDS_DISPLAY=1] -P RunOnCorpus.cmake
cmake_minimum_required(VERSION 3.25)
if(NEEDS_DISPLAY AND "$ENV{DISPLAY}" STREQUAL "")
  message(STATUS "no display: skipped")
  return()
endif()
string(REPLACE "|" ";" emulator "${EMULATOR}")
file(REMOVE_RECURSE ${WORK})
file(MAKE_DIRECTORY ${WORK})
file(GLOB seeds LIST_DIRECTORIES false ${CORPUS}/*)
if(NOT seeds)
  message(FATAL_ERROR "no seed files in ${CORPUS}")
endif()

set(failures 0)
set(runs 0)
set(drawn 0)
set(empty 0)
foreach(seed ${seeds})
  get_filename_component(name ${seed} NAME_WE)
  # Into files, not pipes: a wineserver that the first run starts inherits
  # the run's output and would keep a pipe open for seconds after it ended.
  execute_process(COMMAND ${emulator} ${TOOL} ${seed} --out ${WORK}/${name}.png --size 32x24
                  RESULT_VARIABLE status OUTPUT_FILE ${WORK}/stdout.txt ERROR_FILE ${WORK}/stderr.txt)
  math(EXPR runs "${runs} + 1")
  file(READ ${WORK}/stdout.txt out)
  file(READ ${WORK}/stderr.txt err)
  if(status STREQUAL "0")
    math(EXPR drawn "${drawn} + 1")
  elseif(status STREQUAL "4" AND err MATCHES "norvo-view: (the scene .* has no meshes|none of the scene's)"
         AND NOT EXISTS ${WORK}/${name}.png)
    math(EXPR empty "${empty} + 1")
  elseif(NOT status STREQUAL "2" OR NOT err MATCHES "norvo-view: cannot read scene")
    message(SEND_ERROR "norvo-view ${seed}: status '${status}' (expected 0, 2 or 4 with a message)\n${out}${err}")
    math(EXPR failures "${failures} + 1")
  endif()
endforeach()
if(failures GREATER 0)
  message(FATAL_ERROR "${failures} of ${runs} runs of norvo-view failed")
endif()
math(EXPR refused "${runs} - ${drawn} - ${empty}")
message(STATUS "${runs} runs of norvo-view on ${CORPUS}: ${drawn} drawn, ${empty} with nothing to draw, "
               "${refused} refused with status 2")
