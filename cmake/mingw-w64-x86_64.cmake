# Cross build for 64-bit Windows with Debian's MinGW-w64 (posix thread model,
# so std::thread and std::mutex work), tests run under Wine.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(_norvo_triplet x86_64-w64-mingw32)
find_program(CMAKE_C_COMPILER NAMES ${_norvo_triplet}-gcc-posix REQUIRED)
find_program(CMAKE_CXX_COMPILER NAMES ${_norvo_triplet}-g++-posix REQUIRED)
find_program(CMAKE_RC_COMPILER NAMES ${_norvo_triplet}-windres)

set(CMAKE_FIND_ROOT_PATH /usr/${_norvo_triplet})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# libgcc, libstdc++ and winpthread linked in, so an .exe needs no MinGW DLL
# next to it and runs on a bare Windows.
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static")
set(CMAKE_SHARED_LINKER_FLAGS_INIT "-static-libgcc -static-libstdc++")
set(CMAKE_MODULE_LINKER_FLAGS_INIT "-static-libgcc -static-libstdc++")

# ctest and add_custom_command run the .exe files through Wine. Debian's
# /usr/bin/wine picks the 64-bit loader when no 32-bit Wine is installed;
# the loader itself is preferred so an installed wine32 does not matter.
find_program(NORVO_WINE NAMES wine64 wine
             PATHS /usr/lib/wine /usr/lib/x86_64-linux-gnu/wine /opt/wine-stable/bin
             DOC "Wine loader for 64-bit Windows executables")
if(NORVO_WINE)
  set(CMAKE_CROSSCOMPILING_EMULATOR ${NORVO_WINE})
endif()
