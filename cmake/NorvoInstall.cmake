# What `cmake --install` puts under a prefix: the programs, and on Linux the
# engine as one shared library with its headers and CMake package files.
#
# The engine folders are object libraries so that the registrars of their
# classes are never dropped by a linker; an installed engine keeps that
# property by being one shared library, libnorvo, built from every engine
# folder's objects. A shared library is loaded whole, so a consumer can read
# a stream of a registered class it never names, with no whole-archive flags
# in its own build. (Windows: the zip carries the programs only; the engine
# would need exported symbols first.)
#
# Include at the end of the top-level CMakeLists.txt, after every folder.

include(GNUInstallDirs)

# Programs that ship; one that is not built yet is left out.
set(NORVO_INSTALLED_PROGRAMS norvo-checker norvo-stream norvo-view norvo-import)
# Folders that hold programs or tests rather than the engine.
set(NORVO_NON_ENGINE_FOLDERS app viewer streamtool importer tests bench fuzz examples)

if(WIN32)
  set(NORVO_INSTALL_BINDIR .)
else()
  set(NORVO_INSTALL_BINDIR ${CMAKE_INSTALL_BINDIR})
endif()
foreach(program IN LISTS NORVO_INSTALLED_PROGRAMS)
  if(TARGET ${program})
    install(TARGETS ${program} RUNTIME DESTINATION ${NORVO_INSTALL_BINDIR} COMPONENT programs)
  endif()
endforeach()

# The engine's libraries: every norvo_* object or interface library made in a
# folder that is not a program's, found by walking the folders, so that a new
# engine folder is installed with no edit here.
function(_norvo_engine_libraries out dir)
  set(found "")
  file(RELATIVE_PATH rel ${PROJECT_SOURCE_DIR} ${dir})
  string(REGEX REPLACE "/.*" "" top "${rel}")
  if(NOT top IN_LIST NORVO_NON_ENGINE_FOLDERS)
    get_property(targets DIRECTORY ${dir} PROPERTY BUILDSYSTEM_TARGETS)
    foreach(target IN LISTS targets)
      get_target_property(type ${target} TYPE)
      if(target MATCHES "^norvo_" AND type MATCHES "^(OBJECT|INTERFACE)_LIBRARY$")
        list(APPEND found ${target})
      endif()
    endforeach()
  endif()
  get_property(subdirs DIRECTORY ${dir} PROPERTY SUBDIRECTORIES)
  foreach(subdir IN LISTS subdirs)
    _norvo_engine_libraries(below ${subdir})
    list(APPEND found ${below})
  endforeach()
  set(${out} ${found} PARENT_SCOPE)
endfunction()

# Sanitizer and fuzz builds are for testing only: their objects need the
# sanitizer runtime of a program built the same way.
if(WIN32 OR NORVO_SANITIZE)
  set(NORVO_INSTALL_ENGINE OFF)
else()
  set(NORVO_INSTALL_ENGINE ON)
endif()

if(NORVO_INSTALL_ENGINE)
  include(CMakePackageConfigHelpers)
  _norvo_engine_libraries(engine_libraries ${PROJECT_SOURCE_DIR})
  add_library(norvo SHARED)
  set_target_properties(norvo PROPERTIES
    VERSION ${PROJECT_VERSION} SOVERSION ${PROJECT_VERSION_MAJOR}.${PROJECT_VERSION_MINOR}
    EXPORT_NAME norvo)
  # Every symbol the engine uses is resolved when libnorvo is linked, not
  # when a consumer is.
  target_link_options(norvo PRIVATE LINKER:--no-undefined)
  foreach(library IN LISTS engine_libraries)
    get_target_property(type ${library} TYPE)
    if(type STREQUAL "OBJECT_LIBRARY")
      set_property(TARGET ${library} PROPERTY POSITION_INDEPENDENT_CODE ON)
      # Linked directly, an object library's objects all go into libnorvo.
      target_link_libraries(norvo PRIVATE ${library})
    endif()
    # Headers keep their folders, so consumers include "object/Serializer.h"
    # as the engine does. The backends' headers (os/linux, os/win32) are
    # internal: they name the system's own headers.
    get_target_property(source_dir ${library} SOURCE_DIR)
    file(RELATIVE_PATH rel ${PROJECT_SOURCE_DIR} ${source_dir})
    file(GLOB headers CONFIGURE_DEPENDS ${source_dir}/*.h)
    if(headers)
      install(FILES ${headers} DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}/norvo/${rel} COMPONENT engine)
    endif()
  endforeach()
  target_include_directories(norvo INTERFACE
    $<BUILD_INTERFACE:${PROJECT_SOURCE_DIR}>
    $<INSTALL_INTERFACE:${CMAKE_INSTALL_INCLUDEDIR}/norvo>)
  target_compile_features(norvo INTERFACE cxx_std_20)
  add_library(norvo::norvo ALIAS norvo)

  set(NORVO_CMAKE_DIR ${CMAKE_INSTALL_LIBDIR}/cmake/norvo)
  install(TARGETS norvo EXPORT norvoTargets
          LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR} COMPONENT engine NAMELINK_COMPONENT engine)
  install(EXPORT norvoTargets NAMESPACE norvo:: DESTINATION ${NORVO_CMAKE_DIR} COMPONENT engine)
  configure_package_config_file(${PROJECT_SOURCE_DIR}/packaging/norvoConfig.cmake.in
    ${PROJECT_BINARY_DIR}/norvoConfig.cmake INSTALL_DESTINATION ${NORVO_CMAKE_DIR})
  # 0.x releases promise nothing across minor versions.
  write_basic_package_version_file(${PROJECT_BINARY_DIR}/norvoConfigVersion.cmake
    COMPATIBILITY SameMinorVersion)
  install(FILES ${PROJECT_BINARY_DIR}/norvoConfig.cmake ${PROJECT_BINARY_DIR}/norvoConfigVersion.cmake
          DESTINATION ${NORVO_CMAKE_DIR} COMPONENT engine)
endif()

# The checker's manual page, compressed as Debian wants it.
if(NOT WIN32)
  find_program(NORVO_GZIP gzip REQUIRED)
  configure_file(${PROJECT_SOURCE_DIR}/packaging/norvo-checker.1.in ${PROJECT_BINARY_DIR}/norvo-checker.1 @ONLY)
  set(man_page ${PROJECT_BINARY_DIR}/norvo-checker.1.gz)
  add_custom_command(OUTPUT ${man_page}
    COMMAND ${NORVO_GZIP} -9 -n -c ${PROJECT_BINARY_DIR}/norvo-checker.1 > ${man_page}
    DEPENDS ${PROJECT_BINARY_DIR}/norvo-checker.1 VERBATIM)
  add_custom_target(norvo_man_pages ALL DEPENDS ${man_page})
  install(FILES ${man_page} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1 COMPONENT programs)
else()
  install(FILES ${PROJECT_SOURCE_DIR}/packaging/README-windows.txt DESTINATION . RENAME README.txt
          COMPONENT programs)
endif()

include(${CMAKE_CURRENT_LIST_DIR}/NorvoInstallPackage.cmake)

if(NORVO_BUILD_TESTS)
  include(${CMAKE_CURRENT_LIST_DIR}/NorvoInstallTests.cmake)
endif()
