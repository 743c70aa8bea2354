# The install rules and the package, tested against the build they come from.
# Both need the whole build: ctest runs after it.
find_program(NORVO_DPKG_DEB dpkg-deb)
if(NORVO_INSTALL_ENGINE)
  add_test(NAME engine_installs_and_a_consumer_reads_its_classes
           COMMAND sh ${PROJECT_SOURCE_DIR}/packaging/check-install.sh ${CMAKE_COMMAND}
                   ${PROJECT_BINARY_DIR} ${PROJECT_SOURCE_DIR} ${CMAKE_CXX_COMPILER})
  set_tests_properties(engine_installs_and_a_consumer_reads_its_classes PROPERTIES TIMEOUT 300)
  if(NORVO_DPKG_DEB)
    add_test(NAME debian_package_unpacks_and_runs
             COMMAND sh ${PROJECT_SOURCE_DIR}/packaging/check-package.sh ${CMAKE_CPACK_COMMAND}
                     ${PROJECT_BINARY_DIR} ${PROJECT_SOURCE_DIR} ${CMAKE_COMMAND} ${CMAKE_CXX_COMPILER})
    set_tests_properties(debian_package_unpacks_and_runs PROPERTIES TIMEOUT 300)
  endif()
endif()
