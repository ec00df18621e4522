# Wine runs what a cross build for Windows makes, for the tests and for
# GoogleTest's discovery of them, in a Wine prefix of the build's own (made on
# its first use) and without Wine's debugging channels. The tests of real
# windows start their own X server and say which display to use.
#
# Every Wine process of the tests runs without address space randomisation
# (setarch -R, inherited by what it starts). Debian's Wine has no preloader
# to keep free the addresses that Wine must map at fixed places; with the
# layout randomised, about one start in four thousand finds something on the
# page of the shared user data and ends at once with status 1, its one line
# ("failed to map the shared user data") hidden by WINEDEBUG=-all.
find_program(QUORREL_WINE wine REQUIRED)
find_program(QUORREL_SETARCH setarch REQUIRED)
set(QUORREL_FIXED_LAYOUT ${QUORREL_SETARCH} -R)
set(QUORREL_WINEPREFIX ${PROJECT_BINARY_DIR}/wineprefix CACHE PATH "The Wine prefix of this build's tests")
set(CMAKE_CROSSCOMPILING_EMULATOR ${QUORREL_FIXED_LAYOUT} env WINEPREFIX=${QUORREL_WINEPREFIX} WINEDEBUG=-all
  ${QUORREL_WINE})
