# Runs norvo-example-scenes into an empty folder, compares what it wrote with
# the committed examples/ (every scene byte for byte; the textures too when
# the build encodes PNG with the library that wrote the committed ones) and
# checks each scene with norvo-stream: every record read and resolved.
# cmake -DPROGRAM=<exe> -DSTREAM_TOOL=<exe> [-DEMULATOR=a|b] -DEXAMPLES=<dir>
#       -DWORK=<dir> [-DCOMPARE_TEXTURES=ON] -P RunExampleScenes.cmake
cmake_minimum_required(VERSION 3.25)
string(REPLACE "|" ";" emulator "${EMULATOR}")
file(REMOVE_RECURSE ${WORK})
file(MAKE_DIRECTORY ${WORK})

function(run)
  # Into files, not pipes: a wineserver started by the first run would keep
  # a pipe open after the run ended.
  execute_process(COMMAND ${emulator} ${ARGN} RESULT_VARIABLE status
                  OUTPUT_FILE ${WORK}/stdout.txt ERROR_FILE ${WORK}/stderr.txt)
  file(READ ${WORK}/stdout.txt out)
  file(READ ${WORK}/stderr.txt err)
  string(REPLACE ";" " " command "${ARGN}")
  if(NOT status STREQUAL "0")
    message(FATAL_ERROR "${command}: status '${status}'\n${out}${err}")
  endif()
  set(run_output "${out}" PARENT_SCOPE)
endfunction()

run(${PROGRAM} ${WORK}/out)

set(scenes cube arm lights)
set(textures checker tile reflection mask)
set(files "")
foreach(scene ${scenes})
  list(APPEND files ${scene}.norvo)
endforeach()
if(COMPARE_TEXTURES)
  foreach(texture ${textures})
    list(APPEND files textures/${texture}.png)
  endforeach()
endif()
foreach(texture ${textures})
  if(NOT EXISTS ${WORK}/out/textures/${texture}.png)
    message(SEND_ERROR "no textures/${texture}.png written")
  endif()
endforeach()
foreach(file ${files})
  execute_process(COMMAND ${CMAKE_COMMAND} -E compare_files ${WORK}/out/${file} ${EXAMPLES}/${file}
                  RESULT_VARIABLE different)
  if(different)
    message(SEND_ERROR "${file}: what the program wrote differs from examples/${file}")
  endif()
endforeach()

foreach(scene ${scenes})
  run(${STREAM_TOOL} check ${WORK}/out/${scene}.norvo)
  if(NOT run_output MATCHES "1 top-level record, [0-9]+ records: all read and resolved")
    message(SEND_ERROR "norvo-stream check ${scene}.norvo:\n${run_output}")
  endif()
endforeach()
