# Warning and sanitizer flags shared by every target of the project.
add_library(norvo_options INTERFACE)
target_compile_options(norvo_options INTERFACE
  -Wall -Wextra -Wformat=2 -Wformat-signedness -Wshadow -Wnon-virtual-dtor
  -Wcast-align -Wnull-dereference -Wdouble-promotion)
if(CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
  # clang does not know -Wformat-signedness
  target_compile_options(norvo_options INTERFACE -Wno-unknown-warning-option)
endif()
if(NORVO_WERROR)
  target_compile_options(norvo_options INTERFACE -Werror)
endif()
if(WIN32)
  # C99 printf family on MinGW, so %lld and %zu work and match gnu_printf checking.
  target_compile_definitions(norvo_options INTERFACE
    __USE_MINGW_ANSI_STDIO=1 WIN32_LEAN_AND_MEAN NOMINMAX _WIN32_WINNT=0x0601)
endif()
if(NORVO_SANITIZE)
  target_compile_options(norvo_options INTERFACE
    -fsanitize=address,undefined -fno-sanitize-recover=undefined -fno-omit-frame-pointer)
  target_link_options(norvo_options INTERFACE -fsanitize=address,undefined)
  if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
    # GCC's sanitizer instrumentation gives false maybe-uninitialized reports
    # (in libstdc++'s <regex> among others); the default build still checks it.
    target_compile_options(norvo_options INTERFACE -Wno-maybe-uninitialized)
  endif()
endif()
