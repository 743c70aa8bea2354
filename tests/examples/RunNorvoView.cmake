# Draws each example scene with norvo-view into WORK, as the README shows:
# 320 x 240, the committed textures folder. Every run must end with status 0
# and leave its picture. The pictures are then checked by
# norvo_example_view_check (test example_scenes_view_pixels).
# Without a display there is nothing to draw with: skipped, and the pixel
# check is told so by a file in WORK.
# cmake -DVIEW=<exe> [-DEMULATOR=a|b] -DEXAMPLES=<dir> -DWORK=<dir> [-DNEEDS_DISPLAY=1] -P RunNorvoView.cmake
cmake_minimum_required(VERSION 3.25)
string(REPLACE "|" ";" emulator "${EMULATOR}")
file(REMOVE_RECURSE ${WORK})
file(MAKE_DIRECTORY ${WORK})
if(NEEDS_DISPLAY AND "$ENV{DISPLAY}" STREQUAL "")
  file(WRITE ${WORK}/skipped.txt "no display: norvo-view cannot draw\n")
  message(STATUS "no display: skipped")
  return()
endif()
foreach(scene cube arm lights)
  # Into files, not pipes: a wineserver started by the first run would keep
  # a pipe open after the run ended.
  execute_process(COMMAND ${emulator} ${VIEW} ${EXAMPLES}/${scene}.norvo --out ${WORK}/${scene}.png
                          --size 320x240 --textures ${EXAMPLES}/textures
                  RESULT_VARIABLE status OUTPUT_FILE ${WORK}/${scene}.out ERROR_FILE ${WORK}/${scene}.err)
  file(READ ${WORK}/${scene}.out out)
  file(READ ${WORK}/${scene}.err err)
  message(STATUS "norvo-view ${scene}.norvo:\n${out}${err}")
  if(NOT status STREQUAL "0")
    message(SEND_ERROR "norvo-view ${scene}.norvo: status '${status}'")
  elseif(NOT EXISTS ${WORK}/${scene}.png)
    message(SEND_ERROR "norvo-view ${scene}.norvo wrote no ${scene}.png")
  endif()
endforeach()
