# norvo-view as a user runs it, with names beyond ASCII: the scene in a folder
# and file named in CJK, the textures in a folder "tëx", the picture written
# to "ä.png", and --verbose. The run must draw with every texture found,
# write exactly that file, and show the engine's log lines on the error
# stream. Under Wine this goes through the wide command line and the wide
# file calls.
# cmake -DVIEW=<exe> [-DEMULATOR=a|b] -DEXAMPLES=<dir> -DWORK=<dir> [-DNEEDS_DISPLAY=1] -P RunWithNames.cmake
cmake_minimum_required(VERSION 3.25)
if(NEEDS_DISPLAY AND "$ENV{DISPLAY}" STREQUAL "")
  message(STATUS "no display: skipped")
  return()
endif()
string(REPLACE "|" ";" emulator "${EMULATOR}")
file(REMOVE_RECURSE ${WORK})
set(scene_folder "${WORK}/場面")
set(textures "${WORK}/tëx")
set(picture "${WORK}/ä.png")
file(MAKE_DIRECTORY ${scene_folder} ${textures})
file(COPY_FILE ${EXAMPLES}/cube.norvo "${scene_folder}/立方体.norvo")
file(GLOB pngs ${EXAMPLES}/textures/*.png)
file(COPY ${pngs} DESTINATION ${textures})

# Into files, not pipes: a wineserver started by the run would keep a pipe open.
execute_process(COMMAND ${emulator} ${VIEW} "${scene_folder}/立方体.norvo" --out ${picture} --size 64x48
                        --textures ${textures} --verbose
                RESULT_VARIABLE status OUTPUT_FILE ${WORK}/run.out ERROR_FILE ${WORK}/run.err)
file(READ ${WORK}/run.out out)
file(READ ${WORK}/run.err err)
message(STATUS "norvo-view:\n${out}${err}")
if(NOT status STREQUAL "0")
  message(FATAL_ERROR "norvo-view: status '${status}'")
endif()
if(NOT out MATCHES "into [^\n]*ä\\.png \\(64x48\\)\n" OR NOT out MATCHES "Textures: [1-9][0-9]* resolved, 0 unresolved\n")
  message(FATAL_ERROR "norvo-view did not report the picture and every texture resolved")
endif()
file(GLOB written RELATIVE ${WORK} ${WORK}/*.png)
if(NOT written STREQUAL "ä.png")
  message(FATAL_ERROR "norvo-view wrote '${written}' instead of 'ä.png'")
endif()
# --verbose: the engine's warnings, the renderer's start among them.
if(NOT err MATCHES "\\|W\\|OpenGL Renderer initialization completed\n")
  message(FATAL_ERROR "norvo-view --verbose showed no log line of the engine")
endif()
