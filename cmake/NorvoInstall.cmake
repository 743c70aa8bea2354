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

# Programs that ship; one that is not built yet is left out. Each has its
# manual page in packaging/<program>.1.in.
set(NORVO_INSTALLED_PROGRAMS norvo-checker norvo-stream norvo-view norvo-import)
# Engine folders whose headers stay inside: the backends name the system's
# own headers.
set(NORVO_INTERNAL_HEADER_FOLDERS os/linux os/win32)

# The engine's soname is libnorvo.so.<major>.<minor> (a 0.x version promises
# nothing across minor versions), and Debian names the shared library's
# package after it. Install components, one a package on Debian:
#   programs     the programs and their manual pages         -> norvo
#   library      the shared library                          -> libnorvo<soversion>
#   development  headers, CMake package files, the .so link  -> libnorvo-dev
set(NORVO_SOVERSION ${PROJECT_VERSION_MAJOR}.${PROJECT_VERSION_MINOR})
set(NORVO_PROGRAMS_PACKAGE norvo)
set(NORVO_LIBRARY_PACKAGE libnorvo${NORVO_SOVERSION})
set(NORVO_DEVELOPMENT_PACKAGE libnorvo-dev)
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
    VERSION ${PROJECT_VERSION} SOVERSION ${NORVO_SOVERSION}
    EXPORT_NAME norvo)
  # Every symbol the engine uses is resolved when libnorvo is linked, not
  # when a consumer is.
  target_link_options(norvo PRIVATE LINKER:--no-undefined)
  set(engine_headers "")
  foreach(library IN LISTS engine_libraries)
    get_target_property(type ${library} TYPE)
    if(type STREQUAL "OBJECT_LIBRARY")
      set_property(TARGET ${library} PROPERTY POSITION_INDEPENDENT_CODE ON)
      # Linked directly, an object library's objects all go into libnorvo.
      target_link_libraries(norvo PRIVATE ${library})
    endif()
    # Every header below the library's folder, subfolders too (scene/properties
    # belongs to norvo_scene): an installed header may include any of them.
    # (norvo_options is made at the top: it has no headers of its own.)
    get_target_property(source_dir ${library} SOURCE_DIR)
    if(NOT source_dir STREQUAL PROJECT_SOURCE_DIR)
      file(GLOB_RECURSE headers CONFIGURE_DEPENDS RELATIVE ${PROJECT_SOURCE_DIR} ${source_dir}/*.h)
      list(APPEND engine_headers ${headers})
    endif()
    # A sub-folder without a CMakeLists.txt of its own belongs to this
    # library (scene/properties); one with it is its own library. The os
    # backends stay internal.
    file(GLOB subfolders LIST_DIRECTORIES true ${source_dir}/*)
    foreach(subfolder IN LISTS subfolders)
      if(IS_DIRECTORY ${subfolder} AND NOT EXISTS ${subfolder}/CMakeLists.txt AND NOT rel STREQUAL "os")
        file(GLOB subheaders CONFIGURE_DEPENDS ${subfolder}/*.h)
        get_filename_component(subname ${subfolder} NAME)
        if(subheaders)
          install(FILES ${subheaders} DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}/norvo/${rel}/${subname}
                  COMPONENT engine)
        endif()
      endif()
    endforeach()
  endforeach()
  # Headers keep their folders, so consumers include "object/Serializer.h" as
  # the engine does; a folder below another library's (renderer/gl) is met twice.
  list(REMOVE_DUPLICATES engine_headers)
  foreach(internal IN LISTS NORVO_INTERNAL_HEADER_FOLDERS)
    list(FILTER engine_headers EXCLUDE REGEX "^${internal}/")
  endforeach()
  foreach(header IN LISTS engine_headers)
    get_filename_component(folder ${header} DIRECTORY)
    install(FILES ${PROJECT_SOURCE_DIR}/${header} DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}/norvo/${folder}
            COMPONENT development)
  endforeach()
  target_include_directories(norvo INTERFACE
    $<BUILD_INTERFACE:${PROJECT_SOURCE_DIR}>
    $<INSTALL_INTERFACE:${CMAKE_INSTALL_INCLUDEDIR}/norvo>)
  target_compile_features(norvo INTERFACE cxx_std_20)
  add_library(norvo::norvo ALIAS norvo)

  set(NORVO_CMAKE_DIR ${CMAKE_INSTALL_LIBDIR}/cmake/norvo)
  install(TARGETS norvo EXPORT norvoTargets
          LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR} COMPONENT library NAMELINK_COMPONENT development)
  install(EXPORT norvoTargets NAMESPACE norvo:: DESTINATION ${NORVO_CMAKE_DIR} COMPONENT development)
  configure_package_config_file(${PROJECT_SOURCE_DIR}/packaging/norvoConfig.cmake.in
    ${PROJECT_BINARY_DIR}/norvoConfig.cmake INSTALL_DESTINATION ${NORVO_CMAKE_DIR})
  # 0.x releases promise nothing across minor versions.
  write_basic_package_version_file(${PROJECT_BINARY_DIR}/norvoConfigVersion.cmake
    COMPATIBILITY SameMinorVersion)
  install(FILES ${PROJECT_BINARY_DIR}/norvoConfig.cmake ${PROJECT_BINARY_DIR}/norvoConfigVersion.cmake
          DESTINATION ${NORVO_CMAKE_DIR} COMPONENT development)
endif()

# Compressed as Debian wants it: gzip -9, no name or time stamp.
function(_norvo_gzipped out input)
  get_filename_component(name ${input} NAME)
  set(gzipped ${PROJECT_BINARY_DIR}/packaging/${name}.gz)
  add_custom_command(OUTPUT ${gzipped}
    COMMAND ${NORVO_GZIP} -9 -n -c ${input} > ${gzipped}
    DEPENDS ${input} VERBATIM)
  set(${out} ${gzipped} PARENT_SCOPE)
endfunction()

if(NOT WIN32)
  find_program(NORVO_GZIP gzip REQUIRED)
  # Every program's manual page, from packaging/<program>.1.in.
  set(man_pages "")
  foreach(program IN LISTS NORVO_INSTALLED_PROGRAMS)
    if(NOT TARGET ${program})
      continue()
    endif()
    set(page_source ${PROJECT_SOURCE_DIR}/packaging/${program}.1.in)
    if(NOT EXISTS ${page_source})
      message(FATAL_ERROR "${program} is installed but has no manual page: write ${page_source}")
    endif()
    configure_file(${page_source} ${PROJECT_BINARY_DIR}/packaging/${program}.1 @ONLY)
    _norvo_gzipped(man_page ${PROJECT_BINARY_DIR}/packaging/${program}.1)
    list(APPEND man_pages ${man_page})
  endforeach()
  install(FILES ${man_pages} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1 COMPONENT programs)
  # Each package's copyright and changelog in /usr/share/doc/<package>/.
  _norvo_gzipped(changelog ${PROJECT_SOURCE_DIR}/packaging/changelog)
  set(doc_packages programs ${NORVO_PROGRAMS_PACKAGE})
  if(NORVO_INSTALL_ENGINE)
    list(APPEND doc_packages library ${NORVO_LIBRARY_PACKAGE} development ${NORVO_DEVELOPMENT_PACKAGE})
  endif()
  while(doc_packages)
    list(POP_FRONT doc_packages component package)
    install(FILES ${PROJECT_SOURCE_DIR}/packaging/copyright ${changelog}
            DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/doc/${package} COMPONENT ${component})
  endwhile()
  add_custom_target(norvo_package_docs ALL DEPENDS ${man_pages} ${changelog})
else()
  install(FILES ${PROJECT_SOURCE_DIR}/packaging/README-windows.txt DESTINATION . RENAME README.txt
          COMPONENT programs)
endif()

include(${CMAKE_CURRENT_LIST_DIR}/NorvoInstallPackage.cmake)

if(NORVO_BUILD_TESTS)
  include(${CMAKE_CURRENT_LIST_DIR}/NorvoInstallTests.cmake)
endif()
