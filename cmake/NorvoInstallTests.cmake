# The install rules and the package, tested against the build they come from.
# Both need the whole build: ctest runs after it.
if(WIN32)
  set(programs "")
  foreach(program IN LISTS NORVO_INSTALLED_PROGRAMS)
    if(TARGET ${program})
      list(APPEND programs norvo-${PROJECT_VERSION}-win64/${program}.exe)
    endif()
  endforeach()
  string(REPLACE ";" "," programs "${programs}")
  add_test(NAME windows_zip_holds_the_programs_and_a_readme
           COMMAND ${CMAKE_COMMAND} -DCPACK=${CMAKE_CPACK_COMMAND} -DBUILD=${PROJECT_BINARY_DIR}
                   -DWORK=${PROJECT_BINARY_DIR}/CMakeFiles/zip-check
                   -DEXPECTED=norvo-${PROJECT_VERSION}-win64/README.txt,${programs}
                   -P ${PROJECT_SOURCE_DIR}/packaging/check-zip.cmake)
  set_tests_properties(windows_zip_holds_the_programs_and_a_readme PROPERTIES TIMEOUT 300)
  return()
endif()

find_program(NORVO_DPKG_DEB dpkg-deb)
if(NORVO_INSTALL_ENGINE)
  add_test(NAME engine_installs_and_a_consumer_reads_its_classes
           COMMAND sh ${PROJECT_SOURCE_DIR}/packaging/check-install.sh ${CMAKE_COMMAND}
                   ${PROJECT_BINARY_DIR} ${PROJECT_SOURCE_DIR} ${CMAKE_CXX_COMPILER})
  # 77: all passed, but the drawing example had no display.
  set_tests_properties(engine_installs_and_a_consumer_reads_its_classes PROPERTIES TIMEOUT 300 SKIP_RETURN_CODE 77)
  if(NORVO_DPKG_DEB)
    add_test(NAME debian_package_unpacks_and_runs
             COMMAND sh ${PROJECT_SOURCE_DIR}/packaging/check-package.sh ${CMAKE_CPACK_COMMAND}
                     ${PROJECT_BINARY_DIR} ${PROJECT_SOURCE_DIR} ${CMAKE_COMMAND} ${CMAKE_CXX_COMPILER})
    set_tests_properties(debian_package_unpacks_and_runs PROPERTIES TIMEOUT 300 SKIP_RETURN_CODE 77)
  endif()
endif()
