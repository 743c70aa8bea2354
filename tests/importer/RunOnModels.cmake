# Runs norvo-import on every file under MODELS (models, their textures, the
# broken ones of invalid/, read-me files), then norvo-view on every file it
# wrote. An import must end with 0 (written) or 2 with "norvo-import: cannot"
# on the error stream; a drawing with 0. Anything else is a crash or a wrong
# status. SUBSET=1 takes every fifth file (sorted), always the same ones.
# cmake -DIMPORT=<exe> -DVIEW=<exe> -DMODELS=<dir> -DWORK=<dir> [-DSUBSET=1] -P RunOnModels.cmake
cmake_minimum_required(VERSION 3.25)
if(NOT IS_DIRECTORY "${MODELS}")
  message(STATUS "skipped: no models in ${MODELS} (apt-get install assimp-testmodels)")
  return()
endif()
if("$ENV{DISPLAY}" STREQUAL "")
  message(STATUS "skipped: no display for norvo-view")
  return()
endif()
file(REMOVE_RECURSE ${WORK})
file(MAKE_DIRECTORY ${WORK})
file(GLOB_RECURSE models LIST_DIRECTORIES false ${MODELS}/*)
list(SORT models)

set(failures 0)
set(runs 0)
set(written 0)
set(nothing 0)
set(index 0)
foreach(model ${models})
  math(EXPR index "${index} + 1")
  math(EXPR pick "${index} % 5")
  if(SUBSET AND NOT pick EQUAL 0)
    continue()
  endif()
  math(EXPR runs "${runs} + 1")
  set(out ${WORK}/m${index}.norvo)
  execute_process(COMMAND ${IMPORT} ${model} ${out} --fit-camera
                  RESULT_VARIABLE status OUTPUT_FILE ${WORK}/stdout.txt ERROR_FILE ${WORK}/stderr.txt
                  TIMEOUT 300)
  file(READ ${WORK}/stderr.txt err)
  # The import runs in a child process whose sanitizer report would end it
  # with a message of its own: the report itself is the failure.
  if(err MATCHES "Sanitizer|runtime error:")
    message(SEND_ERROR "norvo-import ${model}: sanitizer report\n${err}")
    math(EXPR failures "${failures} + 1")
    continue()
  endif()
  if(status STREQUAL "0")
    math(EXPR written "${written} + 1")
    if(NOT EXISTS ${out})
      message(SEND_ERROR "norvo-import ${model}: status 0 but no ${out}")
      math(EXPR failures "${failures} + 1")
      continue()
    endif()
  elseif(status STREQUAL "2" AND err MATCHES "norvo-import: cannot")
    if(EXISTS ${out})
      message(SEND_ERROR "norvo-import ${model}: status 2 but it left ${out}")
      math(EXPR failures "${failures} + 1")
    endif()
    continue()
  else()
    message(SEND_ERROR "norvo-import ${model}: status '${status}' (expected 0, or 2 with a message)\n${err}")
    math(EXPR failures "${failures} + 1")
    continue()
  endif()
  # A window the loaded server failed to make (status 3) is tried once more.
  foreach(attempt 1 2)
    execute_process(COMMAND ${VIEW} ${out} --out ${WORK}/m${index}.png --size 32x24 --textures ${WORK}
                    RESULT_VARIABLE status OUTPUT_FILE ${WORK}/stdout.txt ERROR_FILE ${WORK}/stderr.txt
                    TIMEOUT 300)
    if(NOT status STREQUAL "3")
      break()
    endif()
  endforeach()
  file(READ ${WORK}/stderr.txt err)
  # A model of lines or points only has nothing the viewer can draw: 4 with
  # its message.
  if(status STREQUAL "4" AND err MATCHES "norvo-view: (the scene '[^']*' has no meshes to draw|none of the scene's)"
     AND NOT err MATCHES "Sanitizer|runtime error:")
    math(EXPR nothing "${nothing} + 1")
  elseif(NOT status STREQUAL "0" OR err MATCHES "Sanitizer|runtime error:")
    message(SEND_ERROR "norvo-view on the import of ${model}: status '${status}'\n${err}")
    math(EXPR failures "${failures} + 1")
  endif()
endforeach()
if(failures GREATER 0)
  message(FATAL_ERROR "${failures} of ${runs} models failed")
endif()
message(STATUS "${runs} files through norvo-import: ${written} written (${nothing} of them with nothing to draw, status 4), the others refused with status 2")
