# CPack: Debian packages on Linux, a zip on Windows, both from the install
# rules in NorvoInstall.cmake (`cpack --config <build>/CPackConfig.cmake`).
#
# Debian: one package per install component, split as Debian's library
# packaging wants it: the programs (norvo), the shared library named after
# its soname (libnorvo0.1), and its development files (libnorvo-dev).

set(CPACK_PACKAGE_NAME norvo)
set(CPACK_PACKAGE_VENDOR "norvo")
set(CPACK_PACKAGE_CONTACT "norvo developers <norvo@check.norvo.example>")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_CHECKSUM SHA256)
set(CPACK_STRIP_FILES ON)

if(WIN32)
  set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "finds out what a PC offers for real-time 3D graphics")
  set(CPACK_GENERATOR ZIP)
  set(CPACK_PACKAGE_FILE_NAME norvo-${PROJECT_VERSION}-win64)
  set(CPACK_INCLUDE_TOPLEVEL_DIRECTORY ON)
  include(CPack)
  return()
endif()

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_DEB_COMPONENT_INSTALL ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
# Each component's description starts with its own synopsis line; a common
# summary would be put in front of all three.
set(CPACK_COMPONENTS_ALL programs)

set(CPACK_DEBIAN_PROGRAMS_PACKAGE_NAME ${NORVO_PROGRAMS_PACKAGE})
set(CPACK_DEBIAN_PROGRAMS_PACKAGE_SECTION utils)
# The libraries the programs link, from dpkg-shlibdeps. The programs link the
# engine's objects themselves and do not need libnorvo.
set(CPACK_DEBIAN_PROGRAMS_PACKAGE_SHLIBDEPS ON)
# libGL.so.1 is loaded at run time, so shlibdeps cannot see it; without it
# every renderer field is a fallback.
set(CPACK_DEBIAN_PROGRAMS_PACKAGE_DEPENDS "libgl1")
# Mesa's drivers give the checker a renderer on any machine; xdg-open is its
# default opener.
set(CPACK_DEBIAN_PROGRAMS_PACKAGE_RECOMMENDS "libgl1-mesa-dri, xdg-utils")
set(CPACK_COMPONENT_PROGRAMS_DESCRIPTION "\
finds out what a PC offers for real-time 3D graphics
norvo-checker finds out what this machine offers for real-time 3D graphics
(processor, memory, display adapters, OpenGL renderer and its capabilities)
and opens a report page in the browser; --print and --json show the facts
without opening anything. norvo-stream lists, checks and copies object-stream
files; norvo-view draws the meshes of one into a PNG image.")

if(NORVO_INSTALL_ENGINE)
  list(APPEND CPACK_COMPONENTS_ALL library development)

  set(CPACK_DEBIAN_LIBRARY_PACKAGE_NAME ${NORVO_LIBRARY_PACKAGE})
  set(CPACK_DEBIAN_LIBRARY_PACKAGE_SECTION libs)
  set(CPACK_COMPONENT_LIBRARY_DESCRIPTION "\
norvo 3D engine, shared library
The norvo engine (core foundation, object streams, textures, shading, scene
graph, geometry and the OpenGL renderer) as one shared library. Programs
built against libnorvo-dev need it at run time.")
  # CPack's own shlibs support would also write postinst and postrm scripts
  # that call ldconfig; Debian wants the ldconfig trigger instead. So the
  # shlibs file and the trigger are ours, and the dependencies come from
  # dpkg-shlibdeps when cpack runs (NorvoCPackProject.cmake).
  set(CPACK_DEBIAN_LIBRARY_PACKAGE_SHLIBDEPS OFF)
  file(WRITE ${PROJECT_BINARY_DIR}/packaging/library-control/shlibs
       "libnorvo ${NORVO_SOVERSION} ${NORVO_LIBRARY_PACKAGE} (>= ${PROJECT_VERSION})\n")
  file(WRITE ${PROJECT_BINARY_DIR}/packaging/library-control/triggers "activate-noawait ldconfig\n")
  set(CPACK_DEBIAN_LIBRARY_PACKAGE_CONTROL_EXTRA
      ${PROJECT_BINARY_DIR}/packaging/library-control/shlibs
      ${PROJECT_BINARY_DIR}/packaging/library-control/triggers)
  set(CPACK_DEBIAN_LIBRARY_PACKAGE_CONTROL_STRICT_PERMISSION ON)
  find_program(NORVO_DPKG_SHLIBDEPS dpkg-shlibdeps)
  file(GENERATE OUTPUT ${PROJECT_BINARY_DIR}/packaging/NorvoCPackProject.cmake CONTENT "\
# Made by cmake/NorvoInstallPackage.cmake; included by cpack.
set(NORVO_LIBRARY_FILE \"$<TARGET_FILE:norvo>\")
set(NORVO_DPKG_SHLIBDEPS \"${NORVO_DPKG_SHLIBDEPS}\")
set(NORVO_SHLIBDEPS_WORK \"${PROJECT_BINARY_DIR}/packaging/shlibdeps\")
include(\"${PROJECT_SOURCE_DIR}/packaging/library-depends.cmake\")
")
  set(CPACK_PROJECT_CONFIG_FILE ${PROJECT_BINARY_DIR}/packaging/NorvoCPackProject.cmake)

  set(CPACK_DEBIAN_DEVELOPMENT_PACKAGE_NAME ${NORVO_DEVELOPMENT_PACKAGE})
  set(CPACK_DEBIAN_DEVELOPMENT_PACKAGE_SECTION libdevel)
  # renderer/gl's headers include <GL/gl.h>.
  set(CPACK_DEBIAN_DEVELOPMENT_PACKAGE_DEPENDS
      "${NORVO_LIBRARY_PACKAGE} (= ${PROJECT_VERSION}), libgl-dev")
  set(CPACK_COMPONENT_DEVELOPMENT_DESCRIPTION "\
norvo 3D engine, development files
Headers (under /usr/include/norvo, by engine folder: object/Serializer.h) and
CMake package files of the norvo engine: find_package(norvo CONFIG) gives the
target norvo::norvo.")
endif()

include(CPack)
