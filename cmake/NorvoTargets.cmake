# Every source folder is an OBJECT library, so the registrars of its classes
# (types, deserializers, factories) are always linked into the programs that
# use the folder. A static archive would drop them silently.
#
# norvo_library(<name> DIRECTORY <dir> [DEPS <norvo libs>] [LIBS <system libs>])
#   compiles <dir>/*.cpp; a folder without sources yet becomes an INTERFACE target.
# norvo_link(<target> <norvo libs>)
#   links the libraries and everything they depend on, each exactly once.

set(_NORVO_CMAKE_DIR ${CMAKE_CURRENT_LIST_DIR})

function(norvo_library name)
  cmake_parse_arguments(ARG "" "DIRECTORY" "DEPS;LIBS;SOURCES" ${ARGN})
  if(NOT ARG_DIRECTORY)
    set(ARG_DIRECTORY ${CMAKE_CURRENT_SOURCE_DIR})
  endif()
  file(GLOB sources CONFIGURE_DEPENDS ${ARG_DIRECTORY}/*.cpp)
  list(APPEND sources ${ARG_SOURCES})
  if(sources)
    add_library(${name} OBJECT ${sources})
    target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR})
    target_link_libraries(${name} PUBLIC norvo_options ${ARG_DEPS} ${ARG_LIBS})
  else()
    add_library(${name} INTERFACE)
    target_include_directories(${name} INTERFACE ${PROJECT_SOURCE_DIR})
    target_link_libraries(${name} INTERFACE norvo_options ${ARG_DEPS} ${ARG_LIBS})
  endif()
  set_property(GLOBAL PROPERTY NORVO_DEPS_${name} ${ARG_DEPS})
endfunction()

function(_norvo_closure out)
  set(result "")
  set(pending ${ARGN})
  while(pending)
    list(POP_FRONT pending lib)
    if(lib IN_LIST result)
      continue()
    endif()
    list(APPEND result ${lib})
    get_property(deps GLOBAL PROPERTY NORVO_DEPS_${lib})
    list(APPEND pending ${deps})
  endwhile()
  set(${out} ${result} PARENT_SCOPE)
endfunction()

function(norvo_link target)
  _norvo_closure(libs ${ARGN})
  target_link_libraries(${target} PRIVATE norvo_options ${libs})
endfunction()

# norvo_test_suite(<name> DEPS <norvo libs> [SOURCES extra] [ALONE <cases>])
#   one GoogleTest executable from the calling folder's *.cpp. ALONE names
#   cases that leave the process changed for the cases after them (the
#   capability probe deletes its renderer without shutdown, as the checker
#   does): where the whole program runs in one process (under Wine), each of
#   them runs in a process of its own, and the main run leaves them out.
function(norvo_test_suite name)
  cmake_parse_arguments(ARG "" "" "DEPS;SOURCES;ALONE" ${ARGN})
  file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  add_executable(${name} ${sources} ${ARG_SOURCES})
  norvo_link(${name} ${ARG_DEPS})
  target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR}/tests)
  target_link_libraries(${name} PRIVATE GTest::gtest GTest::gmock GTest::gtest_main)
  if(CMAKE_CROSSCOMPILING)
    # Runs under the emulator (Wine) as one test per executable: starting Wine
    # once per test case would cost more than the cases themselves. The
    # wrapper also demands GoogleTest's final report, see NorvoRunGTest.cmake.
    string(REPLACE ";" "|" emulator "${CMAKE_CROSSCOMPILING_EMULATOR}")
    set(arguments "")
    if(ARG_ALONE)
      string(REPLACE ";" ":" alone "${ARG_ALONE}")
      set(arguments "-DARGUMENTS=--gtest_filter=-${alone}")
    endif()
    add_test(NAME ${name}
             COMMAND ${CMAKE_COMMAND} "-DEMULATOR=${emulator}" "-DPROGRAM=$<TARGET_FILE:${name}>"
                     "-DREPORT=${name}.gtest.xml" ${arguments} -P ${_NORVO_CMAKE_DIR}/NorvoRunGTest.cmake)
    foreach(case ${ARG_ALONE})
      string(MAKE_C_IDENTIFIER "${case}" id)
      add_test(NAME ${name}_${id}
               COMMAND ${CMAKE_COMMAND} "-DEMULATOR=${emulator}" "-DPROGRAM=$<TARGET_FILE:${name}>"
                       "-DREPORT=${name}_${id}.gtest.xml" "-DARGUMENTS=--gtest_filter=${case}"
                       -P ${_NORVO_CMAKE_DIR}/NorvoRunGTest.cmake)
    endforeach()
  else()
    # Listed when ctest runs, not after linking: a suite that cannot even list
    # its cases (a crash in a static initialiser, no display) then fails the
    # ctest run with its output instead of failing the build.
    gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60 DISCOVERY_MODE PRE_TEST)
  endif()
endfunction()
