# CPack: a Debian package on Linux, a zip on Windows, both from the install
# rules in NorvoInstall.cmake (`cpack --config <build>/CPackConfig.cmake`).

set(CPACK_PACKAGE_NAME norvo)
set(CPACK_PACKAGE_VENDOR "norvo")
set(CPACK_PACKAGE_CONTACT "norvo developers <norvo@check.norvo.example>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "finds out what a PC offers for real-time 3D graphics")
set(CPACK_PACKAGE_DESCRIPTION "\
norvo-checker finds out what this machine offers for real-time 3D graphics
(processor, memory, display adapters, OpenGL renderer and its capabilities)
and opens a report page in the browser; --print and --json show the facts
without opening anything. norvo-stream lists, checks and copies object-stream
files; norvo-view draws the meshes of one into a PNG image. The package also
holds the norvo engine as a shared library with its headers and CMake package
files: find_package(norvo CONFIG).")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_CHECKSUM SHA256)
set(CPACK_STRIP_FILES ON)

if(WIN32)
  set(CPACK_GENERATOR ZIP)
  set(CPACK_PACKAGE_FILE_NAME norvo-${PROJECT_VERSION}-win64)
  set(CPACK_INCLUDE_TOPLEVEL_DIRECTORY ON)
else()
  set(CPACK_GENERATOR DEB)
  set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
  set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
  set(CPACK_DEBIAN_PACKAGE_SECTION utils)
  set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
  # The libraries the programs and libnorvo link, from dpkg-shlibdeps.
  set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
  # libGL.so.1 is loaded at run time, so shlibdeps cannot see it; without
  # it every renderer field is a fallback.
  set(CPACK_DEBIAN_PACKAGE_DEPENDS "libgl1")
  # A shlibs file for libnorvo's users and the ldconfig trigger.
  set(CPACK_DEBIAN_PACKAGE_GENERATE_SHLIBS ON)
  set(CPACK_DEBIAN_PACKAGE_GENERATE_SHLIBS_POLICY "=")
  # Mesa's drivers give the checker a renderer on any machine; the OpenGL
  # headers are what the engine's renderer/gl headers include.
  set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "libgl1-mesa-dri, xdg-utils, libgl-dev")
endif()

include(CPack)
