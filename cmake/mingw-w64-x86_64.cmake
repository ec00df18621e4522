# Cross-building for 64-bit Windows with Debian's mingw-w64 (GCC with POSIX
# threads, so that std::thread and std::mutex are there): cmake
# -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-x86_64.cmake. The programs are linked
# statically (libstdc++, libgcc, winpthread), so that a bare Windows runs them
# with no DLL beside them; Wine runs them here, as the tests do.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(QUORREL_MINGW_TRIPLET x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${QUORREL_MINGW_TRIPLET}-gcc-posix)
set(CMAKE_CXX_COMPILER ${QUORREL_MINGW_TRIPLET}-g++-posix)
set(CMAKE_RC_COMPILER ${QUORREL_MINGW_TRIPLET}-windres)

set(CMAKE_FIND_ROOT_PATH /usr/${QUORREL_MINGW_TRIPLET})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# No time of the build in the programs' headers, so that two builds of the
# same tree give the same bytes.
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static -static-libgcc -static-libstdc++ -Wl,--no-insert-timestamp")
