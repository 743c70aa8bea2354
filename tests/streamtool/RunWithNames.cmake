# norvo-stream with names beyond ASCII: a copy from a CJK-named file in a
# folder "tëx" to "ä.norvo", then check of the copy. Both runs must end with
# status 0 and the copy must have the input's bytes. Under Wine this goes
# through the wide command line.
# cmake -DTOOL=<exe> [-DEMULATOR=a|b] -DEXAMPLES=<dir> -DWORK=<dir> -P RunWithNames.cmake
cmake_minimum_required(VERSION 3.25)
string(REPLACE "|" ";" emulator "${EMULATOR}")
file(REMOVE_RECURSE ${WORK})
set(folder "${WORK}/tëx")
file(MAKE_DIRECTORY ${folder})
file(COPY_FILE ${EXAMPLES}/cube.norvo "${folder}/立方体.norvo")
# Into files, not pipes: a wineserver started by the run would keep a pipe open.
execute_process(COMMAND ${emulator} ${TOOL} copy "${folder}/立方体.norvo" "${WORK}/ä.norvo"
                RESULT_VARIABLE status OUTPUT_FILE ${WORK}/copy.out ERROR_FILE ${WORK}/copy.err)
file(READ ${WORK}/copy.err err)
if(NOT status STREQUAL "0")
  message(FATAL_ERROR "norvo-stream copy: status '${status}'\n${err}")
endif()
file(GLOB written RELATIVE ${WORK} ${WORK}/*.norvo)
if(NOT written STREQUAL "ä.norvo")
  message(FATAL_ERROR "norvo-stream wrote '${written}' instead of 'ä.norvo'")
endif()
file(SHA256 "${folder}/立方体.norvo" original)
file(SHA256 "${WORK}/ä.norvo" copied)
if(NOT original STREQUAL copied)
  message(FATAL_ERROR "the copy differs from its input")
endif()
execute_process(COMMAND ${emulator} ${TOOL} check "${WORK}/ä.norvo"
                RESULT_VARIABLE status OUTPUT_FILE ${WORK}/check.out ERROR_FILE ${WORK}/check.err)
file(READ ${WORK}/check.err err)
if(NOT status STREQUAL "0")
  message(FATAL_ERROR "norvo-stream check: status '${status}'\n${err}")
endif()
