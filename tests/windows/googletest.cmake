# GoogleTest for the Windows build: Debian ships its sources (googletest) but
# no library for mingw, so it is built here with the cross compiler; it names
# its targets GTest::gtest and GTest::gtest_main, as find_package(GTest) does.
set(QUORREL_GOOGLETEST_SOURCE /usr/src/googletest CACHE PATH "GoogleTest's sources, built for the Windows tests")
if(NOT EXISTS ${QUORREL_GOOGLETEST_SOURCE}/CMakeLists.txt)
  quorrel_left_out("GoogleTest's sources not found in ${QUORREL_GOOGLETEST_SOURCE} (make test-windows installs them)")
  return()
endif()
set(BUILD_GMOCK OFF CACHE BOOL "" FORCE)
set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
set(gtest_disable_pthreads OFF CACHE BOOL "" FORCE)
add_subdirectory(${QUORREL_GOOGLETEST_SOURCE} ${PROJECT_BINARY_DIR}/googletest EXCLUDE_FROM_ALL)
