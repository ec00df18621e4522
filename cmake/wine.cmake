# Wine runs what a cross build for Windows makes, for the tests and for
# GoogleTest's discovery of them, in a Wine prefix of the build's own (made on
# its first use) and without Wine's debugging channels. The tests of real
# windows start their own X server and say which display to use.
find_program(QUORREL_WINE wine REQUIRED)
set(QUORREL_WINEPREFIX ${PROJECT_BINARY_DIR}/wineprefix CACHE PATH "The Wine prefix of this build's tests")
set(CMAKE_CROSSCOMPILING_EMULATOR env WINEPREFIX=${QUORREL_WINEPREFIX} WINEDEBUG=-all ${QUORREL_WINE})
