# Included by cpack (through the generated NorvoCPackProject.cmake): the
# Depends of the shared library's package, from dpkg-shlibdeps as CPack
# would find them, plus libgl1, which the renderer loads at run time.
# Needs NORVO_LIBRARY_FILE, NORVO_DPKG_SHLIBDEPS and NORVO_SHLIBDEPS_WORK.
if(NOT CPACK_GENERATOR STREQUAL "DEB")
  return()
endif()
if(NOT NORVO_DPKG_SHLIBDEPS)
  message(FATAL_ERROR "dpkg-shlibdeps not found (package dpkg-dev): cannot give libnorvo's dependencies")
endif()
# dpkg-shlibdeps wants to be run from a source package's top folder.
file(MAKE_DIRECTORY ${NORVO_SHLIBDEPS_WORK}/debian)
file(WRITE ${NORVO_SHLIBDEPS_WORK}/debian/control "")
execute_process(COMMAND ${NORVO_DPKG_SHLIBDEPS} -O ${NORVO_LIBRARY_FILE}
                WORKING_DIRECTORY ${NORVO_SHLIBDEPS_WORK}
                RESULT_VARIABLE status OUTPUT_VARIABLE output ERROR_VARIABLE errors)
if(NOT status EQUAL 0 OR NOT output MATCHES "shlibs:Depends=([^\n]*)")
  message(FATAL_ERROR "dpkg-shlibdeps ${NORVO_LIBRARY_FILE} failed (${status}): ${errors}${output}")
endif()
set(CPACK_DEBIAN_LIBRARY_PACKAGE_DEPENDS "${CMAKE_MATCH_1}, libgl1")
