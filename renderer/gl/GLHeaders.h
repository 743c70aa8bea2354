#pragma once
// OpenGL types and constants, without the windowing system headers: the
// MinGW gl.h pulls in <windows.h> unless its two linkage macros are set.

#if defined(_WIN32) && !(defined(WINGDIAPI) && defined(APIENTRY))
#ifndef APIENTRY
#define APIENTRY __stdcall
#endif
#ifndef WINGDIAPI
#define WINGDIAPI __declspec(dllimport)
#endif
#endif

#include <GL/gl.h>
#include <GL/glext.h>

#ifndef GLAPIENTRY
#define GLAPIENTRY APIENTRY
#endif
