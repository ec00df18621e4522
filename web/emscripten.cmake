# The build for the browser (emcmake cmake): the game, the contract, the
# headless runtime and quorrel-script compiled to WebAssembly, the web
# program and its page, and the tests run under node.
#
# C++ exceptions must be on in every compile and link: without them in the
# link the build succeeds and every run dies at its first throw.
add_compile_options(-fexceptions)
add_link_options(-fexceptions -sALLOW_MEMORY_GROWTH=1)
# Programs that node runs (quorrel-script, the tests) see the real file
# system and exit with their status; the page's program (its target property
# QUORREL_IN_PAGE set) runs in the browser alone.
add_link_options("$<$<NOT:$<BOOL:$<TARGET_PROPERTY:QUORREL_IN_PAGE>>>:-sNODERAWFS=1>"
                 "$<$<NOT:$<BOOL:$<TARGET_PROPERTY:QUORREL_IN_PAGE>>>:-sEXIT_RUNTIME=1>")

# Node runs what is built for it (the tests, at build time to list them too),
# through a wrapper that gives it the options this node needs.
set(CMAKE_CROSSCOMPILING_EMULATOR ${PROJECT_SOURCE_DIR}/tests/web/node-wasm)

# GoogleTest from Debian's sources, compiled with em++ like the rest (its
# targets GTest::gtest and GTest::gtest_main come with it).
if(QUORREL_TESTS)
  set(QUORREL_GOOGLETEST_SOURCE /usr/src/googletest CACHE PATH "GoogleTest's sources")
  set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
  set(BUILD_GMOCK OFF CACHE BOOL "" FORCE)
  add_subdirectory(${QUORREL_GOOGLETEST_SOURCE} ${PROJECT_BINARY_DIR}/googletest EXCLUDE_FROM_ALL)
  # GoogleTest's own code is not held to the project's warnings.
  target_compile_options(gtest PRIVATE -Wno-error)
  target_compile_options(gtest_main PRIVATE -Wno-error)
endif()
