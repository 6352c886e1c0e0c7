# Windows x86-64 programs built on Linux with mingw-w64 (posix threads, so
# that std::thread works), run by Wine where CTest or a build step runs them.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(CMAKE_C_COMPILER x86_64-w64-mingw32-gcc-posix)
set(CMAKE_CXX_COMPILER x86_64-w64-mingw32-g++-posix)
set(CMAKE_RC_COMPILER x86_64-w64-mingw32-windres)

# Where scripts/windows-deps put the cross-built libraries (and
# scripts/windows-qt Qt); scripts/build-windows names both folders. A check
# of the compiler's own (CheckIPOSupported) configures a project of its own,
# which finds the folder in the environment.
if(NOT QUILLMERE_WINDOWS_PREFIX AND DEFINED ENV{QUILLMERE_WINDOWS_PREFIX})
  set(QUILLMERE_WINDOWS_PREFIX "$ENV{QUILLMERE_WINDOWS_PREFIX}")
endif()
set(ENV{QUILLMERE_WINDOWS_PREFIX} "${QUILLMERE_WINDOWS_PREFIX}")
if(NOT QUILLMERE_WINDOWS_PREFIX)
  message(FATAL_ERROR "QUILLMERE_WINDOWS_PREFIX names no folder of Windows libraries: build with scripts/build-windows")
endif()

# Libraries and headers come from the mingw sysroot and from the folder of
# cross-built dependencies, never from the Linux system; programs from Linux.
set(CMAKE_FIND_ROOT_PATH /usr/x86_64-w64-mingw32 ${QUILLMERE_WINDOWS_PREFIX} ${QUILLMERE_WINDOWS_QT_PREFIX})
list(APPEND CMAKE_TRY_COMPILE_PLATFORM_VARIABLES QUILLMERE_WINDOWS_PREFIX QUILLMERE_WINDOWS_QT_PREFIX)

# Qt for Windows (scripts/windows-qt) runs its code generators from the
# host's Qt of the same version.
if(QUILLMERE_WINDOWS_QT_PREFIX)
  set(QT_HOST_PATH /usr)
  set(QT_HOST_PATH_CMAKE_DIR /usr/lib/x86_64-linux-gnu/cmake)
endif()
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# pkg-config reads only the cross-built libraries' files.
set(ENV{PKG_CONFIG_LIBDIR} "${QUILLMERE_WINDOWS_PREFIX}/lib/pkgconfig")
set(ENV{PKG_CONFIG_PATH} "")
